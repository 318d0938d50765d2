#pragma once
// One reader per program file: the first start holds a lock file and listens on a local
// socket, both in a folder only the user can enter ($XDG_RUNTIME_DIR, else a 0700 folder in
// /tmp named for the user), named from the program's absolute path, so two copies of the
// program at different paths do not see each other. A later start hands its command line
// (UTF-16) to the first over the socket and quits.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace korvo {

class SingleInstance {
 public:
  // A received command line; an empty one only asks to bring the window to the front.
  using Receiver = std::function<void(const std::u16string& commandLine)>;

  explicit SingleInstance(const std::string& programPath);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another instance of this program runs and has been given the command line:
  // this process must quit. False when this process is the first (it then holds the lock)
  // or when the first cannot be reached (it then runs as an instance of its own).
  bool HandOverToFirst(const std::u16string& commandLine);
  // The first instance listens for later starts; false when the socket cannot be set up.
  bool Listen(Receiver receiver);

  const std::string& SocketPath() const { return socketPath_; }
  const std::string& LockPath() const { return lockPath_; }

  // The folder for the lock and the socket; empty when no private folder can be had.
  static std::string RuntimeFolder();
  // What a hand-over message may carry: "-d", a full path, or nothing.
  static bool IsAcceptableCommandLine(const std::u16string& text);

 private:
  void ReadMessage(QLocalSocket* socket);

  std::string socketPath_;
  std::string lockPath_;
  int lockFd_ = -1;
  std::unique_ptr<QLocalServer> server_;
  Receiver receiver_;
};

}  // namespace korvo
