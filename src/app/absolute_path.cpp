#include "app/absolute_path.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/path_bytes.h"

namespace korvo {

namespace {

// "." and empty segments go, ".." takes back the segment before it (and stays at the root):
// by the letters of the path alone, so a ".." after a symbolic link leaves the link's folder
// as the path names it rather than where the link points.
std::string Tidied(const std::string& path) {
  std::vector<std::string> segments;
  for (size_t from = 1; from <= path.size();) {
    size_t end = path.find('/', from);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(from, end - from);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    from = end + 1;
  }
  if (segments.empty()) return "/";
  std::string tidied;
  for (const std::string& segment : segments) tidied += "/" + segment;
  return tidied;
}

}  // namespace

std::u16string AbsolutePath(const std::string& path) {
  if (path == "NUL" || path == "-d" || path.empty()) return PathFromBytes(path);
  if (path[0] == '/') return PathFromBytes(Tidied(path));
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return PathFromBytes(path);
  return PathFromBytes(Tidied(std::string(cwd.get()) + "/" + path));
}

}  // namespace korvo
