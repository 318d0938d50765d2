// The reader as a whole: from the start of the application to the first painted page, and
// from a key press to the repainted page, through the pending-command queue.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/ctv_frame.h"
#include "app/reader_app.h"
#include "app/reader_widget.h"
#include "generated_books.h"
#include "platform/registry.h"
#include "view/reader_view.h"


namespace korvo::bench {
namespace {

// Widgets need a QApplication, and it must be the first application object of the process.
const bool applicationMade = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "korvo_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  return true;
}();

std::string SourceFile(const std::string& relative) {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string self = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  std::string dir = self.substr(0, self.rfind('/'));
  return dir.substr(0, dir.rfind('/') + 1) + relative;  // the build folder sits in the source tree
}

// A FictionBook book of about `megabytes` MB: sections of paragraphs with emphasis and notes.
const std::string& LargeFictionBook(size_t megabytes) {
  static std::string path;
  if (!path.empty()) return path;
  path = ScratchDir() + "/large.fb2";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/"
             "fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info><book-title>"
             "Large</book-title></title-info></description><body>\n",
             f);
  size_t written = 0;
  for (int section = 0; written < megabytes << 20; ++section) {
    std::string s = "<section><title><p>Chapter " + std::to_string(section) + "</p></title>\n";
    for (int p = 0; p < 40; ++p) {
      s += "<p>The road ran on through the hills, and the <emphasis>travellers</emphasis> walked it day after "
           "day, talking of the towns behind them and the sea ahead, of bread and weather and of the <strong>"
           "long</strong> evenings by the fire.</p>\n";
    }
    s += "</section>\n";
    written += s.size();
    std::fwrite(s.data(), 1, s.size(), f);
  }
  std::fputs("</body></FictionBook>\n", f);
  std::fclose(f);
  return path;
}

bool RunUntil(const std::function<bool()>& done, int milliseconds = 60000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done() || std::chrono::steady_clock::now() > deadline) loop.quit();
  });
  poll.start();
  if (!done()) loop.exec();
  return done();
}

class Fixture {
 public:
  Fixture() {
    dir_ = ScratchDir() + "/app" + std::to_string(counter_++);
    mkdir(dir_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    TheRegistry().Open(dir_ + "/registry.sqlite3");
    SetMessageBoxHandler([](const std::u16string&, const std::u16string&, uint32_t) { return kIdOk; });
  }
  ~Fixture() {
    app_.reset();
    SetMessageBoxHandler(nullptr);
    TheRegistry().Close();
  }

  // Starts the reader on the book and returns once its first page has been painted.
  bool Start(const std::string& book) {
    app_ = std::make_unique<ReaderApp>();
    // A book that does not open must end the run, not wait in the open-file dialog.
    app_->SetFileChooser([](QWidget*, const std::u16string&, std::u16string*) { return std::u16string(); });
    ReaderApp::Options options;
    options.registryPath = dir_ + "/registry.sqlite3";
    options.arguments = {book};
    options.programPath = dir_ + "/korvo-reader";
    app_->Start(options);
    RunUntil([&] {
      CTVFrame* frame = app_->Frame();
      return app_->Finished() ||
             (frame && frame->ViewReady() && frame->Widget()->PaintCount() > 0 && !frame->Widget()->UpdateRect().right);
    });
    return !app_->Finished() && app_->Frame() && app_->Frame()->ViewReady();
  }
  ReaderApp* App() { return app_.get(); }
  void Stop() { app_.reset(); }

 private:
  static inline int counter_ = 0;
  std::string dir_;
  std::unique_ptr<ReaderApp> app_;
};

void StartToFirstPage(benchmark::State& state, const std::string& book) {
  for (auto _ : state) {
    Fixture fixture;
    if (!fixture.Start(book)) {
      state.SkipWithError("the first page was not painted");
      break;
    }
    state.PauseTiming();
    fixture.Stop();
    state.ResumeTiming();
  }
}

void BM_StartToFirstPaintedPage_Sample(benchmark::State& state) {
  StartToFirstPage(state, SourceFile("samples/guide.fb2"));
}
BENCHMARK(BM_StartToFirstPaintedPage_Sample)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartToFirstPaintedPage_FictionBook20MB(benchmark::State& state) {
  StartToFirstPage(state, LargeFictionBook(20));
}
BENCHMARK(BM_StartToFirstPaintedPage_FictionBook20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole program as a person starts it: from the start of the process (loading its libraries,
// the framework, the fonts, the settings store) to the first page of the book on the screen.
// The entries above start the reader inside a process where all that already runs.
void ProcessStartToFirstPage(benchmark::State& state, const std::string& book) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  const std::string program = exe.substr(0, exe.rfind('/') + 1) + "korvo-reader";  // built beside the bench
  const std::string dir = ScratchDir() + "/process";
  mkdir(dir.c_str(), 0700);
  const std::string registry = dir + "/registry.sqlite3";
  for (auto _ : state) {
    int painted[2];
    if (pipe(painted) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    fcntl(painted[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = "KORVO_PAINTED_FD=" + std::to_string(painted[1]);
    const std::string runtime = "XDG_RUNTIME_DIR=" + dir;
    std::vector<char*> env = {const_cast<char*>("QT_QPA_PLATFORM=offscreen"), const_cast<char*>(fd.c_str()),
                              const_cast<char*>(runtime.c_str()), nullptr};
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--registry"),
                               const_cast<char*>(registry.c_str()), const_cast<char*>(book.c_str()), nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()) == 0;
    close(painted[1]);
    char byte = 0;
    pollfd wait = {painted[0], POLLIN, 0};
    const bool shown = started && poll(&wait, 1, 60000) == 1 && read(painted[0], &byte, 1) == 1;
    state.PauseTiming();
    close(painted[0]);
    if (started) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    state.ResumeTiming();
    if (!shown) {
      state.SkipWithError("the program did not paint its first page");
      break;
    }
  }
}

void BM_ProcessStartToFirstPaintedPage_Sample(benchmark::State& state) {
  ProcessStartToFirstPage(state, SourceFile("samples/guide.fb2"));
}
BENCHMARK(BM_ProcessStartToFirstPaintedPage_Sample)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessStartToFirstPaintedPage_FictionBook5MB(benchmark::State& state) {
  ProcessStartToFirstPage(state, RussianFictionBookFile(5));
}
BENCHMARK(BM_ProcessStartToFirstPaintedPage_FictionBook5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Page forward" from the key press to the end of the repaint, through the queue and an idle turn.
void BM_KeyPressToRepaint_PageForward(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.Start(LargeFictionBook(20))) {
    state.SkipWithError("the reader did not start");
    return;
  }
  ReaderWidget* widget = fixture.App()->Frame()->Widget();
  for (auto _ : state) {
    const uint64_t paints = widget->PaintCount();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    if (!RunUntil([&] { return widget->PaintCount() > paints && fixture.App()->Queue().Empty(); })) {
      state.SkipWithError("no repaint");
      break;
    }
  }
}
BENCHMARK(BM_KeyPressToRepaint_PageForward)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvo::bench
