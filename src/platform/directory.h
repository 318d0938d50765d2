#pragma once
// What a folder holds, for choosing a file: its folders and files with their sizes, and the
// links that lead nowhere; not "." and "..". Names are paths of path_bytes.h: a name that is not
// UTF-8 is listed too, and leads back to its file.
#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

struct DirectoryEntry {
  std::u16string name;
  bool isDirectory = false;
  uint64_t size = 0;  // bytes, of a file
  bool brokenLink = false;  // a symbolic link to nothing (neither folder nor file, no size)
};

// The entries in the order the system gives them; false when the folder cannot be read.
bool ListDirectory(const std::u16string& path, std::vector<DirectoryEntry>* entries);
bool IsDirectory(const std::u16string& path);
bool PathExists(const std::u16string& path);

}  // namespace korvo
