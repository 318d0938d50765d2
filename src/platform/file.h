#pragma once
// Read-only file object: the reader never writes a book.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace korvo {

enum class FileErrorCause { None, NotFound, BadPath, Other };

// Raised when a read of an opened file fails; the opener and the document factory catch it.
class FileException : public std::exception {
 public:
  explicit FileException(FileErrorCause cause) : cause_(cause) {}
  FileErrorCause Cause() const { return cause_; }
  const char* what() const noexcept override { return "file read failed"; }

 private:
  FileErrorCause cause_;
};

class File {
 public:
  enum SeekFrom { Begin, Current };

  File() = default;
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a regular file for reading; on failure returns false and sets the cause.
  // A directory, named pipe, socket or device does not open ("Other"), and never makes the
  // caller wait.
  bool Open(const std::u16string& path, FileErrorCause* cause = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Reads up to n bytes at the current position; short only at the end. Throws FileException.
  // A file of another kind (the bytes of a stream) overrides these.
  virtual uint32_t Read(void* buffer, uint32_t n);
  virtual uint64_t Seek(int64_t offset, SeekFrom from = Begin);
  virtual uint64_t Length() const { return length_; }
  virtual uint64_t Position() const { return position_; }

 private:
  int fd_ = -1;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
};

// The names of the files of a folder that are not folders themselves, in the order the file
// system lists them (no sorting); empty when the folder cannot be read.
std::vector<std::u16string> FolderFiles(const std::u16string& folder);

}  // namespace korvo
