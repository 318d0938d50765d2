/*
 * Looks at the file system for a path: what a folder holds, whether a path is a folder, whether it
 * exists at all. Each call converts the path to bytes and asks the system afresh, so nothing is
 * kept between calls. A path that converts to nothing or contains a zero byte is refused first,
 * because the C functions would stop at the zero and look at a different name.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "platform/path_bytes.h"

namespace korvo {

namespace {

struct CloseDirectory {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool StatOf(const std::u16string& path, struct stat* info) {
  const std::string name = PathBytes(path);
  return !name.empty() && name.find('\0') == std::string::npos && stat(name.c_str(), info) == 0;
}

}  // namespace

bool ListDirectory(const std::u16string& path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  const std::string name = PathBytes(path);
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  std::unique_ptr<DIR, CloseDirectory> dir(opendir(name.c_str()));
  if (!dir) return false;
  const int fd = dirfd(dir.get());
  while (const dirent* e = readdir(dir.get())) {
    const char* raw = e->d_name;
    if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) continue;
    DirectoryEntry entry;
    entry.name = PathFromBytes(raw);
    struct stat info;
    // This call follows links, so a link to a folder is listed as a folder and a link to a file
    // gets its target's size.
    if (fstatat(fd, raw, &info, 0) == 0) {
      entry.isDirectory = S_ISDIR(info.st_mode);
      if (!entry.isDirectory) entry.size = static_cast<uint64_t>(info.st_size);
    } else if (fstatat(fd, raw, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      entry.brokenLink = true;  // leads nowhere (or round in a loop): shown, and it does not open
    } else {
      continue;  // gone meanwhile
    }
    entries->push_back(std::move(entry));
  }
  return true;
}

bool IsDirectory(const std::u16string& path) {
  struct stat info;
  return StatOf(path, &info) && S_ISDIR(info.st_mode);
}

bool PathExists(const std::u16string& path) {
  struct stat info;
  return StatOf(path, &info);
}

}  // namespace korvo
