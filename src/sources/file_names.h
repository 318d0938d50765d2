#pragma once
#include <string>

#include "platform/file.h"

namespace korvo {

// The message for a file that did not open: "%s: File not found" or "%s: I/O Error".
std::u16string FileErrorText(const std::u16string& path, FileErrorCause cause);
// What follows the last slash or backslash; the whole path when it has neither.
std::u16string FileNameOfPath(const std::u16string& path);

}  // namespace korvo
