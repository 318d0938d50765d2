/*
 * Opens paths of several kinds and checks that each open returns in time, with the expected
 * success and cause. Each open runs on a second thread with a time limit, so one that hangs on a
 * pipe is recorded and then released. The test first builds the pipe, socket, folder and regular
 * file in a temporary directory, then runs a table of paths through that helper.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

#include "platform/utf.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::TempDir;

// The worker thread fills in the first three; blocked is set by the waiting thread once the worker
// is done.
struct OpenResult {
  bool opened = false;
  FileErrorCause cause = FileErrorCause::None;
  uint64_t length = 0;
  bool blocked = false;
};

// Opens on another thread. An open left waiting for a writer on a named pipe is released by
// opening the pipe's other end, so the fault shows as a failure instead of a run that never ends.
OpenResult OpenWithoutWaiting(const std::string& path) {
  auto pending = std::async(std::launch::async, [path] {
    OpenResult result;
    File file;
    result.opened = file.Open(FromUtf8(path), &result.cause);
    result.length = file.Length();
    return result;
  });
  bool blocked = pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
  int writer = -1;
  // Has to come before get(), which would otherwise wait for good. O_NONBLOCK keeps this open from
  // waiting in its turn if no reader is there.
  if (blocked) writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  OpenResult result = pending.get();
  if (writer >= 0) ::close(writer);
  result.blocked = blocked;
  return result;
}

TEST(File, OpensRegularFilesOnlyAndNeverWaits) {
  TempDir dir;
  const std::string book = dir.WriteFile("book.txt", "twelve bytes");
  const std::string fifo = dir.Path() + "/pipe";
  // Nothing opens the writing end, so a plain blocking open for reading would wait here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir.Path() + "/socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array, and the copy below also takes the closing zero, hence
  // strictly less.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::mkdir((dir.Path() + "/folder").c_str(), 0700);

  struct Case {
    const char* name;
    std::string path;
    bool opens;
    FileErrorCause cause;
  } cases[] = {
      {"regular file", book, true, FileErrorCause::None},
      {"named pipe", fifo, false, FileErrorCause::Other},
      {"socket", socketPath, false, FileErrorCause::Other},
      {"character device", "/dev/null", false, FileErrorCause::Other},
      {"folder", dir.Path() + "/folder", false, FileErrorCause::Other},
      {"missing file", dir.Path() + "/missing.txt", false, FileErrorCause::NotFound},
      {"path through a file", book + "/member.txt", false, FileErrorCause::BadPath},
      {"path through a named pipe", fifo + "/member.txt", false, FileErrorCause::BadPath},
      {"empty path", "", false, FileErrorCause::BadPath},
  };
  for (const Case& c : cases) {
    OpenResult result = OpenWithoutWaiting(c.path);
    EXPECT_FALSE(result.blocked) << c.name;
    EXPECT_EQ(result.opened, c.opens) << c.name;
    EXPECT_EQ(result.cause, c.cause) << c.name;
  }
  EXPECT_EQ(OpenWithoutWaiting(book).length, 12u);
  ::close(listener);
}

}  // namespace
}  // namespace korvo
