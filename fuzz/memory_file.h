#pragma once
// The input of a file-based reader, kept in a memory file (memfd) instead of on disk: it is
// rewritten for each input and opened by its /proc path like any other regular file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"

namespace korvo::fuzz {

class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes the bytes the whole file; aborts when the memory file cannot hold them.
  void Fill(const uint8_t* data, size_t size);
  const std::u16string& Path() const { return path_; }
  // A file object of its own over the contents, at their start.
  std::unique_ptr<File> Open() const;

 private:
  int fd_ = -1;
  std::u16string path_;
};

// The one memory file of the process.
MemoryFile& TheMemoryFile();

}  // namespace korvo::fuzz
