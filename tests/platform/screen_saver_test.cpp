// The screen saver's hold against a bus of the test's own (a private dbus-daemon) with a
// stand-in for the desktop's screen saver service on it, and where there is no bus or no service.
#include "platform/screen_saver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/gui_application.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Runs the event loop until the condition holds or the time is up.
bool RunUntil(const std::function<bool()>& done, int milliseconds = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

// What the desktop's service would answer: a cookie for each Inhibit, counted from 7.
class FakeScreenSaver : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kService) return false;
    const QList<QVariant> arguments = message.arguments();
    if (message.member() == QStringLiteral("Inhibit") && arguments.size() == 2) {
      inhibits.emplace_back(arguments[0].toString().toStdString(), arguments[1].toString().toStdString());
      connection.send(message.createReply(QVariant::fromValue(nextCookie++)));
      return true;
    }
    if (message.member() == QStringLiteral("UnInhibit") && arguments.size() == 1) {
      uninhibits.push_back(arguments[0].toUInt());
      connection.send(message.createReply());
      return true;
    }
    return false;
  }

  std::vector<std::pair<std::string, std::string>> inhibits;  // application, reason
  std::vector<uint32_t> uninhibits;
  uint32_t nextCookie = 7;
};

// A session bus of the test's own, with nothing on it that could start a real service.
class PrivateBus {
 public:
  PrivateBus() {
    const std::string config = dir_.WriteFile(
        "bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" + dir_.Path() + "</listen>"
        "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + QString::fromStdString(config), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(5000)) return;
    QElapsedTimer clock;
    clock.start();
    while (!daemon_.canReadLine() && clock.elapsed() < 5000) daemon_.waitForReadyRead(100);
    address_ = daemon_.readLine().trimmed().toStdString();
  }
  ~PrivateBus() {
    if (service_) QDBusConnection::disconnectFromBus(QStringLiteral("fake-screen-saver"));
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) daemon_.kill();
    daemon_.waitForFinished(1000);
  }
  const std::string& Address() const { return address_; }

  // Puts the stand-in service on the bus.
  bool Serve(FakeScreenSaver* fake) {
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(address_), QStringLiteral("fake-screen-saver"));
    service_ = true;
    return connection.isConnected() && connection.registerService(kService) &&
           connection.registerVirtualObject(kPath, fake);
  }

 private:
  testing::TempDir dir_;
  QProcess daemon_;
  std::string address_;
  bool service_ = false;
};

class ScreenSaverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureGuiApplication(); }
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
      GTEST_SKIP() << "no dbus-daemon (scripts/install-deps.sh installs it)";
    }
    bus_ = std::make_unique<PrivateBus>();
    ASSERT_FALSE(bus_->Address().empty()) << "the private bus did not start";
  }
  void TearDown() override { bus_.reset(); }

  std::unique_ptr<PrivateBus> bus_;
};

TEST_F(ScreenSaverTest, AHoldIsAskedForOnceAndGivenBack) {
  FakeScreenSaver desktop;
  ASSERT_TRUE(bus_->Serve(&desktop));
  ScreenSaverHold hold(bus_->Address());
  EXPECT_FALSE(hold.Granted());
  hold.Hold();
  hold.Hold();  // already asked for
  ASSERT_TRUE(RunUntil([&] { return hold.Granted(); }));
  hold.Hold();
  RunUntil([] { return false; }, 50);
  ASSERT_EQ(desktop.inhibits.size(), 1u) << "one hold, however often it is wanted";
  EXPECT_EQ(desktop.inhibits[0].first, "Korvo Reader");
  EXPECT_EQ(desktop.inhibits[0].second, "Autoscroll");
  hold.Release();
  EXPECT_FALSE(hold.Granted());
  ASSERT_TRUE(RunUntil([&] { return !desktop.uninhibits.empty(); }));
  EXPECT_EQ(desktop.uninhibits, std::vector<uint32_t>{7}) << "the cookie it was given";
  hold.Release();  // nothing left to give back

  // Held again, then the hold goes away with its owner (the window closing).
  auto again = std::make_unique<ScreenSaverHold>(bus_->Address());
  again->Hold();
  ASSERT_TRUE(RunUntil([&] { return again->Granted(); }));
  again.reset();
  ASSERT_TRUE(RunUntil([&] { return desktop.uninhibits.size() == 2; }));
  EXPECT_EQ(desktop.uninhibits[1], 8u);
  RunUntil([] { return false; }, 50);
  EXPECT_EQ(desktop.inhibits.size(), 2u);
}

TEST_F(ScreenSaverTest, AHoldLetGoBeforeTheDesktopAnsweredIsGivenBackWhenItArrives) {
  FakeScreenSaver desktop;
  ASSERT_TRUE(bus_->Serve(&desktop));
  {
    ScreenSaverHold hold(bus_->Address());
    hold.Hold();
    hold.Release();  // autoscroll stopped at once
    ASSERT_TRUE(RunUntil([&] { return !desktop.uninhibits.empty(); }));
    EXPECT_FALSE(hold.Granted());
    EXPECT_EQ(desktop.uninhibits, std::vector<uint32_t>{7});
    // Let go and wanted again before the answer came: the answer is kept.
    hold.Hold();
    hold.Release();
    hold.Hold();
    ASSERT_TRUE(RunUntil([&] { return hold.Granted(); }));
    EXPECT_EQ(desktop.uninhibits.size(), 1u);
  }
  {
    // Gone before the answer came: the answer is given back all the same.
    auto hold = std::make_unique<ScreenSaverHold>(bus_->Address());
    hold->Hold();
    hold.reset();
  }
  ASSERT_TRUE(RunUntil([&] { return desktop.uninhibits.size() == 3; }));
  EXPECT_EQ(desktop.inhibits.size(), 3u);
}

TEST_F(ScreenSaverTest, NoServiceOrNoBusMeansNothingIsHeld) {
  ScreenSaverHold noService(bus_->Address());  // the bus has no screen saver on it
  noService.Hold();
  RunUntil([] { return false; }, 200);
  EXPECT_FALSE(noService.Granted());
  noService.Release();

  QElapsedTimer clock;
  clock.start();
  ScreenSaverHold noBus("unix:path=/nonexistent/korvo-test-bus");
  noBus.Hold();
  noBus.Release();
  noBus.Hold();
  RunUntil([] { return false; }, 50);
  EXPECT_FALSE(noBus.Granted());
  EXPECT_LT(clock.elapsed(), 1000) << "nothing waits for a bus that is not there";
}

}  // namespace
}  // namespace korvo
