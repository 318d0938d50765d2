#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/runtime_folder.h"
#include "platform/utf.h"

namespace korvo {

namespace {

// A message is its length in bytes (32 bits, little-endian) and the UTF-16 text; the first
// instance answers one byte once it has taken it, which ends the second start.
constexpr uint32_t kLargestMessage = 2 * 32768;
constexpr int kConnectTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 5000;
constexpr char kAnswer = 1;

std::string NameFor(const std::string& programPath, const std::string& storePath) {
  const std::string both = programPath + '\0' + storePath;
  QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(both), QCryptographicHash::Sha256);
  return "korvo-reader-" + hash.toHex().left(16).toStdString();
}

}  // namespace

std::string SingleInstance::RuntimeFolder() { return PrivateRuntimeFolder(); }

bool SingleInstance::IsAcceptableCommandLine(const std::u16string& text) {
  if (text.empty() || text == u"-d") return true;
  if (text.find(u'\0') != std::u16string::npos) return false;
  // A second start makes its path absolute before sending it (quotes may be kept around it).
  return text[0] == u'/' || (text.size() >= 3 && text[0] == u'"' && text[1] == u'/' && text.back() == u'"');
}

SingleInstance::SingleInstance(const std::string& programPath, const std::string& storePath) {
  const std::string name = NameFor(programPath, storePath);
  const std::string folder = RuntimeFolder();
  if (!folder.empty()) {
    socketPath_ = folder + "/" + name + ".socket";
    lockPath_ = folder + "/" + name + ".lock";
  } else if (const size_t slash = storePath.rfind('/'); slash != std::string::npos) {
    lockPath_ = storePath.substr(0, slash + 1) + "." + name + ".lock";
  }
}

SingleInstance::~SingleInstance() {
  if (server_) {
    server_->close();
    server_.reset();
  }
  if (lockFd_ >= 0) close(lockFd_);  // the lock goes with the descriptor
}

SingleInstance::Start SingleInstance::HandOverToFirst(const std::u16string& commandLine, int waitMs) {
  if (lockPath_.empty()) return Start::First;
  lockFd_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) return Start::First;
  // The holder of the lock may not listen yet (it is starting) or no longer (it is ending).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return Start::First;
    if (!socketPath_.empty() && Send(commandLine)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      close(lockFd_);
      lockFd_ = -1;
      return Start::OtherRuns;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  close(lockFd_);
  lockFd_ = -1;
  return Start::HandedOver;
}

bool SingleInstance::Send(const std::u16string& commandLine) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath_));
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  const uint32_t bytes = static_cast<uint32_t>(std::min<size_t>(commandLine.size() * 2, kLargestMessage));
  QByteArray message;
  for (int i = 0; i < 4; ++i) message.append(static_cast<char>(bytes >> (8 * i) & 0xFF));
  for (size_t i = 0; i < bytes / 2; ++i) {
    message.append(static_cast<char>(commandLine[i] & 0xFF));
    message.append(static_cast<char>(commandLine[i] >> 8));
  }
  socket.write(message);
  if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) return false;
  socket.waitForReadyRead(kAnswerTimeoutMs);  // the first took it (or gave up); either way we are done
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::Listen(Receiver receiver) {
  if (socketPath_.empty()) return false;
  receiver_ = std::move(receiver);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by a reader that died is in the way; the lock says it is not in use.
  unlink(socketPath_.c_str());
  if (!server_->listen(QString::fromStdString(socketPath_))) {
    server_.reset();
    return false;
  }
  chmod(socketPath_.c_str(), 0700);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { ReadMessage(socket); });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (socket->bytesAvailable() > 0) ReadMessage(socket);
    }
  });
  return true;
}

void SingleInstance::ReadMessage(QLocalSocket* socket) {
  if (socket->property("done").toBool()) {
    socket->readAll();
    return;
  }
  if (socket->bytesAvailable() < 4) return;
  const QByteArray head = socket->peek(4);
  uint32_t bytes = 0;
  for (int i = 0; i < 4; ++i) bytes |= static_cast<uint32_t>(static_cast<uint8_t>(head[i])) << (8 * i);
  if (bytes > kLargestMessage || bytes % 2 != 0) {
    socket->setProperty("done", true);  // not a hand-over: dropped unread
    socket->readAll();
    socket->disconnectFromServer();
    return;
  }
  if (socket->bytesAvailable() < 4 + static_cast<qint64>(bytes)) return;
  socket->read(4);
  const QByteArray body = socket->read(bytes);
  std::u16string text;
  text.reserve(bytes / 2);
  for (uint32_t i = 0; i + 1 < bytes; i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(body[i]) | static_cast<uint8_t>(body[i + 1]) << 8));
  }
  socket->setProperty("done", true);
  socket->write(&kAnswer, 1);
  socket->flush();
  socket->disconnectFromServer();
  if (IsAcceptableCommandLine(text) && receiver_) receiver_(text);
}

}  // namespace korvo
