// Every test and benchmark sees the formats the reader registers at start-up.
#include "app/reader_setup.h"

namespace {
const bool registered = (korvo::RegisterBookFormats(), true);
}  // namespace
