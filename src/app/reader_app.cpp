#include "app/reader_app.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include "app/absolute_path.h"
#include "app/ctv_frame.h"
#include "app/device_profile.h"
#include "app/message_box.h"
#include "app/reader_setup.h"
#include "app/reader_widget.h"
#include "app/single_instance.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/open_file_dialog.h"
#include "document/book.h"
#include "platform/parameters.h"
#include "platform/directory.h"
#include "platform/path_bytes.h"
#include "platform/power_status.h"
#include "platform/registry.h"
#include "platform/report_error.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "view/command_ids.h"
#include "view/key_map.h"

namespace korvo {

namespace {

ReaderApp* theApp = nullptr;
int signalPipe[2] = {-1, -1};

void OnSignalArrived(int signal) {
  const char byte = static_cast<char>(signal);
  if (signalPipe[1] >= 0) (void)!write(signalPipe[1], &byte, 1);
}

// "AllowOnlyOneInstance" read straight from the store, as a number of exactly 0: any other
// value, type or a missing value keeps the program to one instance.
bool SeveralInstancesAllowed() {
  Registry::Value value;
  const std::u16string key = u"Software\\Korvo\\" + Settings::ProgramName() + u"\\Parameters";
  return TheRegistry().GetValue(key, param::kAllowOnlyOneInstance, &value) && value.isNumber && value.number == 0;
}

// The store's path as the single-instance names see it: one store has one name however it is
// spelt.
std::string StoreIdentity(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return PathBytes(AbsolutePath(path));
}

}  // namespace

ScreenFacts ScreenFactsOf(const QScreen* screen) {
  ScreenFacts facts;
  if (screen) {
    const QRect area = screen->availableGeometry();
    facts.available = {area.x(), area.y(), area.width(), area.height()};
    facts.dotsPerInch = screen->logicalDotsPerInch();
  }
  for (const QString& family : QFontDatabase::families()) facts.faces.push_back(family.toStdU16String());
  PowerStatus::Reading power;
  facts.hasBattery = PowerStatus().Read(&power);
  const std::u16string face = ChooseSerifFace(facts.faces);
  if (!face.empty()) {
    QFont font(QString::fromStdU16String(face));
    font.setPixelSize(100);
    const QString sample = QStringLiteral("The quick brown fox jumps over the lazy dog, and then it rests.");
    facts.charWidthPerPixel = QFontMetricsF(font).horizontalAdvance(sample) / sample.size() / 100;
  }
  return facts;
}

std::u16string FindGuide(const std::string& programPath) {
  const size_t slash = programPath.rfind('/');
  if (slash == std::string::npos) return std::u16string();
  const std::string folder = programPath.substr(0, slash);
  // Installed with the shared files; in the build tree, the build's own copy or the source's.
  for (const char* relative :
       {"/" KORVO_DATA_FROM_PROGRAM "/guide.fb2", "/share/korvo-reader/guide.fb2", "/../samples/guide.fb2"}) {
    const std::u16string path = AbsolutePath(folder + relative);
    if (PathExists(path)) return path;
  }
  return std::u16string();
}

ReaderApp::ReaderApp() { theApp = this; }

ReaderApp::~ReaderApp() {
  TheRegistry().SetFailureHandler(nullptr);
  if (idleConnection_) QObject::disconnect(*idleConnection_);
  if (frame_ && !finished_) frame_->close();
  frame_.reset();
  instance_.reset();
  signalNotifier_.reset();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
  SetErrorSink(nullptr);
  ReaderBookOptions().progress = nullptr;
  if (theApp == this) theApp = nullptr;
}

ReaderApp* ReaderApp::Instance() { return theApp; }

std::u16string ReaderApp::BuildCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& word : arguments) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (line.size() >= 3 && line.front() == '"' && line.back() == '"') {
    return u"\"" + AbsolutePath(line.substr(1, line.size() - 2)) + u"\"";
  }
  return AbsolutePath(line);
}

uint32_t ReaderApp::LastQueuedCommand() const {
  uint32_t id = 0;
  return queue_.Last(&id) ? id : 0;
}

ReaderApp::StartResult ReaderApp::Fail(const std::u16string& message) {
  ShowErrorBox(nullptr, message);
  finished_ = true;
  exitCode_ = 1;
  return StartResult::Failed;
}

ReaderApp::StartResult ReaderApp::Start(const Options& options) {
  Settings::SetProgramName(FromUtf8(options.programPath));
  // A window that remembered nothing and said nothing would lose every position and setting.
  if (!OpenSettingsStore(options.registryPath)) return Fail(FromUtf8(SettingsStoreError(options.registryPath)));
  Registry& registry = TheRegistry();
  const std::string readOnlyReason = registry.IsReadOnly() ? registry.LastError() : std::string();
  commandLine_ = BuildCommandLine(options.arguments);

  if (!SeveralInstancesAllowed()) {
    instance_ = std::make_unique<SingleInstance>(options.programPath, StoreIdentity(registry.Path()));
    switch (instance_->HandOverToFirst(commandLine_)) {
      case SingleInstance::Start::HandedOver:
        finished_ = true;
        return StartResult::HandedOver;
      case SingleInstance::Start::OtherRuns:
        return Fail(u"Korvo Reader already runs with the settings store '" + FromUtf8(registry.Path()) +
                    u"' and does not answer");
      case SingleInstance::Start::First:
        break;
    }
  }

  // Before anything can hear of this window (its socket): a signal from then on ends it as "Exit" does.
  InstallSignalHandlers();
  PrepareBooks(RecordAccess::ReadWrite);
  KeyMap::Load();
  // A desktop's first start: its display settings are written before the frame takes its size.
  // Only then are the screen's faces gathered: a scan of every font is no work for each start.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    if (IsDesktopScreen({area.x(), area.y(), area.width(), area.height()}) && !HasDisplaySettings()) {
      ApplyDeviceProfile(ScreenFactsOf(screen));
    }
  }
  guidePath_ = FindGuide(options.programPath);

  // Owned by the frame once there is one.
  SetErrorSink([this](const std::u16string& message) { ShowErrorBox(frame_.get(), message); });
  frame_ = std::make_unique<CTVFrame>(this);
  frame_->setWindowTitle(QStringLiteral("Korvo Reader"));
  frame_->RestoreGeometry();
  ReaderBookOptions().progress = LoadProgressDialog::Factory(frame_.get());
  frame_->show();
  frame_->FitToScreen();
  frame_->repaint();
  const std::u16string store = FromUtf8(registry.Path());
  registry.SetFailureHandler([this, store](const std::string& reason) {
    ReportStoreTrouble(u"Can't write to settings store '" + store + u"': " + FromUtf8(reason));
  });
  if (registry.IsReadOnly()) {
    ReportStoreTrouble(u"Settings store '" + store + u"' can only be read (" + FromUtf8(readOnlyReason) +
                       u"): settings will not be saved");
  }

  if (instance_) {
    instance_->Listen([this](const std::u16string& commandLine) {
      if (frame_ && !finished_) frame_->OnHandOver(commandLine);
    });
  }
  idleConnection_ = std::make_unique<QMetaObject::Connection>(QObject::connect(
      QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [this] { OnIdle(); }));
  // The book is opened only once the frame is on the screen.
  QMetaObject::invokeMethod(
      frame_.get(), [this] { if (frame_ && !finished_) frame_->OnCommand(command::kStartupOpen); },
      Qt::QueuedConnection);
  return StartResult::Running;
}

bool ReaderApp::DispatchQueued() {
  uint32_t id = 0;
  if (!frame_ || finished_ || !queue_.Pop(&id)) return false;
  frame_->OnCommand(id);
  return true;
}

// The event loop has nothing left to do: one waiting command is posted, so a burst of keys
// pressed while a page was being laid out runs afterwards, one command per empty queue.
void ReaderApp::OnIdle() {
  if (dispatchPosted_ || queue_.Empty() || !frame_ || finished_) return;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
  dispatchPosted_ = true;
  QMetaObject::invokeMethod(
      frame_.get(),
      [this] {
        dispatchPosted_ = false;
        DispatchQueued();
      },
      Qt::QueuedConnection);
}

void ReaderApp::InstallSignalHandlers() {
  if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] { OnSignal(); });
  struct sigaction action = {};
  action.sa_handler = &OnSignalArrived;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

// A signal ends the reader as "Exit" does: the position and the book's record are saved.
void ReaderApp::OnSignal() {
  char bytes[16];
  while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
  }
  if (frame_ && !finished_) {
    frame_->OnCommand(command::kExit);
  } else {
    OnFrameClosed();
  }
}

// Shown from the event loop, not from inside the write that failed, which may be in the middle of
// changing the page.
void ReaderApp::ReportStoreTrouble(const std::u16string& message) {
  if (storeTroubleReported_) return;
  storeTroubleReported_ = true;
  storeTrouble_ = message;
  QMetaObject::invokeMethod(frame_.get(), [this] { ShowStoreTrouble(); }, Qt::QueuedConnection);
}

void ReaderApp::ShowStoreTrouble() {
  if (storeTrouble_.empty()) return;
  const std::u16string message = std::move(storeTrouble_);
  storeTrouble_.clear();
  ReportError(message);
}

void ReaderApp::OnFrameClosed() {
  if (finished_) return;
  ShowStoreTrouble();  // what failed while closing is still said
  finished_ = true;
  queue_.Clear();
  if (ownsLoop_) QCoreApplication::exit(exitCode_);
}

std::u16string ReaderApp::ChooseFile(QWidget* owner, const std::u16string& startFolder, std::u16string* folder) {
  if (chooser_) return chooser_(owner, startFolder, folder);
  *folder = startFolder;
  return RunOpenFileDialog(owner, folder, ReaderBookOptions().zipNameCodePage);
}

std::u16string ReaderApp::ChooseFirstBook(QWidget* owner, std::u16string* folder) {
  if (chooser_) return chooser_(owner, FirstBookFolder(), folder);
  return RunFirstBookDialog(owner, guidePath_, folder, ReaderBookOptions().zipNameCodePage);
}

// For timing the start of the whole process: with KORVO_PAINTED_FD naming an open descriptor,
// one byte is written to it once the first page of the book is on the screen.
void ReaderApp::ReportFirstPage(CTVFrame* frame) {
  const char* value = std::getenv("KORVO_PAINTED_FD");
  if (!value || !*value || !frame) return;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  if (*end != 0 || fd < 0 || fd > INT_MAX) return;
  ReaderWidget* widget = frame->Widget();
  widget->SetPaintObserver([frame, widget, fd, reported = false]() mutable {
    if (reported || !frame->ViewReady() || widget->UpdateRect().right) return;
    reported = true;
    (void)!write(static_cast<int>(fd), "p", 1);
    close(static_cast<int>(fd));
  });
}

int ReaderApp::Main(int argc, char** argv, const Options& options) {
  // Left alive to the end: the process-wide font cache gives its fonts back after main returns.
  static int qtArgc = argc;
  auto* application = new QApplication(qtArgc, argv);
  application->setApplicationName(QStringLiteral("korvo-reader"));
  application->setQuitOnLastWindowClosed(false);  // the frame's close ends the loop itself
  ReaderApp app;
  app.ownsLoop_ = true;
  if (app.Start(options) != StartResult::Running) return app.ExitCode();
  ReportFirstPage(app.Frame());
  return app.Finished() ? app.ExitCode() : QApplication::exec();
}

}  // namespace korvo
