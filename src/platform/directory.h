#pragma once
// What a folder holds, for choosing a file: its folders and files with their sizes. Entries
// whose name is not UTF-8 (no path of the program can name them) and links that lead nowhere
// are left out, as are "." and "..".
#include <cstdint>
#include <string>
#include <vector>

namespace korvo {

struct DirectoryEntry {
  std::u16string name;
  bool isDirectory = false;
  uint64_t size = 0;  // bytes, of a file
};

// The entries in the order the system gives them; false when the folder cannot be read.
bool ListDirectory(const std::u16string& path, std::vector<DirectoryEntry>* entries);
bool IsDirectory(const std::u16string& path);
bool PathExists(const std::u16string& path);

}  // namespace korvo
