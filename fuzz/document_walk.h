#pragma once
// What the page does with a document's part: every paragraph in order, its length, start and
// links checked against what the part said of them, then the last ones again backwards, as
// paging back reads them. Aborts on a mismatch.
#include <cstdint>
#include <functional>

#include "document/document.h"

namespace korvo::fuzz {

// `link` sees every link of the part, checked to lie inside its paragraph.
void WalkPart(Document& document, int32_t part, const char* target,
              const std::function<void(const Reference&)>& link);

}  // namespace korvo::fuzz
