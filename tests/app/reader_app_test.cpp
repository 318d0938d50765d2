// The reader as a user meets it: the real application object, frame and view, on the
// offscreen platform with a temporary settings store.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QEventLoop>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <sqlite3.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ctv_frame.h"
#include "app/device_profile.h"
#include "app/message_box.h"
#include "app/reader_app.h"
#include "app/reader_widget.h"
#include "app/single_instance.h"
#include "app/virtual_key.h"
#include "controls/x_list_box.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/open_file_dialog.h"
#include "dictionary/dictionary_compiler.h"
#include "gtest/gtest.h"
#include "platform/parameters.h"
#include "platform/path_bytes.h"
#include "platform/power_status.h"
#include "platform/registry.h"
#include "platform/report_error.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "support/zip_writer.h"
#include "platform/window.h"
#include "support/modal_dialog.h"
#include "support/store_faults.h"
#include "support/temp_dir.h"
#include "view/command_ids.h"
#include "view/color_themes.h"
#include "view/display_settings.h"
#include "view/key_map.h"
#include "view/reader_view.h"

namespace korvo {
namespace {

using testing::TempDir;
using testing::TempRegistry;

// Widgets need a QApplication, made before any test can make the lesser QGuiApplication.
class WidgetEnvironment : public ::testing::Environment {
 public:
  // Leaves an application that already exists alone, and the 0 given to setenv lets a platform
  // chosen in the environment win. argc and argv are static because QApplication refers to them
  // for as long as it lives.
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "korvo_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // never destroyed, as the fonts in the process-wide cache outlive main
  }
};
::testing::Environment* const widgetEnvironment = ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

// The path of the reader's binary, expected in the folder of the test binary. readlink writes no
// terminating null, so its count gives the length. If it fails, `self` is empty, rfind gives npos,
// npos + 1 wraps to 0, and the bare name is returned.
std::string ProgramFile() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string self = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  return self.substr(0, self.rfind('/') + 1) + "korvo-reader";
}

// A plain text of many numbered paragraphs: several pages at any window size.
std::string LongText(int paragraphs) {
  std::string text;
  // Each turn adds one line break, so the number in the text is also the paragraph's index. Tests
  // rely on that count: half of 400 paragraphs is paragraph 200.
  for (int i = 0; i < paragraphs; ++i) {
    text += "Paragraph " + std::to_string(i) + " of a book that goes on and on, page after page, so there is ";
    text += "always another page to turn to.\n";
  }
  return text;
}

// The files in a folder whose names end with `suffix`.
int CountFiles(const std::string& folder, const std::string& suffix) {
  int count = 0;
  // A folder that can't be opened counts as one without matching files, so the result is 0.
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The name must be longer than the suffix: a file called just ".lock" is not counted, and
      // the subtraction after it can't wrap below zero.
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        ++count;
      }
    }
    closedir(dir);
  }
  return count;
}

// The file's content read in binary mode, for comparing it before and after a run. A file that
// can't be opened gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One message box as the fixture's handler received it, kept so that a test can check its words,
// caption and style flags, and how many there were.
struct Shown {
  std::u16string text;
  std::u16string caption;
  uint32_t style;
};

// Each test gets its own folder, settings store and runtime folder, and message boxes are recorded
// instead of shown. Start may be called several times in a test; the store stays the same, which
// is how the tests see what survives a restart.
class ReaderAppTest : public ::testing::Test {
 protected:
  // The runtime folder has to be set before the first Start, because the reader puts its lock and
  // socket there. With a private one, a reader already running for the user neither receives the
  // test's books nor blocks them.
  void SetUp() override {
    runtime_ = dir_.Path() + "/runtime";
    mkdir(runtime_.c_str(), 0700);
    if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) previousRuntime_ = previous;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // Answers at once with kIdOk, so no box waits for a user. The handler holds `this`, which is
    // why TearDown must put the previous one back.
    previousHandler_ = SetMessageBoxHandler([this](const std::u16string& text, const std::u16string& caption,
                                                   uint32_t style) {
      shown_.push_back({text, caption, style});
      return kIdOk;
    });
    bookA_ = dir_.WriteFile("a.txt", LongText(400));
    bookB_ = dir_.WriteFile("b.txt", LongText(50));
  }
  // The application goes first, while the handler and the runtime folder are still in place, so
  // whatever it reports or removes at its end meets the same surroundings. A variable that was
  // empty before the test ends up unset.
  void TearDown() override {
    app_.reset();
    SetMessageBoxHandler(std::move(previousHandler_));
    if (previousRuntime_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", previousRuntime_.c_str(), 1);
    }
  }

  // Ends the application of an earlier call and starts another on the same store. The reset comes
  // first because assigning the result of make_unique would build the second one while the first
  // still lived. The returned pointer belongs to app_ and dies with the next Start.
  ReaderApp* Start(std::vector<std::string> arguments) {
    app_.reset();
    app_ = std::make_unique<ReaderApp>();
    // Stands in for the open-file dialog: it notes where the dialog would have started and hands
    // out the next entry of choices_. With none left it returns an empty string, which means
    // Cancel.
    app_->SetFileChooser([this](QWidget*, const std::u16string& start, std::u16string* folder) {
      chooserStarts_.push_back(start);
      std::u16string chosen = choices_.empty() ? std::u16string() : choices_.front();
      if (!choices_.empty()) choices_.erase(choices_.begin());
      // The folder is what precedes the last slash, so /t/b.txt gives /t. After a Cancel it is
      // left untouched.
      if (!chosen.empty()) *folder = chosen.substr(0, chosen.rfind(u'/'));
      return chosen;
    });
    ReaderApp::Options options;
    options.registryPath = registry_.Path();
    options.arguments = std::move(arguments);
    options.programPath = ProgramFile();
    // Running is also the result where the program gives up soon afterwards, for want of a book or
    // a dictionary; those tests then wait for Finished().
    EXPECT_EQ(app_->Start(options), ReaderApp::StartResult::Running);
    return app_.get();
  }

  // Runs the event loop, letting it go idle between checks, until the condition holds.
  static bool RunUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    // The condition is tested before the loop starts, on a 2 ms tick, and once more for the
    // result, so the return value tells whether it holds and not whether time ran out. A condition
    // that is always false makes this a plain wait: 50 ms with the loop running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (done() || std::chrono::steady_clock::now() > deadline) loop.quit();
    });
    poll.start();
    if (!done()) loop.exec();
    return done();
  }

  // True once the frame exists, its view is ready, the title matches exactly and the page has been
  // painted. The null test must stay in front, as the later terms use the frame.
  bool StartedWith(const std::string& name) {
    return RunUntil([&] {
      CTVFrame* frame = app_->Frame();
      return frame && frame->ViewReady() && frame->windowTitle() == QString::fromStdString("KR: " + name) &&
             frame->Widget()->PaintCount() > 0;
    });
  }

  // sendEvent delivers the key straight to the widget and returns after it was handled, so neither
  // focus nor a turn of the event loop is involved. Commands the key has queued still wait for the
  // loop.
  void Press(int key, int count = 1) {
    for (int i = 0; i < count; ++i) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(app_->Frame()->Widget(), &press);
    }
  }

  // Typed characters, each a key press with its text, as the keyboard sends them.
  void Type(const std::u16string& text) {
    for (char16_t c : text) {
      // For letters and digits Qt's key number is the upper-case character: x becomes 0x58,
      // Qt::Key_X. Tab needs its own case, because Qt::Key_Tab is not the character 9.
      const int key = c == u'\t' ? int(Qt::Key_Tab) : c == u'%' ? int(Qt::Key_Percent) : QChar(c).toUpper().unicode();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
      QCoreApplication::sendEvent(app_->Frame()->Widget(), &press);
    }
  }

  // The page as the screen holds it: what the window last showed, not painted afresh as
  // QWidget::grab would.
  QImage OnScreen() const {
    // grabWindow counts from the window's corner and the page lies below the command bar, so the
    // widget's origin is mapped into the window first.
    ReaderWidget* widget = app_->Frame()->Widget();
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
  }
  // Turns a pixel into the ColorRef form, so it can be compared with entries of the view's color
  // table.
  static ColorRef At(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return Rgb(uint32_t(qRed(c)), uint32_t(qGreen(c)), uint32_t(qBlue(c)));
  }
  // Counts the pixels in the rectangle that differ from the background, right and bottom edges
  // excluded. Smoothed edges of letters count in full, so compare two counts and don't expect an
  // exact one. The rectangle must lie inside the image.
  static int Ink(const QImage& image, const Rect& r, ColorRef background) {
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) ink += At(image, x, y) != background;
    return ink;
  }

  TextPosition Position() const { return app_->Frame()->View()->ReadingPosition(); }

  // Leaves by the same queued command a user's "Exit" gives. It takes effect in the event loop, so
  // this waits for it; app_ itself stays until the next Start or TearDown.
  bool Exit() {
    app_->QueueCommand(command::kExit);
    return RunUntil([&] { return app_->Finished(); });
  }

  TempDir dir_;
  TempRegistry registry_;
  std::string runtime_;
  // Empty when the variable was not set before the test.
  std::string previousRuntime_;
  std::string bookA_;
  std::string bookB_;
  std::unique_ptr<ReaderApp> app_;
  std::vector<Shown> shown_;
  // Paths the file chooser will hand out, first one first. An empty list acts as Cancel.
  std::vector<std::u16string> choices_;
  // One entry for each time the chooser was asked. Start does not clear it, so counts run on over
  // restarts within a test.
  std::vector<std::u16string> chooserStarts_;
  MessageBoxHandler previousHandler_;
};

TEST_F(ReaderAppTest, KeysQueueCommandsThatTurnPagesOnePerIdleTurn) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  ReaderWidget* widget = app_->Frame()->Widget();
  const TextPosition first = Position();
  const uint64_t paints = widget->PaintCount();

  // The key only queues "Page forward"; the page moves when the loop has gone idle.
  Press(Qt::Key_PageDown);
  // Press has returned and the loop has not run since, so the command is in the queue while the
  // position is still the old one.
  EXPECT_EQ(app_->LastQueuedCommand(), 113u);
  EXPECT_EQ(Position(), first);
  ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty() && Position() != first; }));
  const TextPosition second = Position();
  EXPECT_GT(second, first);
  ASSERT_TRUE(RunUntil([&] { return widget->PaintCount() > paints; })) << "the turned page was not painted";

  // A burst runs afterwards, in order: two pages on and one back end one page on.
  Press(Qt::Key_PageDown);
  const TextPosition third = [&] {
    RunUntil([&] { return app_->Queue().Empty() && Position() != second; });
    return Position();
  }();
  Press(Qt::Key_Down, 2);
  Press(Qt::Key_PageUp);
  // Three separate presses make three entries. Run in order, they go two pages on and one back,
  // which ends beyond `third`.
  EXPECT_EQ(app_->Queue().Size(), 3u);
  ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty(); }));
  // Gives the loop another 50 ms after the queue is empty, so the position is read when things
  // have come to rest.
  RunUntil([] { return false; }, 50);
  EXPECT_GT(third, second);
  EXPECT_GT(Position(), third);

  // Held down, a key leaves one copy of its command waiting in the queue, Space's too.
  auto hold = [&](int key, const QString& text) {
    // The last argument marks the event as an automatic repeat, which is what sets it apart from
    // the events Press sends.
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, text, true);
    QCoreApplication::sendEvent(widget, &repeat);
  };
  Press(Qt::Key_PageDown);
  for (int i = 0; i < 5; ++i) hold(Qt::Key_PageDown, QString());
  hold(Qt::Key_Space, QStringLiteral(" "));
  // One press and six repeats are seven key events but one entry. Space counts against the same
  // entry because it queues the same command as Page Down.
  EXPECT_EQ(app_->Queue().Size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty(); }));
  hold(Qt::Key_PageDown, QString());
  EXPECT_EQ(app_->Queue().Size(), 1u) << "once the copy has run, the key counts again";
  ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty(); }));

  // Home is "Start of file".
  Press(Qt::Key_Home);
  ASSERT_TRUE(RunUntil([&] { return Position() == first; }));
  EXPECT_TRUE(shown_.empty());
}

// The typed-input box, the status bar's fields and a line redrawn by autoscroll are drawn
// outside a paint; the window shows them at once, not at some later repaint.
TEST_F(ReaderAppTest, WhatTheViewDrawsOutsideAPaintIsOnTheScreenAtOnce) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  // Lets paints still due from the start finish, so that they can't be what puts the later
  // drawings on the screen.
  RunUntil([] { return false; }, 50);
  ReaderView* view = app_->Frame()->View();
  const ColorRef inputBack = view->Colors()[ColorTable::kUserInputBackground];
  const Rect box = view->InputRect();
  const TextPosition first = Position();

  // A character that makes no command stays in the line, so "50%" after it is text too:
  // the box shows why nothing moves.
  Type(u"x");
  // No turn of the event loop lies between the typing and this picture, so a box that waited for a
  // paint event would be missing from it.
  const QImage typed = OnScreen();
  EXPECT_EQ(At(typed, box.left + 1, box.top + 1), inputBack);
  // The corner opposite the first, one pixel in from the edge: right and bottom are exclusive, so
  // the last pixel is at right - 1.
  EXPECT_EQ(At(typed, box.right - 2, box.bottom - 2), inputBack);
  const int ink = Ink(typed, box, inputBack);
  EXPECT_GT(ink, 0);
  Type(u"50%");
  EXPECT_EQ(view->InputText(), u"x50%");
  // More typed characters must leave more pixels unlike the background, which shows that the box
  // was drawn again with the longer text.
  EXPECT_GT(Ink(OnScreen(), box, inputBack), ink);
  RunUntil([] { return false; }, 30);
  EXPECT_EQ(Position(), first);
  // Tab empties the line; then the jump goes through.
  Type(u"\t50%");
  // Half of the 400 paragraphs of a.txt. The position is read without running the loop, so the
  // jump happens while the percent sign is being handled.
  EXPECT_EQ(Position().paragraph, 200);
  RunUntil([] { return false; }, 50);

  // A status bar field switched on is there at once.
  ReaderWidget* widget = app_->Frame()->Widget();
  // The strip of StatusHeight pixels along the widget's bottom edge. Comparing just this part
  // keeps changes on the page out of the result.
  const QRect bar(0, widget->height() - view->StatusHeight(), widget->width(), view->StatusHeight());
  const QImage plain = OnScreen().copy(bar);
  app_->Frame()->OnCommand(command::kProgressTime);
  EXPECT_NE(OnScreen().copy(bar), plain);

  // So is a line redrawn with the autoscroll underline.
  const ColumnView lines = view->Formatter()->ColumnLines(0);
  ASSERT_GT(lines.Count(), 3);
  const int32_t bottom = lines.Line(0).height + lines.Line(1).height + lines.Line(2).height;
  const ColorRef underline = Rgb(255, 0, 0);
  view->RepaintLine(0, 2, underline);
  EXPECT_EQ(At(OnScreen(), widget->width() / 2, bottom - 1), underline);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ReaderAppTest, PositionSurvivesRestartAndRecentFilesListWhatWasRead) {
  Start({});
  // The store is new and choices_ is empty, so there is no recent book and the chooser acts as
  // cancelled. The program then ends by itself with one message and exit code 1.
  ASSERT_TRUE(RunUntil([&] { return app_->Finished(); })) << "nothing to open and the dialog cancelled";
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, u"No file name provided on the command line, and no recent files found.");
  EXPECT_EQ(shown_[0].caption, u"Error");
  EXPECT_EQ(shown_[0].style, kMbOk | kMbIconError);
  EXPECT_EQ(app_->ExitCode(), 1);
  shown_.clear();

  Start({bookB_});
  ASSERT_TRUE(StartedWith("b.txt"));
  QMenu* recent = app_->Frame()->RecentFilesMenu();
  EXPECT_EQ(app_->Frame()->size(), QSize(480, 640));  // the default frame
  // A size unlike the default, so that the next start can only have it from the store.
  app_->Frame()->resize(600, 500);
  ASSERT_TRUE(Exit());

  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  EXPECT_EQ(app_->Frame()->size(), QSize(600, 500));  // the frame keeps its last size
  Press(Qt::Key_PageDown, 3);
  ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty() && Position().paragraph > 0; }));
  RunUntil([] { return false; }, 30);
  const TextPosition reached = Position();
  // A signal ends the reader as "Exit" does.
  raise(SIGTERM);
  // The signal goes to the test's own process: without a handler installed by the reader it would
  // end the whole test run.
  ASSERT_TRUE(RunUntil([&] { return app_->Finished(); }));

  // Started without a book: the one read last, where it was left.
  Start({});
  ASSERT_TRUE(StartedWith("a.txt"));
  // Start without arguments takes the book from the recent files and its place from the store, so
  // this checks that the end by signal saved both.
  EXPECT_EQ(Position(), reached);

  recent = app_->Frame()->RecentFilesMenu();
  // Emits the menu's signal without opening it. The items are filled in at that moment, so reading
  // them before would give an older state.
  QMetaObject::invokeMethod(recent, "aboutToShow");
  std::vector<std::string> items;
  for (QAction* action : recent->actions()) {
    items.push_back(action->text().toStdString());
    EXPECT_TRUE(action->isEnabled());
  }
  EXPECT_EQ(items, (std::vector<std::string>{"a.txt", "b.txt"}));
  // An action carries its command id as data: the first recent file's id plus its place in the
  // list, so the second item has 1 added.
  EXPECT_EQ(recent->actions()[1]->data().toUInt(), command::kFirstRecentFile + 1);
  recent->actions()[1]->trigger();
  EXPECT_EQ(app_->Frame()->windowTitle().toStdString(), "KR: b.txt");
  EXPECT_TRUE(shown_.empty());
}

// Needs the reader's real binary, since the second start must be another process. It shares the
// runtime folder and the store with the first, and that is how it finds the socket.
TEST_F(ReaderAppTest, SecondStartHandsItsPathToTheFirstAndJunkOnTheSocketIsIgnored) {
  if (access(ProgramFile().c_str(), X_OK) != 0) GTEST_SKIP() << "the reader's binary is not built";
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  const std::string socketPath = app_->InstanceGuard()->SocketPath();
  struct stat st;
  ASSERT_EQ(stat(socketPath.c_str(), &st), 0);
  // The mask 077 covers the permission bits of the group and of others, which must be clear.
  EXPECT_EQ(st.st_mode & 077, 0u) << "other users could hand over a path";

  // Messages that are no hand-over: a text that is no path, an odd length, a length past any path.
  const QByteArray junk[] = {
      QByteArray("\x0a\0\0\0h\0e\0l\0l\0o\0", 14),
      QByteArray("\x03\0\0\0abc", 7),
      QByteArray("\xff\xff\xff\x7f", 4),
  };
  // A message is a length in bytes, low byte first, and then UTF-16 text. The first has 10 and the
  // five letters of hello; the second 3, which is no whole number of units; the third 2147483647
  // with nothing after it. A connection of its own for each shows that the reader still accepts
  // the next.
  for (const QByteArray& message : junk) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(message);
    socket.flush();
    RunUntil([&] { return socket.state() != QLocalSocket::ConnectedState; }, 500);
  }
  RunUntil([] { return false; }, 50);
  EXPECT_FALSE(app_->Finished());
  EXPECT_EQ(app_->Frame()->windowTitle().toStdString(), "KR: a.txt");

  // The real program started again, with a relative path: it hands it over and ends.
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(env);
  // The first reader has another working directory, so b.txt is found only if the second start
  // makes the path absolute before handing it over.
  second.setWorkingDirectory(QString::fromStdString(dir_.Path()));
  second.start(QString::fromStdString(ProgramFile()), {"--registry", QString::fromStdString(registry_.Path()), "b.txt"});
  // Waits by running the event loop. A blocking wait on the process would also stop the first
  // reader, which has to accept the connection in this same thread.
  ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  ASSERT_TRUE(RunUntil([&] { return app_->Frame()->windowTitle() == "KR: b.txt"; }));
  EXPECT_EQ(app_->Frame()->View()->CurrentBook()->Path(), FromUtf8(bookB_));
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ReaderAppTest, ASecondStartWithDashDStartsTheLookUpInTheRunningWindow) {
  const std::string dictionary = dir_.Path() + "/words.dic";
  // The number before the question mark is the place of the chosen entry in the dictionaries menu.
  // Places 0 to 2 are the built-in entries, so 3 is the first path of the user's list.
  ASSERT_TRUE(Settings::SetString(param::kSection, param::kDictionary, u"3?" + FromUtf8(dictionary)));
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  ReaderView* view = app_->Frame()->View();
  // A place away from the start of the book, so that staying here and coming back here can both be
  // told from a jump to the beginning.
  view->GoTo(TextPosition(40, 0));
  // What a second start sends for "-d": its length and the UTF-16 text.
  auto secondStart = [&] {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(app_->InstanceGuard()->SocketPath()));
    ASSERT_TRUE(socket.waitForConnected(1000));
    // The size 8 is given because the data holds zero bytes, at which a plain C string would end:
    // four bytes of length, then two units of two bytes.
    socket.write(QByteArray("\x04\0\0\0-\0d\0", 8));
    socket.flush();
    RunUntil([&] { return socket.state() != QLocalSocket::ConnectedState; }, 1000);
  };
  auto backEnabled = [&] {
    bool enabled = false, checked = false;
    app_->Frame()->OnCommandUpdate(command::kBack, &enabled, &checked);
    return enabled;
  };

  // The dictionary is not there yet: it says so, and the page and its history stay.
  secondStart();
  ASSERT_TRUE(RunUntil([&] { return !shown_.empty(); }));
  EXPECT_EQ(ToUtf8(shown_[0].text), dictionary + ": File not found");
  EXPECT_EQ(view->Formatter()->Top(), TextPosition(40, 0));
  EXPECT_FALSE(backEnabled());
  EXPECT_FALSE(app_->Finished()) << "the running window goes on";
  shown_.clear();

  DictionaryEntries source(std::vector<std::pair<std::string, std::string>>{{"word", "A word."}});
  std::string error;
  // The file appears while the reader is running. The failed attempt before must leave nothing
  // behind that keeps this one from opening it.
  ASSERT_TRUE(CompileDictionary({&source}, dictionary, CompileOptions(), nullptr, nullptr, &error)) << error;
  secondStart();
  // Part -1 in a position marks the dictionary's text, as opposed to the book's, so this waits
  // until the page shows the dictionary.
  ASSERT_TRUE(RunUntil([&] { return view->Formatter()->Top().part == -1; }))
      << "the dictionary's first line; the page is at " << view->Formatter()->Top().paragraph;
  EXPECT_EQ(view->Formatter()->Top(), TextPosition(0, 0, -1));
  EXPECT_EQ(app_->Frame()->windowTitle().toStdString(), "KR: a.txt") << "the title stays";
  EXPECT_EQ(view->CurrentBook()->Path(), FromUtf8(bookA_)) << "and so does the book";
  EXPECT_TRUE(shown_.empty());

  ASSERT_TRUE(backEnabled());
  app_->Frame()->OnCommand(command::kBack);
  EXPECT_EQ(view->Formatter()->Top(), TextPosition(40, 0)) << "Back leads to the page that was shown";
  // One step was recorded for the look-up and Back has used it. A second step here would mean that
  // the failed attempt had been recorded too.
  EXPECT_FALSE(backEnabled()) << "one step back, to the book";
}

// The archive is never created: its name is enough to send the start to the dialog, whatever the
// case of the extension, and no message about a missing file may appear.
TEST_F(ReaderAppTest, StartUpOpensArchivesInTheDialogAndDictionaryModeOnTheEmptyBook) {
  const std::string archive = dir_.Path() + "/books.ZIP";
  choices_ = {FromUtf8(bookB_)};
  Start({archive});
  ASSERT_TRUE(StartedWith("b.txt"));
  ASSERT_EQ(chooserStarts_.size(), 1u);
  EXPECT_EQ(chooserStarts_[0], FromUtf8(archive));
  ASSERT_TRUE(Exit());

  Start({"-d"});
  ASSERT_TRUE(StartedWith("Dictionary"));
  // Without a book the view holds an empty one with the path "NUL", which AbsolutePath leaves as
  // it is.
  EXPECT_EQ(app_->Frame()->View()->CurrentBook()->Path(), u"NUL");
  EXPECT_TRUE(shown_.empty());
  ASSERT_TRUE(Exit());

  DictionaryEntries source(std::vector<std::pair<std::string, std::string>>{{"word", "A word."}});
  std::string error;
  const std::string dictionary = dir_.Path() + "/words.dic";
  ASSERT_TRUE(CompileDictionary({&source}, dictionary, CompileOptions(), nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(Settings::SetString(param::kSection, param::kDictionary, u"3?" + FromUtf8(dictionary)));
  // The same start with a dictionary chosen in the store: the title is unchanged, but the page
  // begins in the dictionary.
  Start({"-d"});
  ASSERT_TRUE(StartedWith("Dictionary"));
  EXPECT_EQ(app_->Frame()->View()->Formatter()->Top(), TextPosition(0, 0, -1)) << "the dictionary's first line";
}

TEST_F(ReaderAppTest, DictionaryModeWithADictionaryThatDoesNotOpenEndsTheProgramWithItsReason) {
  const std::string missing = dir_.Path() + "/missing.dic";
  const struct Case {
    std::string path;
    std::string said;
  } cases[] = {
      {missing, missing + ": File not found"},
      {bookA_, bookA_ + ": Invalid dictionary file"},
  };
  // The second path is an ordinary text file, so the two rows separate a file that is absent from
  // one that is there but has the wrong content.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    shown_.clear();
    ASSERT_TRUE(Settings::SetString(param::kSection, param::kDictionary, u"3?" + FromUtf8(c.path)));
    Start({"-d"});
    ASSERT_TRUE(RunUntil([&] { return app_->Finished(); }));
    EXPECT_EQ(app_->ExitCode(), 1);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(ToUtf8(shown_[0].text), c.said);
    EXPECT_EQ(shown_[0].caption, u"Error");
    EXPECT_EQ(shown_[0].style, kMbOk | kMbIconError);
  }
}

TEST_F(ReaderAppTest, ABookOf4GiBOrMoreIsRefusedWithItsReason) {
  // Sparse, so nothing near its size is written.
  const std::string huge = dir_.WriteFile("huge.txt", "The start of a very long text\n");
  // Extends the file to 5 × 2^30 = 5368709120 bytes, above the limit of 4294967296. The shift is
  // done in 64 bits, as it would overflow an int.
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(uint64_t{5} << 30)), 0);
  choices_ = {FromUtf8(bookB_)};
  Start({huge});
  // The refusal does not end the program: the chooser is asked next and gives b.txt.
  ASSERT_TRUE(StartedWith("b.txt"));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, u"Can't open file '" + FromUtf8(huge) + u"': larger than 4 GiB");
  EXPECT_EQ(shown_[0].caption, u"Error");
}

// A book whose name is not UTF-8, as the open-file dialog hands it on, and a link to nothing.
TEST_F(ReaderAppTest, ABookWhoseNameIsNotUtf8OpensAndIsRememberedByItsOwnBytes) {
  // The byte 0xE9 followed by a dot is not valid UTF-8, so converting this name to text and back
  // would lose it.
  const std::string latin = dir_.WriteFile("caf\xe9.txt", LongText(300));
  const std::string dangling = dir_.Path() + "/dangling.txt";
  ASSERT_EQ(symlink((dir_.Path() + "/nowhere.txt").c_str(), dangling.c_str()), 0);
  // The chooser is asked twice: its first answer can't be opened and gives the message, its second
  // is the book.
  choices_ = {PathFromBytes(dangling), PathFromBytes(latin)};
  Start({});
  ASSERT_TRUE(RunUntil([&] { return app_->Frame()->ViewReady(); }));
  ASSERT_EQ(shown_.size(), 1u) << "the link to nothing gives the usual message, then the dialog again";
  EXPECT_EQ(shown_[0].text, u"Can't open file '" + FromUtf8(dangling) + u"'");
  EXPECT_EQ(app_->Frame()->windowTitle(), QStringLiteral("KR: caf\uFFFD.txt"));
  // The title shows a replacement character for the byte, while the path must still give the exact
  // bytes, or the file could not be opened again.
  EXPECT_EQ(PathBytes(app_->Frame()->View()->CurrentBook()->Path()), latin);
  app_->Frame()->View()->GoTo(TextPosition(120, 0));
  ASSERT_TRUE(Exit());

  // Started again without a book: the one read last, from the settings store, at its place.
  Start({});
  ASSERT_TRUE(RunUntil([&] { return app_->Frame()->ViewReady(); }));
  EXPECT_EQ(chooserStarts_.size(), 2u) << "no dialog this time";
  EXPECT_EQ(PathBytes(app_->Frame()->View()->CurrentBook()->Path()), latin);
  EXPECT_EQ(Position(), TextPosition(120, 0));
  QMenu* recent = app_->Frame()->RecentFilesMenu();
  QMetaObject::invokeMethod(recent, "aboutToShow");
  ASSERT_FALSE(recent->actions().empty());
  EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("caf\uFFFD.txt"));
  // Opens the file from what the recent list has stored. A path damaged on the way would add a
  // second message.
  recent->actions()[0]->trigger();
  EXPECT_EQ(shown_.size(), 1u) << "it opens from the recent files too";
  ASSERT_TRUE(Exit());

  // Named on the command line, it opens by its bytes as well; with a code page for names, the
  // title reads the name in it, as the open-file dialog does.
  Start({bookB_});
  // Another book comes in between, so that the next start can have the file only from its argument
  // and not as the book read last.
  ASSERT_TRUE(StartedWith("b.txt"));
  ASSERT_TRUE(Exit());
  // In windows-1252 the byte 0xE9 is é. The setting changes how the name is shown; the path used
  // for opening keeps its bytes, as checked below.
  ASSERT_TRUE(Settings::SetString(param::kSection, param::kZipEncoding, u"windows-1252"));
  Start({latin});
  ASSERT_TRUE(StartedWith("caf\u00e9.txt"));
  EXPECT_EQ(PathBytes(app_->Frame()->View()->CurrentBook()->Path()), latin);
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(ReaderAppTest, BadInputGivesTheMessagesAndARunningReader) {
  // A missing book, quoted: tried without the quotes, reported, then the dialog picks one.
  const std::string missing = dir_.Path() + "/missing.txt";
  choices_ = {FromUtf8(bookB_)};
  // The quotes are part of the argument. The message names the path without them, which shows that
  // the unquoted form was the last one tried.
  Start({"\"" + missing + "\""});
  ASSERT_TRUE(StartedWith("b.txt"));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, u"Can't open file '" + FromUtf8(missing) + u"'");
  EXPECT_EQ(shown_[0].caption, u"Error");
  EXPECT_EQ(shown_[0].style, kMbOk | kMbIconError);
  // With no folder used before the dialog starts where books are kept, and its folder is kept.
  ASSERT_EQ(chooserStarts_.size(), 1u);
  EXPECT_EQ(chooserStarts_[0], FirstBookFolder());
  // The chooser set the folder when it returned b.txt, and the reader stored it as the start for
  // the next dialog.
  EXPECT_EQ(Settings::GetString(param::kSection, param::kOpenPath), FromUtf8(dir_.Path()));
  ASSERT_TRUE(Exit());
  shown_.clear();

  // Nonsense in the store: the defaults stand in for it.
  Settings::SetInt(param::kSection, param::kColumns, 7);
  Settings::SetInt(param::kSection, param::kFontSize, -12);
  Settings::SetString(u"Keys", u"List", u"37,abc,300,0");
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  // The stored 7 is not used and one column stands in for it. The page key pressed below must work
  // too, although the stored key list is unreadable.
  EXPECT_EQ(app_->Frame()->View()->Display().columns, 1);
  const TextPosition first = Position();
  Press(Qt::Key_PageDown);
  ASSERT_TRUE(RunUntil([&] { return Position() != first; }));

  // A recent file that has gone away is reported and the book on screen stays.
  ASSERT_EQ(unlink(bookB_.c_str()), 0);
  QMenu* recent = app_->Frame()->RecentFilesMenu();
  QMetaObject::invokeMethod(recent, "aboutToShow");
  // The book opened last comes first, so a.txt is item 0 and the deleted b.txt is item 1.
  ASSERT_EQ(recent->actions().size(), 2);
  recent->actions()[1]->trigger();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, u"Can't open file '" + FromUtf8(bookB_) + u"'");
  EXPECT_EQ(app_->Frame()->windowTitle().toStdString(), "KR: a.txt");
  EXPECT_FALSE(app_->Finished());

  // What the document readers report reaches the same box.
  ReportError(u"Bad FictionBook file");
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].caption, u"Error");
  EXPECT_EQ(shown_[1].style, kMbOk | kMbIconError);
}

TEST_F(ReaderAppTest, AStartWithAnotherStoreRunsOnItsOwn) {
  if (access(ProgramFile().c_str(), X_OK) != 0) GTEST_SKIP() << "the reader's binary is not built";
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // A store named in the environment of the test run must not reach the child, whose store is to
  // come from its --registry option.
  env.remove("KORVO_REGISTRY");

  // Another store: its own lock and socket, its own window, nothing handed to this one.
  QProcess other;
  other.setProcessEnvironment(env);
  other.setWorkingDirectory(QString::fromStdString(dir_.Path()));
  other.start(QString::fromStdString(ProgramFile()), {"--registry", "other.sqlite3", "b.txt"});
  // Ends on the second socket or as soon as the child stops, so a child that fails to start is
  // reported without waiting the full ten seconds.
  ASSERT_TRUE(RunUntil([&] { return CountFiles(runtime_, ".socket") == 2 || other.state() == QProcess::NotRunning; },
                       10000));
  EXPECT_EQ(other.state(), QProcess::Running) << other.readAllStandardError().toStdString();
  EXPECT_EQ(CountFiles(runtime_, ".lock"), 2);
  // QProcess sends SIGTERM here, and the exit code 0 below shows that it led to an orderly end.
  other.terminate();  // ends it as "Exit" does
  ASSERT_TRUE(RunUntil([&] { return other.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_EQ(app_->Frame()->windowTitle().toStdString(), "KR: a.txt");

  // The same store by another spelling is the same store: the book is handed over.
  const std::string parent = dir_.Path().substr(0, dir_.Path().rfind('/'));
  // The relative spelling built next works only if the store and the test's folder lie side by
  // side, so that is checked first.
  ASSERT_EQ(registry_.Path().compare(0, parent.size() + 1, parent + "/"), 0) << "both under one temporary folder";
  // With the parent /tmp, a store at /tmp/r/s becomes ../r/s, which is right as seen from the
  // child's working directory.
  const std::string relative = "../" + registry_.Path().substr(parent.size() + 1);
  env.insert("KORVO_REGISTRY", QString::fromStdString(relative));
  QProcess same;
  same.setProcessEnvironment(env);
  same.setWorkingDirectory(QString::fromStdString(dir_.Path()));
  same.start(QString::fromStdString(ProgramFile()), {"b.txt"});
  ASSERT_TRUE(RunUntil([&] { return same.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(same.exitCode(), 0) << same.readAllStandardError().toStdString();
  ASSERT_TRUE(RunUntil([&] { return app_->Frame()->windowTitle() == "KR: b.txt"; }));
  EXPECT_TRUE(shown_.empty());
}

// Covers a file that is no database at all and a sound SQLite database that belongs to something
// else. Both must be turned down with their own reason and without a byte changed.
TEST_F(ReaderAppTest, AStoreThatIsNoStoreStopsTheWindowAndStaysAsItWas) {
  const std::string notes = dir_.WriteFile("notes.txt", "these are someone's notes, not a database\n");
  const std::string database = dir_.Path() + "/other.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(body TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  struct {
    std::string path;
    std::u16string reason;
  } cases[] = {{notes, u"file is not a database"}, {database, u"not a settings store"}};
  for (const auto& c : cases) {
    const std::string before = Bytes(c.path);
    shown_.clear();
    // Made here and not through the fixture's Start, which expects the result Running.
    ReaderApp app;
    ReaderApp::Options options;
    options.registryPath = c.path;
    options.arguments = {bookA_};
    options.programPath = ProgramFile();
    EXPECT_EQ(app.Start(options), ReaderApp::StartResult::Failed) << c.path;
    EXPECT_TRUE(app.Finished());
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_EQ(app.Frame(), nullptr);
    ASSERT_EQ(shown_.size(), 1u) << c.path;
    EXPECT_EQ(shown_[0].text, u"Can't open settings store '" + FromUtf8(c.path) + u"': " + c.reason);
    EXPECT_EQ(shown_[0].caption, u"Error");
    // Compared inside EXPECT_TRUE so that a failure prints the path and not the content of a
    // binary file.
    EXPECT_TRUE(Bytes(c.path) == before) << c.path << " changed";
    // SQLite's write-ahead log must not have been left beside the file either.
    EXPECT_NE(access((c.path + "-wal").c_str(), F_OK), 0) << c.path;
  }
}

TEST_F(ReaderAppTest, AFailedSaveIsReportedOnceAndTheReaderGoesOn) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  // Kept short, so that a write that meets the lock fails soon and does not hold up the test.
  TheRegistry().SetBusyTimeout(10);
  {
    // Holds the lock until the end of this block. Everything that must fail belongs inside it, and
    // the save that must succeed comes after it.
    testing::WriteLock other(registry_.Path());  // another process keeps the store to itself
    ASSERT_TRUE(other.Held());
    Press(Qt::Key_PageDown, 2);
    ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty() && Position().paragraph > 0; }));
    // Calls the handler directly and so does not wait for the timer that saves the position.
    app_->Frame()->View()->OnTimer(ReaderView::kSavePositionTimer);  // the position's save
    ASSERT_TRUE(RunUntil([&] { return !shown_.empty(); }));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text,
              u"Can't write to settings store '" + FromUtf8(registry_.Path()) + u"': database is locked");
    EXPECT_EQ(shown_[0].caption, u"Error");
    // A setting that fails too, and the position again: nothing more is said.
    app_->QueueCommand(command::kRotate);
    Press(Qt::Key_PageDown);
    ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty(); }));
    app_->Frame()->View()->OnTimer(ReaderView::kSavePositionTimer);
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_FALSE(app_->Finished());
  }
  // The store free again, the place reached is saved at the end.
  const TextPosition reached = Position();
  ASSERT_TRUE(Exit());
  EXPECT_EQ(shown_.size(), 1u);
  Start({});
  ASSERT_TRUE(StartedWith("a.txt"));
  EXPECT_EQ(Position(), reached);
  EXPECT_EQ(app_->Frame()->View()->Display().orientation, 0) << "the rotation was never stored";
}

TEST_F(ReaderAppTest, AStoreThatCannotBeWrittenIsReadAndSaysSoOnce) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  Press(Qt::Key_PageDown, 3);
  ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty() && Position().paragraph > 0; }));
  const TextPosition reached = Position();
  ASSERT_TRUE(Exit());
  app_.reset();
  // The application is gone and the store closed before the disk turns faulty, so that the next
  // start has to open the file under those conditions.
  TheRegistry().Close();

  {
    // A read-only file in a folder where the WAL side files cannot be made.
    testing::FaultyDisk disk;
    // The faults last as long as `disk` lives. The application and the store are closed again at
    // the end of the block, so nothing opened under them is used afterwards.
    disk.Set(testing::FaultyDisk::kReadOnlyFiles | testing::FaultyDisk::kNoNewFiles);
    Start({});
    ASSERT_TRUE(StartedWith("a.txt")) << "the book read last, from the store";
    EXPECT_EQ(Position(), reached);
    ASSERT_EQ(shown_.size(), 1u);
    // A result of 0 means that the message begins with these words; the reason in the parentheses
    // is left open.
    EXPECT_EQ(shown_[0].text.find(u"Settings store '" + FromUtf8(registry_.Path()) + u"' can only be read ("), 0u)
        << ToUtf8(shown_[0].text);
    EXPECT_NE(shown_[0].text.find(u"settings will not be saved"), std::u16string::npos);
    Press(Qt::Key_PageDown);
    ASSERT_TRUE(RunUntil([&] { return app_->Queue().Empty() && Position() != reached; }));
    ASSERT_TRUE(Exit());
    EXPECT_EQ(shown_.size(), 1u);
    app_.reset();
    TheRegistry().Close();
  }
  ASSERT_TRUE(TheRegistry().Open(registry_.Path()));
  Start({});
  ASSERT_TRUE(StartedWith("a.txt"));
  // The page turned under the faulty disk was kept in memory alone, so the place is still the one
  // saved before.
  EXPECT_EQ(Position(), reached) << "nothing was written";
}

TEST_F(ReaderAppTest, MenusHoldEveryItemAndLaterOnesAreDisabled) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  CTVFrame* frame = app_->Frame();
  // Lists a menu as it would open: the signal brings the items up to date, a separator becomes a
  // dash, and a disabled item gets "(off)" after its text.
  auto items = [&](QMenu* menu) {
    QMetaObject::invokeMethod(menu, "aboutToShow");
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) {
      out.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->isEnabled() ? "" : "(off)"));
    }
    return out;
  };
  EXPECT_EQ(items(frame->ToolsMenu()),
            (std::vector<std::string>{"Copy(off)", "-", "Find...", "Find next(off)", "-", "Back(off)",
                                      "Forward(off)", "-", "Add bookmark...", "Contents...(off)", "-",
                                      "Recent Files", "Open...", "Help", "About...", "Exit"}));
  const std::vector<std::string> options = items(frame->OptionsMenu());
  // The count guards the whole menu, while the checks below pin down selected places, so an item
  // inserted among them fails here first.
  ASSERT_EQ(options.size(), 12u);
  EXPECT_EQ(options[0], "Fullscreen");
  EXPECT_EQ(options[4], "Font size");
  EXPECT_EQ(options[5], "Progress bar");
  EXPECT_EQ(options[6], "Night mode");
  EXPECT_EQ(options[10], "Dictionaries");
  EXPECT_EQ(frame->Action(command::kFindNext)->shortcuts().size(), 2);
  EXPECT_EQ(frame->Action(command::kContents)->toolTip().toStdString(), "Table of contents and bookmarks...");

  // Fullscreen: the command bar goes and comes back, the item shows the state.
  frame->OnCommand(command::kFullscreen);
  // Called for its signal alone: the check mark is brought up to date when the menu is about to
  // show.
  items(frame->OptionsMenu());
  EXPECT_TRUE(frame->Action(command::kFullscreen)->isChecked());
  EXPECT_TRUE(frame->isFullScreen());
  EXPECT_FALSE(frame->CommandBar()->isVisible());
  frame->OnCommand(command::kFullscreen);
  items(frame->OptionsMenu());
  EXPECT_FALSE(frame->Action(command::kFullscreen)->isChecked());
  EXPECT_TRUE(frame->CommandBar()->isVisible());
}

// "Night mode" from its key, from the "Options" menu and from a button bound to it in "Buttons":
// each switches the night theme on or off, the item shows which, and the page follows.
TEST_F(ReaderAppTest, NightModeComesFromItsKeyTheMenuAndABoundButton) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  CTVFrame* frame = app_->Frame();
  ReaderWidget* widget = frame->Widget();
  frame->activateWindow();
  // The shortcut is delivered to the active window, so the test must not send keys before the
  // window has become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  QAction* item = frame->Action(command::kNightMode);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "Night mode");
  const ColorRef day = frame->View()->Colors()[ColorTable::kBackground];
  const ColorRef night = ColorThemes::Colors(ColorThemes::kNight)[ColorTable::kBackground];
  // Expects the item's check mark and the stored theme name to match `on`, and returns whether the
  // view's background is the matching one. Off is stored as "Custom".
  auto nightShown = [&](bool on) {
    QMetaObject::invokeMethod(frame->OptionsMenu(), "aboutToShow");
    EXPECT_EQ(item->isChecked(), on);
    EXPECT_EQ(Settings::GetString(param::kSection, param::kColorTheme), on ? u"Night" : u"Custom");
    return frame->View()->Colors()[ColorTable::kBackground] == (on ? night : day);
  };
  const struct {
    const char* how;
    std::function<void()> act;
  } ways[] = {
      {"Ctrl+Shift+N", [&] { QTest::keyClick(widget, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); }},
      {"the menu item", [&] { item->trigger(); }},
      {"a button bound to it",
       [&] {
         // 0xC0 is the code under which the key sent on the next line arrives; the entry gives it
         // the night mode command.
         KeyMap::SetEntry(0xC0, static_cast<int32_t>(command::kNightMode));
         Press(Qt::Key_Forward);  // the handheld's first button
         RunUntil([&] { return app_->Queue().Empty(); });
       }},
  };
  bool on = false;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    const uint64_t paints = widget->PaintCount();
    way.act();
    // The state carries over from one way to the next: the key switches night on, the menu item
    // off, and the bound button on again.
    on = !on;
    EXPECT_TRUE(nightShown(on));
    EXPECT_TRUE(RunUntil([&] { return widget->PaintCount() > paints; })) << "the page was not painted again";
  }
  // Takes the test's binding out of the key map again, so that it can't act in another test.
  KeyMap::ResetToDefaults();
  EXPECT_TRUE(shown_.empty());
}

// The desktop's keys: the font size from Ctrl++, Ctrl+=, Ctrl+- and Ctrl+0 and from the "Font size"
// menu, each keeping the place; Shift+Space a page back; Escape out of full screen; F1 and
// "Help" the guide, opened as a book.
TEST_F(ReaderAppTest, DesktopKeysAndTheirMenuItems) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  CTVFrame* frame = app_->Frame();
  ReaderWidget* widget = frame->Widget();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  auto settle = [&] { return RunUntil([&] { return app_->Queue().Empty(); }); };
  Press(Qt::Key_PageDown, 3);
  ASSERT_TRUE(settle());
  const TextPosition place = Position();
  // A place at the very start would prove nothing, since a view that lost its position would be
  // there as well.
  ASSERT_GT(place.paragraph, 0);
  const int32_t size = frame->View()->Display().fontSize;
  const struct {
    const char* how;
    std::function<void()> act;
    int32_t size;
  } ways[] = {
      {"Ctrl++", [&] { QTest::keyClick(widget, Qt::Key_Plus, Qt::ControlModifier); }, size + 1},
      {"Ctrl+=", [&] { QTest::keyClick(widget, Qt::Key_Equal, Qt::ControlModifier); }, size + 2},
      {"Ctrl+-", [&] { QTest::keyClick(widget, Qt::Key_Minus, Qt::ControlModifier); }, size + 1},
      {"Ctrl+0", [&] { QTest::keyClick(widget, Qt::Key_0, Qt::ControlModifier); }, 12},
      {"Larger font", [&] { frame->Action(command::kLargerFont)->trigger(); }, 13},
      {"Smaller font", [&] { frame->Action(command::kSmallerFont)->trigger(); }, 12},
      {"Smaller font again", [&] { frame->Action(command::kSmallerFont)->trigger(); }, 11},
      {"Default font size", [&] { frame->Action(command::kDefaultFontSize)->trigger(); }, 12},
  };
  // The rows build on each other and must keep their order. The first three count from the size at
  // the start; Ctrl+0 sets 12, and from there the menu items lead to 13, 12, 11 and back to 12.
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    way.act();
    ASSERT_TRUE(settle());
    EXPECT_EQ(frame->View()->Display().fontSize, way.size);
    EXPECT_EQ(Settings::GetInt(param::kSection, param::kFontSize, 0), way.size);
    EXPECT_EQ(Position(), place);
    // A digit typed alone goes to the input box, so Ctrl+0 has to be recognised as a shortcut
    // before that.
    EXPECT_FALSE(frame->View()->InputVisible()) << "no typed-number box";
  }
  EXPECT_EQ(frame->Action(command::kLargerFont)->shortcuts().size(), 2);

  QTest::keyClick(widget, Qt::Key_Space, Qt::ShiftModifier);
  ASSERT_TRUE(settle());
  EXPECT_LT(Position(), place) << "Shift+Space turns back";
  QTest::keyClick(widget, Qt::Key_Space);
  ASSERT_TRUE(settle());
  // One page back and one forward must meet at exactly the same position, not merely near it.
  EXPECT_EQ(Position(), place) << "Space still turns forward";

  frame->OnCommand(command::kFullscreen);
  ASSERT_TRUE(frame->FullScreenFlag());
  QTest::keyClick(widget, Qt::Key_Escape);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(frame->FullScreenFlag());
  EXPECT_TRUE(frame->CommandBar()->isVisible());
  QTest::keyClick(widget, Qt::Key_Escape);  // nothing to leave
  EXPECT_FALSE(frame->FullScreenFlag());

  ASSERT_FALSE(frame->GuidePath().empty()) << "the build's copy of the guide";
  for (const char* how : {"F1", "Help"}) {
    SCOPED_TRACE(how);
    frame->OnCommand(command::kStartOfFile);  // the guide is opened anew from the start
    // Puts a.txt back on the page before each pass; otherwise the guide left by the first pass
    // would satisfy the check in the second.
    frame->OpenBookFile(FromUtf8(bookA_));
    ASSERT_TRUE(StartedWith("a.txt"));
    if (std::string(how) == "F1") {
      QTest::keyClick(widget, Qt::Key_F1);
    } else {
      QMetaObject::invokeMethod(frame->ToolsMenu(), "aboutToShow");
      ASSERT_TRUE(frame->Action(command::kHelp)->isEnabled());
      frame->Action(command::kHelp)->trigger();
    }
    EXPECT_TRUE(StartedWith("guide.fb2"));
    EXPECT_NE(frame->View()->GetBook()->Path().find(u"korvo-reader/guide.fb2"), std::u16string::npos);
  }
  EXPECT_TRUE(shown_.empty());
}

// Two states are kept apart: FullScreenFlag is the user's choice, isFullScreen what the window is
// doing now. Losing the front changes the second alone, and the first decides whether it is
// restored.
TEST_F(ReaderAppTest, FullScreenGivesWayWhileAnotherProgramIsInFront) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  CTVFrame* frame = app_->Frame();
  // What the platform says as another program comes to the front and the reader comes back.
  auto reader = [](bool inFront) {
    // Emits Qt's own signal, as there is no other program on the offscreen platform that could
    // come to the front.
    emit qApp->applicationStateChanged(inFront ? Qt::ApplicationActive : Qt::ApplicationInactive);
  };
  frame->OnCommand(command::kFullscreen);
  ASSERT_TRUE(frame->isFullScreen());
  reader(false);
  EXPECT_FALSE(frame->isFullScreen());
  // isVisibleTo asks about the bar in relation to the frame, so the answer does not depend on
  // whether the frame itself is on the screen.
  EXPECT_TRUE(frame->CommandBar()->isVisibleTo(frame));
  EXPECT_TRUE(frame->FullScreenFlag()) << "the choice is kept";
  reader(true);
  EXPECT_TRUE(frame->isFullScreen());
  EXPECT_FALSE(frame->CommandBar()->isVisibleTo(frame));

  frame->OnCommand(command::kFullscreen);
  // A state of its own, neither normal nor full screen, so any change made on coming back would
  // show.
  frame->showMaximized();
  reader(false);
  reader(true);
  EXPECT_FALSE(frame->isFullScreen()) << "out of full screen, coming back changes nothing";
  EXPECT_TRUE(frame->isMaximized());
}

TEST_F(ReaderAppTest, TheDictionariesMenuListsTheEntriesAndChecksTheCurrentOne) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  // The number is the place of the chosen entry and the paths follow, divided by question marks.
  // Disable, SlovoEd and Lingvo take 0 to 2, en.dic is 3, and 4 is de.dic.
  ASSERT_TRUE(Settings::SetString(param::kSection, param::kDictionary, u"4?/x/en.dic?*/y/de.dic"));
  QMenu* menu = app_->Frame()->DictionariesMenu();
  for (int round = 0; round < 2; ++round) {  // opened again, the items are not doubled
    QMetaObject::invokeMethod(menu, "aboutToShow");
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) {
      // The star added here stands for the check mark. It has nothing to do with the star in the
      // stored list, which the item's text does not show.
      out.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->isChecked() ? "*" : ""));
    }
    EXPECT_EQ(out, (std::vector<std::string>{"Disable", "SlovoEd", "Lingvo", "en.dic", "de.dic*", "-",
                                             "Configure..."}));
  }
  // "Configure..." opens the dictionaries dialog over the frame with the user's entries.
  QAction* configure = menu->actions().back();
  EXPECT_TRUE(configure->isEnabled());
  std::string opened;
  std::vector<std::string> rows;
  // Set up before the item is triggered, because the dialog is modal and trigger returns after it
  // has closed.
  testing::WhenDialogShown([&](QDialog& dialog) {
    opened = dialog.objectName().toStdString();
    EXPECT_EQ(dialog.parentWidget(), app_->Frame());
    if (auto* list = dialog.findChild<XListBox*>()) {
      for (int32_t i = 0; i < list->GetCount(); ++i) rows.push_back(ToUtf8(*list->GetItemText(i)));
    }
  });
  configure->trigger();
  EXPECT_EQ(opened, "Dictionaries");
  EXPECT_EQ(rows, (std::vector<std::string>{"/x/en.dic", "/y/de.dic"}));
  EXPECT_EQ(Settings::GetString(param::kSection, param::kDictionary), u"4?/x/en.dic?*/y/de.dic") << "cancelled";
}

// Recent files take 500 ... 507 and the dictionary list begins at 508: each submenu's items
// carry out their own command and show their own state, whichever the ids' neighbours are.
TEST_F(ReaderAppTest, DictionaryEntriesAndRecentFilesNeverActForEachOther) {
  Start({bookB_});
  ASSERT_TRUE(StartedWith("b.txt"));
  // The first run exists to put b.txt into the recent files, so that the list has two entries
  // below.
  ASSERT_TRUE(Exit());
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  CTVFrame* frame = app_->Frame();
  const std::u16string list = u"4?/x/en.dic?/y/de.dic";
  ASSERT_TRUE(Settings::SetString(param::kSection, param::kDictionary, list));

  QMenu* recent = frame->RecentFilesMenu();
  QMetaObject::invokeMethod(recent, "aboutToShow");
  ASSERT_EQ(recent->actions().size(), 2);
  QMenu* dictionaries = frame->DictionariesMenu();
  QMetaObject::invokeMethod(dictionaries, "aboutToShow");
  ASSERT_GE(dictionaries->actions().size(), 5);
  QAction* disable = dictionaries->actions()[0];
  ASSERT_EQ(disable->data().toUInt(), command::kDictionaryFirst);
  for (QAction* a : recent->actions()) {
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
  }
  for (int i = 0; i < 5; ++i) {
    QAction* a = dictionaries->actions()[i];
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Place 4 is de.dic, after the three built-in entries and en.dic, and matches the stored
    // number.
    EXPECT_EQ(a->isChecked(), i == 4) << a->text().toStdString();
  }

  // The first dictionary entry chooses ":Disable" and opens no book.
  disable->trigger();
  // The choice changes the number in front from 4 to 0 and leaves the user's paths as they were.
  EXPECT_EQ(Settings::GetString(param::kSection, param::kDictionary), u"0?/x/en.dic?/y/de.dic");
  EXPECT_EQ(frame->View()->CurrentBook()->Path(), FromUtf8(bookA_));
  EXPECT_EQ(frame->windowTitle().toStdString(), "KR: a.txt");
  bool enabled = false;
  bool checked = false;
  frame->OnCommandUpdate(command::kDictionaryFirst, &enabled, &checked);
  EXPECT_TRUE(enabled && checked);
  // With eight recent files the last id is 500 + 8 - 1 = 507, next to 508, the first dictionary. A
  // range check off by one would show that entry's check mark here.
  frame->OnCommandUpdate(command::kFirstRecentFile + command::kRecentFileCount - 1, &enabled, &checked);
  EXPECT_TRUE(enabled && !checked) << "the last recent file's id is no dictionary";

  // The last recent file's id with no file there does nothing; a recent file leaves the list alone.
  ASSERT_TRUE(Settings::SetString(param::kSection, param::kDictionary, list));
  frame->OnCommand(command::kFirstRecentFile + command::kRecentFileCount - 1);
  EXPECT_EQ(frame->View()->CurrentBook()->Path(), FromUtf8(bookA_));
  recent->actions()[1]->trigger();
  // The other direction: a recent file opens its book, and the stored dictionary choice must come
  // through unchanged.
  EXPECT_EQ(frame->View()->CurrentBook()->Path(), FromUtf8(bookB_));
  EXPECT_EQ(Settings::GetString(param::kSection, param::kDictionary), list);
  EXPECT_TRUE(shown_.empty());
}

// The settings items of the menus open their dialogs over the frame; what a dialog changes
// reaches the page on the screen.
TEST_F(ReaderAppTest, SettingsItemsOpenTheirDialogsAndThePageFollows) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  CTVFrame* frame = app_->Frame();
  const std::pair<uint32_t, const char*> items[] = {
      {command::kDisplay, "DisplayOptions"}, {command::kColors, "Colors"}, {command::kFileFormat, "FileFormat"},
      {command::kGeneral, "GeneralOptions"}, {command::kAbout, "About"}, {command::kAddBookmark, "AddBookmark"},
      {command::kStyles, "Styles"}, {command::kButtons, "Buttons"},
  };
  // Every dialog is found by its object name and turned down again, so the loop changes no setting
  // before the part that does.
  for (const auto& [id, name] : items) {
    bool enabled = false;
    bool checked = false;
    frame->OnCommandUpdate(id, &enabled, &checked);
    EXPECT_TRUE(enabled) << name;
    std::string opened;
    const QWidget* parent = nullptr;
    testing::WhenDialogShown([&](QDialog& dialog) {
      opened = dialog.objectName().toStdString();
      parent = dialog.parentWidget();
      dialog.reject();
    });
    frame->OnCommand(id);
    EXPECT_EQ(opened, name);
    EXPECT_EQ(parent, frame) << name;
  }

  ReaderWidget* widget = frame->Widget();
  // Lets paints left over from the dialogs finish before they are counted; otherwise one of them
  // could pass for the new page.
  RunUntil([] { return false; }, 30);
  const uint64_t paints = widget->PaintCount();
  testing::WhenDialogShown([](QDialog& dialog) {
    // The choices begin with one column, so index 1 stands for two. The controls go by their
    // numeric ids as object names, and a change of these ids breaks the test here.
    dialog.findChild<QComboBox*>("1053")->setCurrentIndex(1);  // "Columns:" 2
    dialog.findChild<QPushButton*>("1")->click();
  });
  frame->OnCommand(command::kDisplay);
  EXPECT_EQ(frame->View()->Formatter()->Columns(), 2);
  EXPECT_EQ(Settings::GetInt(param::kSection, param::kColumns, 0), 2);
  ASSERT_TRUE(RunUntil([&] { return widget->PaintCount() > paints; })) << "the new page was not painted";
  EXPECT_TRUE(shown_.empty());
}

// "Open..." runs the program's own dialog from "OpenPath" and keeps the folder it ended in.
TEST_F(ReaderAppTest, OpenBrowsesFromTheFolderUsedLastAndKeepsWhereItEnded) {
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  app_->SetFileChooser(nullptr);
  const std::string shelf = dir_.Path() + "/shelf";
  dir_.WriteFile("shelf/more/c.txt", LongText(20));
  testing::ZipWriter zip;
  zip.AddDeflated("x.txt", LongText(5));
  zip.AddDeflated("y.txt", LongText(5));
  dir_.WriteFile("shelf/pack.zip", zip.Finish());
  // Activates the rows named, in turn, in the dialog that comes up; Cancel after the last.
  auto browse = [](std::vector<std::string> rows, bool cancel, std::string* caption) {
    // The rows are copied into the callback, which runs later. The caption is written through a
    // pointer, so the caller's string must live until the dialog has closed.
    testing::WhenDialogShown([rows, cancel, caption](QDialog& dialog) {
      auto& d = static_cast<OpenFileDialog&>(dialog);
      *caption = d.findChild<QLabel*>("1020")->text().toStdString();
      for (const std::string& row : rows) {
        // The list is read again for each row, since activating a folder or an archive fills it
        // with other names.
        XListBox& list = *d.List();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
          if (ToUtf8(*list.GetItemText(i)) == row) list.SetSelection(i);
        }
        d.ActivateSelection();
      }
      if (cancel) d.reject();
    });
  };
  struct Case {
    const char* what;
    std::string stored;  // "OpenPath" before
    std::vector<std::string> rows;
    bool cancel;
    std::string caption;  // where the dialog started
    std::string title;    // the frame's afterwards
    std::string kept;     // "OpenPath" afterwards
  };
  const Case cases[] = {
      {"a book in a folder below", shelf, {"more", "c.txt"}, false, shelf, "KR: c.txt", shelf + "/more"},
      {"up, then Cancel: the folder is kept all the same", shelf + "/more", {".."}, true, shelf + "/more",
       "KR: c.txt", shelf},
      {"a member of an archive: the folder it lies in", shelf, {"pack.zip", "y.txt"}, false, shelf, "KR: y.txt",
       shelf},
      {"nonsense stored: the home folder", "\x01 no such folder", {}, true, std::getenv("HOME"), "KR: y.txt",
       std::getenv("HOME")},
  };
  // One window serves all the rows, so their order matters: a cancelled row expects the title left
  // by the row before it. The last row needs HOME to be set, as its value becomes a std::string.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings::SetString(param::kSection, param::kOpenPath, FromUtf8(c.stored));
    std::string caption;
    browse(c.rows, c.cancel, &caption);
    app_->Frame()->OnCommand(command::kOpen);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(app_->Frame()->windowTitle().toStdString(), c.title);
    // The folder is stored after a Cancel as well: going up from shelf/more leaves shelf. For an
    // archive's member it is the folder of the archive, and a folder that does not exist is
    // replaced by the home folder.
    EXPECT_EQ(ToUtf8(Settings::GetString(param::kSection, param::kOpenPath)), c.kept);
  }
  EXPECT_TRUE(shown_.empty());
}

TEST(VirtualKeyTest, QtKeysBecomeTheKeyMapsCodes) {
  const std::pair<int, uint32_t> cases[] = {
      {Qt::Key_Left, 0x25},    {Qt::Key_Down, 0x28},      {Qt::Key_F1, 0x70},     {Qt::Key_F12, 0x7B},
      {Qt::Key_Return, 0x0D},  {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21}, {Qt::Key_End, 0x23},
      {Qt::Key_Delete, 0x2E},  {Qt::Key_A, 'A'},          {Qt::Key_7, '7'},       {Qt::Key_VolumeUp, 0xC8},
      {Qt::Key_VolumeDown, 0xC9}, {Qt::Key_Back, 0xC1},   {Qt::Key_Camera, 0xC3}, {Qt::Key_Hangup, 0xCF},
      {Qt::Key_Shift, 0},
  };
  // A key without a code of its own, Shift alone for instance, gives 0. Letters and digits give
  // their upper-case character.
  for (const auto& [key, code] : cases) EXPECT_EQ(VirtualKeyOf(key), code) << std::hex << key;
}

TEST(LoadProgressDialogTest, ShowsOnlyAfterSevenTenthsOfASecondWithTheRate) {
  // A static variable, because the clock handed to the dialog captures nothing. It is set again
  // below so that a repeated run starts from the same time.
  static uint32_t now = 0;
  now = 1000;
  LoadProgressDialog dialog(u"/books/big.fb2", nullptr, [] { return now; });
  dialog.Start(10u << 20);
  // 500 ms after Start the window must stay hidden; the next step makes it 800 ms, past the limit
  // of 700, and the report that follows shows it.
  now += 500;
  dialog.Progress(1u << 20);
  EXPECT_FALSE(dialog.Window()->isVisible());
  now += 300;
  dialog.Progress(2u << 20);
  ASSERT_TRUE(dialog.Window()->isVisible());
  EXPECT_EQ(dialog.Window()->windowTitle().toStdString(), "Loading /books/big.fb2...");
  QLabel* text = dialog.Window()->findChild<QLabel*>("rate");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text().toStdString(), "2048 KB  6826 KB/s");
}

TEST_F(ReaderAppTest, TheFrameOpensInsideTheScreenAndTheScreenIsMeasuredForTheProfile) {
  // A frame remembered from a larger screen.
  Settings::SetString(param::kSection, kFrameRectName, u"-50,-40,5000,4000");
  Start({bookA_});
  ASSERT_TRUE(StartedWith("a.txt"));
  const QRect area = app_->Frame()->screen()->availableGeometry();
  // The frame's geometry includes the window's borders, so these have to fit in as well and not
  // just the page.
  EXPECT_TRUE(area.contains(app_->Frame()->frameGeometry()))
      << app_->Frame()->frameGeometry().width() << "x" << app_->Frame()->frameGeometry().height();

  const ScreenFacts facts = ScreenFactsOf(app_->Frame()->screen());
  EXPECT_EQ(facts.available.width, area.width());
  EXPECT_EQ(facts.available.height, area.height());
  EXPECT_GT(facts.dotsPerInch, 0);
  const std::u16string face = ChooseSerifFace(facts.faces);
  ASSERT_FALSE(face.empty());
  // Whatever face is chosen from the measured list must be one that the font database really has,
  // or the profile would name a missing face.
  EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromStdU16String(face)));
  EXPECT_GT(facts.charWidthPerPixel, 0.3);
  EXPECT_LT(facts.charWidthPerPixel, 0.8);
  PowerStatus::Reading power;
  // Asks the machine again instead of expecting an answer, as the tests may run with or without a
  // battery.
  EXPECT_EQ(facts.hasBattery, PowerStatus().Read(&power));
  EXPECT_FALSE(IsDesktopScreen(facts.available)) << "the test's screen is a handheld's";
  EXPECT_FALSE(HasDisplaySettings()) << "so the start wrote no profile";
  ASSERT_TRUE(Exit());
}

TEST(FindGuideTest, TheGuideInstalledBesideTheProgramOrInItsSourceTree) {
  // The program's path ends in bin/korvo-reader, and both places are looked for beside that bin
  // folder. The empty entry writes no file and expects an empty path.
  for (const char* place : {"share/korvo-reader/guide.fb2", "samples/guide.fb2", ""}) {
    TempDir dir;
    if (*place) dir.WriteFile(place, "<FictionBook/>");
    const std::u16string found = FindGuide(dir.Path() + "/bin/korvo-reader");
    EXPECT_EQ(ToUtf8(found), *place ? dir.Path() + "/" + place : "") << place;
  }
  // A bare name has no slash and so no folder to search from, and the result is empty.
  EXPECT_EQ(FindGuide("korvo-reader"), u"") << "no folder";
}

}  // namespace
}  // namespace korvo
