#pragma once
// The application: the single-instance check, the start of the frame, the pending-command
// queue that carries out one command each time the event loop runs out of work, the error
// box, and the end of the program on "Exit" or on a signal.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/command_queue.h"

#include <QObject>

class QScreen;
class QSocketNotifier;
class QWidget;

namespace korvo {

struct ScreenFacts;

// The screen as the first start's profile sees it: its available area, DPI, the installed
// faces and whether the machine has a battery.
ScreenFacts ScreenFactsOf(const QScreen* screen);
// A guide file beside the program (share/korvo-reader/guide.fb2) or in its source tree
// (samples/guide.fb2); empty when there is none.
std::u16string FindGuide(const std::string& programPath);

class CTVFrame;
class SingleInstance;

class ReaderApp {
 public:
  struct Options {
    std::string registryPath;             // --registry PATH (empty: the usual place)
    std::vector<std::string> arguments;   // the command line: a book path, "-d" or nothing
    std::string programPath;              // the program file's absolute path
  };
  enum class StartResult { Running, HandedOver, Failed };

  // Runs the open-file dialog from `startFolder`; returns the chosen path (empty: cancelled)
  // and the folder it ended in.
  using FileChooser =
      std::function<std::u16string(QWidget* owner, const std::u16string& startFolder, std::u16string* folder)>;

  ReaderApp();
  ~ReaderApp();
  ReaderApp(const ReaderApp&) = delete;
  ReaderApp& operator=(const ReaderApp&) = delete;
  static ReaderApp* Instance();

  // The whole program with a window: QApplication, Start, the event loop; the exit code.
  static int Main(int argc, char** argv, const Options& options);

  // Needs a QApplication. Either hands the command line to a running instance, or shows the
  // frame and posts the start-up open. Fails, with a message and exit code 1, when the settings
  // store cannot be opened or another window on it does not answer.
  StartResult Start(const Options& options);
  // The frame has closed (or never opened): the event loop may end with ExitCode().
  bool Finished() const { return finished_; }
  int ExitCode() const { return exitCode_; }

  void QueueCommand(uint32_t id) { queue_.Push(id); }
  // The most recently queued command still waiting, 0 when none waits.
  uint32_t LastQueuedCommand() const;
  CommandQueue& Queue() { return queue_; }
  // Carries out the oldest waiting command, as an idle turn does; false when none waits.
  bool DispatchQueued();

  CTVFrame* Frame() const { return frame_.get(); }
  const std::u16string& CommandLine() const { return commandLine_; }
  SingleInstance* InstanceGuard() const { return instance_.get(); }

  std::u16string ChooseFile(QWidget* owner, const std::u16string& startFolder, std::u16string* folder);
  // A first start with no book and no folder used before: the dialog asks for a book from the
  // documents folder and offers the guide.
  std::u16string ChooseFirstBook(QWidget* owner, std::u16string* folder);
  // The reader's guide: installed beside the program or in its source tree; empty when neither.
  const std::u16string& GuidePath() const { return guidePath_; }
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  // Called by the frame as it closes.
  void OnFrameClosed();
  // The start-up open failed: the program closes with a failure code.
  void SetExitCode(int code) { exitCode_ = code; }

  // Joins the words of the command line and makes the path absolute (quotes kept).
  static std::u16string BuildCommandLine(const std::vector<std::string>& arguments);

 private:
  static void ReportFirstPage(CTVFrame* frame);
  StartResult Fail(const std::u16string& message);
  void OnIdle();
  void InstallSignalHandlers();
  void OnSignal();
  // The first trouble with the settings store is shown once; later failures would only repeat it.
  void ReportStoreTrouble(const std::u16string& message);
  void ShowStoreTrouble();

  CommandQueue queue_;
  std::unique_ptr<CTVFrame> frame_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<QSocketNotifier> signalNotifier_;
  std::unique_ptr<QMetaObject::Connection> idleConnection_;
  FileChooser chooser_;
  std::u16string commandLine_;
  std::u16string guidePath_;
  std::u16string storeTrouble_;  // waiting to be shown
  bool storeTroubleReported_ = false;
  bool dispatchPosted_ = false;
  bool ownsLoop_ = false;  // Main runs the event loop, so the frame's close ends it
  bool finished_ = false;
  int exitCode_ = 0;
};

}  // namespace korvo
