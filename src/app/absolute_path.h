#pragma once
// A path from the command line is made absolute against the working directory before anything
// else sees it: book records, the recent files and the single-instance hand-over carry full
// paths, with "." and ".." worked out by the letters of the path (symbolic links are not
// followed). "NUL" (the empty book) and "-d" (dictionary mode) stay as they are. A name that
// is not UTF-8 keeps its bytes (path_bytes.h).
#include <string>

namespace korvo {

std::u16string AbsolutePath(const std::string& path);

}  // namespace korvo
