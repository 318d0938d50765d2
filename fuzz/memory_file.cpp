/*
 * Holds the current input in a memfd, which readers can open by its /proc path. Fill replaces the
 * contents and has to run before Open or any use of the path. A failed call in the constructor,
 * Fill or Open aborts.
 */
#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/utf.h"

namespace korvo::fuzz {

namespace {
[[noreturn]] void Fatal(const char* what) {
  std::perror(what);
  std::abort();
}
}  // namespace

MemoryFile::MemoryFile() {
  fd_ = memfd_create("korvo-fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) Fatal("memfd_create");
  path_ = FormatText("/proc/self/fd/%d", fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) close(fd_);
}

void MemoryFile::Fill(const uint8_t* data, size_t size) {
  // Emptied first, or the tail of a longer earlier input would remain.
  if (ftruncate(fd_, 0) != 0) Fatal("ftruncate");
  size_t done = 0;
  while (done < size) {
    // pwrite may take fewer bytes than asked, hence the loop.
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) Fatal("pwrite");
    done += static_cast<size_t>(n);
  }
}

std::unique_ptr<File> MemoryFile::Open() const {
  auto file = std::make_unique<File>();
  if (!file->Open(path_)) Fatal("opening the memory file");
  return file;
}

MemoryFile& TheMemoryFile() {
  static MemoryFile* file = new MemoryFile();  // kept to the end: targets run until exit
  return *file;
}

}  // namespace korvo::fuzz
