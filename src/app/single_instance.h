#pragma once
// One reader per program file and settings store: the first start holds a lock file and
// listens on a local socket, both in a folder only the user can enter ($XDG_RUNTIME_DIR, else
// ~/.cache/korvo), named from the program's absolute path and the store's, so two copies of
// the program at different paths, or two stores, do not see each other. A later start hands
// its command line (UTF-16) to the first over the socket and quits. Without a private folder
// there is no socket, but the lock still goes beside the store, so two windows never share it.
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

  enum class Start {
    First,       // this process holds the lock (or no lock can be had at all)
    HandedOver,  // the first instance took the command line: this process must quit
    OtherRuns,   // another instance holds the lock but cannot be reached
  };

  // Both paths absolute.
  SingleInstance(const std::string& programPath, const std::string& storePath);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock, or gives the command line to the instance that holds it; a first instance
  // that is still starting (or ending) is given up to `waitMs` to answer or let go.
  Start HandOverToFirst(const std::u16string& commandLine, int waitMs = 2000);
  // The first instance listens for later starts; false when the socket cannot be set up.
  bool Listen(Receiver receiver);

  const std::string& SocketPath() const { return socketPath_; }
  const std::string& LockPath() const { return lockPath_; }

  // The folder for the lock and the socket: $XDG_RUNTIME_DIR when it is the user's own, else
  // $XDG_CACHE_HOME/korvo or ~/.cache/korvo, made (mode 0700) when missing; empty when no
  // folder of the user's alone can be had.
  static std::string RuntimeFolder();
  // What a hand-over message may carry: "-d", a full path, or nothing.
  static bool IsAcceptableCommandLine(const std::u16string& text);

 private:
  bool Send(const std::u16string& commandLine);
  void ReadMessage(QLocalSocket* socket);

  std::string socketPath_;
  std::string lockPath_;
  int lockFd_ = -1;
  std::unique_ptr<QLocalServer> server_;
  Receiver receiver_;
};

}  // namespace korvo
