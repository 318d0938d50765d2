/*
 * Reads regular files through a descriptor, and lists the names in a folder. Open sets the
 * descriptor, length and position together only after its checks have passed, so a failed Open
 * leaves the object closed. Read and Seek work on position_ alone; the descriptor's own offset is
 * not used.
 */
#include "platform/file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path_bytes.h"

namespace korvo {

File::~File() { Close(); }

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  length_ = position_ = 0;
}

bool File::Open(const std::u16string& path, FileErrorCause* cause) {
  Close();
  auto fail = [cause](FileErrorCause c) {
    if (cause) *cause = c;
    return false;
  };
  std::string name = PathBytes(path);
  if (name.empty() || name.find('\0') != std::string::npos) return fail(FileErrorCause::BadPath);
  // Opening a named pipe waits for a writer, and a terminal could become the controlling one:
  // the file is opened without waiting and refused below unless it is a regular file.
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    switch (errno) {
      case ENOENT: return fail(FileErrorCause::NotFound);
      case ENOTDIR:
      case ENAMETOOLONG:
      case ELOOP: return fail(FileErrorCause::BadPath);
      default: return fail(FileErrorCause::Other);
    }
  }
  struct stat st;
  // Asking the descriptor, not the path, checks the very file that was opened even if the name has
  // since been given to another.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(FileErrorCause::Other);
  }
  // Reads of a regular file then wait for the disk as they should, whatever the file system.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return fail(FileErrorCause::Other);
  }
  fd_ = fd;
  length_ = static_cast<uint64_t>(st.st_size);
  position_ = 0;
  if (cause) *cause = FileErrorCause::None;
  return true;
}

// One pread may deliver less than asked, so the loop goes on until n bytes or the end: with n =
// 100, parts of 60 and 40 return 100, while 60 and then 0 return 60.
uint32_t File::Read(void* buffer, uint32_t n) {
  if (fd_ < 0) throw FileException(FileErrorCause::Other);
  uint32_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < n) {
    ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(position_));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileException(FileErrorCause::Other);
    }
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
    position_ += static_cast<uint64_t>(got);
  }
  return done;
}

uint64_t File::Seek(int64_t offset, SeekFrom from) {
  int64_t base = from == Begin ? 0 : static_cast<int64_t>(position_);
  int64_t target = base + offset;
  // A target before the start becomes 0: offset -25 from position 10 gives -15, hence 0. There is
  // no upper limit; reading past the end returns 0 bytes.
  position_ = target < 0 ? 0 : static_cast<uint64_t>(target);
  return position_;
}

std::vector<std::u16string> FolderFiles(const std::u16string& folder) {
  std::vector<std::u16string> names;
  const std::string path = PathBytes(folder.empty() ? u"." : folder);
  if (path.find('\0') != std::string::npos) return names;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return names;
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st;
    if (entry->d_type == DT_DIR) continue;
    // These two types don't tell whether the name leads to a folder, so the target is looked up; a
    // link that leads nowhere is left out.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      if (::fstatat(fd, entry->d_name, &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
    }
    names.push_back(PathFromBytes(entry->d_name));
  }
  ::closedir(dir);
  return names;
}

}  // namespace korvo
