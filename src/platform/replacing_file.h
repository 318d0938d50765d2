#pragma once
// A file written under a temporary name beside its final one and put in its place by a rename
// only when it is complete: a failed or abandoned write leaves nothing behind, and a file of
// the same name stays whole until the new one replaces it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvo {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // removes the temporary file unless it was committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file for `path` (UTF-8). False with the reason in Error().
  bool Open(const std::string& path);
  // Appends; false from the first failure on.
  bool Write(const void* bytes, size_t n);
  // Writes over bytes already written (a header filled in at the end).
  bool WriteAt(uint64_t offset, const void* bytes, size_t n);
  uint64_t Size() const { return size_; }
  // Flushes the file to the disk and renames it to its final name.
  bool Commit();
  // "PATH: reason" of the first failure.
  const std::string& Error() const { return error_; }

 private:
  bool Fail();  // keeps the first reason

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string error_;
};

}  // namespace korvo
