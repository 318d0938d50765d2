#pragma once
// The reader's own sheet for HTML, below every book's: how the elements look when a book says
// nothing (blocks, lists, headings, emphasis, code, subscripts and superscripts), after the
// rendering defaults of the HTML standard, for the properties the cascade computes.
#include <memory>

#include "css/style_sheet.h"

namespace korvo::css {

// Read once; Origin::kReader.
std::shared_ptr<const StyleSheet> HtmlDefaults();

}  // namespace korvo::css
