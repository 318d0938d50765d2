/*
 * Builds new contents in an exclusively created temporary file, which Commit then renames over the
 * final name. Open has to succeed first; Write and WriteAt fill the file through one descriptor,
 * and the first recorded error makes them and Commit refuse further work. Until Commit clears the
 * temporary name, the destructor deletes that file.
 */
#include "platform/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvo {

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool ReplacingFile::Fail() {
  // errno must still be the failed call's own, so nothing may run between that call and this one.
  if (error_.empty()) error_ = path_ + ": " + std::strerror(errno);
  return false;
}

bool ReplacingFile::Open(const std::string& path) {
  path_ = path;
  if (path.empty() || path.find('\0') != std::string::npos) {
    errno = ENOENT;
    return Fail();
  }
  // Beside the final name, so that the rename stays within one file system; the mode is what
  // a new file gets (0666 less the umask).
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = name;
      return true;
    }
    if (errno != EEXIST) return Fail();
  }
  return Fail();
}

bool ReplacingFile::Write(const void* bytes, size_t n) {
  if (!WriteAt(size_, bytes, n)) return false;
  // Grows only after all n bytes are written; WriteAt by itself never moves the append position.
  size_ += n;
  return true;
}

bool ReplacingFile::WriteAt(uint64_t offset, const void* bytes, size_t n) {
  if (fd_ < 0 || !error_.empty()) return false;
  const auto* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t done = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    p += done;
    n -= static_cast<size_t>(done);
    offset += static_cast<uint64_t>(done);
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0 || !error_.empty()) return false;
  if (::fsync(fd_) != 0) return Fail();
  const int fd = fd_;
  // Given up before the close, so the destructor cannot close the same descriptor again if Commit
  // fails below.
  fd_ = -1;
  if (::close(fd) != 0) return Fail();
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) return Fail();
  temporary_.clear();
  return true;
}

}  // namespace korvo
