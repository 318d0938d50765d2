#include "platform/screen_saver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <atomic>
#include <cstdint>
#include <optional>

namespace korvo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// What the desktop shows of who holds the screen saver off, and why.
const QString kApplication = QStringLiteral("Korvo Reader");
const QString kReason = QStringLiteral("Autoscroll");
// A desktop that does not answer in this time has not granted the hold.
constexpr int kAnswerTimeoutMs = 5000;

QDBusMessage Call(const char* method) { return QDBusMessage::createMethodCall(kService, kPath, kInterface, method); }

}  // namespace

struct ScreenSaverHold::State {
  explicit State(const std::string& address) : connection(Connect(address)), ownConnection(!address.empty()) {}
  ~State() {
    if (ownConnection) QDBusConnection::disconnectFromBus(connection.name());
  }

  static QDBusConnection Connect(const std::string& address) {
    if (address.empty()) return QDBusConnection::sessionBus();
    static std::atomic<int> count{0};
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("korvo-screen-saver-%1").arg(count++));
  }

  void GiveBack(uint32_t given) {
    QDBusMessage message = Call("UnInhibit");
    message << given;
    connection.send(message);  // nothing to wait for: the desktop forgets the cookie or never knew it
  }

  QDBusConnection connection;
  bool ownConnection;
  bool wanted = false;
  bool asking = false;  // an Inhibit is on its way
  std::optional<uint32_t> cookie;
};

ScreenSaverHold::ScreenSaverHold(const std::string& busAddress) : state_(std::make_shared<State>(busAddress)) {}

ScreenSaverHold::~ScreenSaverHold() { Release(); }

void ScreenSaverHold::Hold() {
  State& s = *state_;
  s.wanted = true;
  if (s.cookie || s.asking || !s.connection.isConnected()) return;
  QDBusMessage message = Call("Inhibit");
  message << kApplication << kReason;
  s.asking = true;
  auto* watcher = new QDBusPendingCallWatcher(s.connection.asyncCall(message, kAnswerTimeoutMs));
  // The answer may come after this object has gone; the state it needs stays with it.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                   [state = state_](QDBusPendingCallWatcher* call) {
                     const QDBusPendingReply<uint32_t> reply = *call;
                     call->deleteLater();
                     state->asking = false;
                     if (reply.isError()) return;  // no screen saver service here: nothing is held
                     if (state->wanted) {
                       state->cookie = reply.value();
                     } else {
                       state->GiveBack(reply.value());
                     }
                   });
}

void ScreenSaverHold::Release() {
  State& s = *state_;
  s.wanted = false;
  if (!s.cookie) return;
  s.GiveBack(*s.cookie);
  s.cookie.reset();
}

bool ScreenSaverHold::Granted() const { return state_->cookie.has_value(); }

}  // namespace korvo
