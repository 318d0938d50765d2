/*
 * Words the message for a file that did not open and cuts a path down to its last part.
 */
#include "sources/file_names.h"

namespace korvo {

std::u16string FileErrorText(const std::u16string& path, FileErrorCause cause) {
  if (cause == FileErrorCause::NotFound || cause == FileErrorCause::BadPath) return path + u": File not found";
  return path + u": I/O Error";
}

std::u16string FileNameOfPath(const std::u16string& path) {
  // A path that ends in a slash gives an empty name.
  size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

}  // namespace korvo
