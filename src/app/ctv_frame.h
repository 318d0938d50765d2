#pragma once
// The main window: the command bar with the "Tools" and "Options" drop-downs and the toolbar,
// the reader's window as its only child, full screen, the "Recent Files" submenu, and the
// routing of every command to the view first. It also opens books by path, at start-up and
// when a later start hands one over.
#include <QMainWindow>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QToolBar;

namespace korvo {

class Book;
class ReaderApp;
class ReaderView;
class ReaderWidget;

class CTVFrame : public QMainWindow {
 public:
  explicit CTVFrame(ReaderApp* app);
  ~CTVFrame() override;

  // A command from a menu, the toolbar, an accelerator or the pending-command queue: the view
  // is asked first, then the frame.
  // The frame's last size and place, kept beyond the handheld (whose frame was the screen).
  void RestoreGeometry();
  // Once shown, with its decoration known: the whole window moved and shrunk into the screen.
  void FitToScreen();
  void OnCommand(uint32_t id);
  // Whether the command is enabled and checked; a command nobody handles is disabled.
  void OnCommandUpdate(uint32_t id, bool* enabled, bool* checked);
  // Brings menu items and toolbar buttons in line with the update handlers.
  void UpdateActions(QMenu* menu);
  void UpdateToolbar();

  // Start-up open with the (absolute) command line; false when the program must close.
  bool StartupOpen(const std::u16string& commandLine);
  // A command line handed over by a later start: a book to open, "-d" for the dictionary
  // look-up, or nothing (the window only comes to the front).
  void OnHandOver(const std::u16string& commandLine);
  bool OpenBookFile(const std::u16string& path);
  // The reader's guide as installed with the program (or beside the build); empty when missing.
  std::u16string GuidePath() const;
  // "Help": the guide, opened as a book.
  void OpenGuide();

  ReaderWidget* Widget() const { return widget_; }
  ReaderView* View() const { return view_.get(); }
  bool ViewReady() const { return view_ != nullptr; }
  bool FullScreenFlag() const { return fullScreen_; }
  QMenu* ToolsMenu() const { return tools_; }
  QMenu* OptionsMenu() const { return options_; }
  QMenu* RecentFilesMenu() const { return recent_; }
  QMenu* DictionariesMenu() const { return dictionaries_; }
  QToolBar* CommandBar() const { return commandBar_; }
  QAction* Action(uint32_t id) const;
  // Refills the recent-files list and rebuilds the submenu when its newest record changed.
  void RebuildRecentFiles();
  const std::vector<std::u16string>& RecentFiles() const { return recentFiles_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QAction* AddItem(QMenu* menu, uint32_t id, const char* text, const char* shortcut = nullptr);
  // A key of the frame's for a command without an item in the menus.
  QAction* AddShortcut(uint32_t id, const char* shortcut);
  void BuildMenus();
  // The dictionary list as items before "Configure...", the current one checked.
  void BuildDictionariesMenu();
  void BuildCommandBar();
  bool OnFrameCommand(uint32_t id);
  bool OnFrameCommandUpdate(uint32_t id, bool* enabled, bool* checked);
  void ApplyFullScreen(bool on);
  // The reader has come to the front (any window of it active) or gone behind another program.
  void OnApplicationState(bool inFront);
  void ShowDropDown(uint32_t id);
  void RunOpenDialog();
  void OpenRecentFile(uint32_t index);
  void ShowBook(std::unique_ptr<Book> book, const std::u16string& path);
  void StartDictionaryLookUp();
  std::unique_ptr<Book> OpenWithQuotesRetry(std::u16string* path, std::u16string* reason);

  ReaderApp* app_;
  ReaderWidget* widget_ = nullptr;
  std::unique_ptr<ReaderView> view_;
  std::map<uint32_t, QAction*> actions_;
  QMenu* tools_ = nullptr;
  QMenu* options_ = nullptr;
  QMenu* progress_ = nullptr;
  QMenu* fontSize_ = nullptr;
  QMenu* recent_ = nullptr;
  QMenu* dictionaries_ = nullptr;
  QToolBar* commandBar_ = nullptr;
  std::vector<std::u16string> recentFiles_;
  uint64_t recentStamp_ = 0;
  bool recentBuilt_ = false;
  bool fullScreen_ = false;
  int fullScreenGuard_ = 0;
  bool closing_ = false;
};

}  // namespace korvo
