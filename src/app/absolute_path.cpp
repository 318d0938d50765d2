#include "app/absolute_path.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/path_bytes.h"

namespace korvo {

std::u16string AbsolutePath(const std::string& path) {
  if (path == "NUL" || path == "-d" || path.empty() || path[0] == '/') return PathFromBytes(path);
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return PathFromBytes(path);
  std::string base(cwd.get());
  std::string rest = path;
  while (rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
  return PathFromBytes(base == "/" ? "/" + rest : base + "/" + rest);
}

}  // namespace korvo
