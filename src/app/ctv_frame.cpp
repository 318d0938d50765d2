/*
 * Puts up the reader's main window with its menus and command bar, opens books into it and carries
 * out its commands. Menu items, shortcuts and bar buttons carry a numeric id and meet in
 * OnCommand, which offers the id to the view first and to the frame second; OnCommandUpdate asks
 * in the same order what to enable and tick. The view does not exist until StartupOpen has opened
 * a first book, so the paths that need it test view_, and closeEvent takes it down again. Wherever
 * a path comes from (dialog, recent file, guide, hand-over), the new book is opened before the
 * shown one is given up, so a failure leaves the page as it was.
 */
#include "app/ctv_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <exception>
#include <new>

#include "app/device_profile.h"
#include "app/guarded.h"
#include "app/message_box.h"
#include "app/reader_app.h"
#include "app/reader_setup.h"
#include "app/reader_widget.h"
#include "app/virtual_key.h"
#include "bookmarks/bookmark_store.h"
#include "dialogs/about_dialog.h"
#include "dialogs/buttons_dialog.h"
#include "dialogs/colors_dialog.h"
#include "dialogs/contents_dialog.h"
#include "dialogs/dictionaries_dialog.h"
#include "dialogs/display_options_dialog.h"
#include "dialogs/file_format_dialog.h"
#include "dialogs/general_options_dialog.h"
#include "dialogs/open_file_dialog.h"
#include "dialogs/styles_dialog.h"
#include "dictionary/dictionary_list.h"
#include "document/book.h"
#include "fiction_book/element_style.h"
#include "document/opener.h"
#include "platform/parameters.h"
#include "platform/report_error.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "sources/file_names.h"
#include "view/command_ids.h"
#include "view/key_map.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr char16_t kNoFileMessage[] = u"No file name provided on the command line, and no recent files found.";

// At least three characters, so that something is left once the quotes are off: a bare pair of
// quotes does not count as a quoted path.
bool Quoted(const std::u16string& path) { return path.size() >= 3 && path.front() == u'"' && path.back() == u'"'; }

// Goes by the last four characters, with ASCII capitals folded: "Books.ZIP" matches, while ".zip"
// alone is too short. A path that leads on to a member, such as "a.zip/b.txt", does not match and
// is opened directly.
bool IsZipPath(const std::u16string& path) {
  if (path.size() <= 4) return false;
  std::u16string tail = path.substr(path.size() - 4);
  for (char16_t& c : tail) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return tail == u".zip";
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }
// A path or file name as the open-file dialog shows it.
std::u16string ShownText(const std::u16string& path) {
  return ShownFilePath(path, ReaderBookOptions().zipNameCodePage);
}
QString Shown(const std::u16string& path) { return Q(ShownText(path)); }

}  // namespace

// The order matters: the menus come before the command bar, because the bar takes over their
// actions and hangs two of the menus on its buttons. No view is made here, so the first
// UpdateToolbar shows the commands that need one as disabled.
CTVFrame::CTVFrame(ReaderApp* app) : app_(app) {
  setObjectName(QStringLiteral("CTVFrame"));
  widget_ = new ReaderWidget(this, &app->Queue());
  widget_->setObjectName(QStringLiteral("ReaderWindow"));  // the first pane, 0xE900
  setCentralWidget(widget_);
  setFocusProxy(widget_);
  // Installed before the bar exists; UpdateToolbar returns at once until BuildCommandBar has run.
  widget_->SetInputObserver([this] { UpdateToolbar(); });
  BuildMenus();
  BuildCommandBar();
  UpdateToolbar();
  // Full screen gives the screen back while another program is in front (the reader's own
  // dialogs over the frame do not count) and takes it again when the reader comes back.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { OnApplicationState(state == Qt::ApplicationActive); });
}

// Repeats the release done in closeEvent for a frame destroyed without having been closed; after a
// close these steps find nothing left to do. The widget must let go of the view before the view is
// destroyed, since it was handed a plain pointer.
CTVFrame::~CTVFrame() {
  if (KeyMap::ButtonOwner() == widget_) KeyMap::GrabButtons(nullptr);
  widget_->SetView(nullptr);
  view_.reset();
}

// Null for an id that was never registered. The entries of the Dictionaries submenu are not found
// here, apart from its "Configure..." item.
QAction* CTVFrame::Action(uint32_t id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Makes a menu item that carries its command id as data, which UpdateActions reads back later, and
// registers it under that id. The menu owns the action. A null shortcut leaves the item without a
// key; callers that want several keys set them on the returned action.
QAction* CTVFrame::AddItem(QMenu* menu, uint32_t id, const char* text, const char* shortcut) {
  QAction* action = menu->addAction(QString::fromUtf8(text));
  action->setData(static_cast<uint>(id));
  if (shortcut) {
    action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    action->setShortcutContext(Qt::WindowShortcut);
  }
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  actions_[id] = action;
  addAction(action);  // accelerators work while the menus are closed
  return action;
}

// Like AddItem for a key that no menu shows: the frame itself owns the action. An id already
// registered keeps its first action in the map, as emplace does not replace.
QAction* CTVFrame::AddShortcut(uint32_t id, const char* shortcut) {
  auto* action = new QAction(this);
  action->setData(static_cast<uint>(id));
  action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  actions_.emplace(id, action);
  addAction(action);
  return action;
}

// Builds both menus and their submenus once; two submenus change afterwards, Recent Files and
// Dictionaries, and are refilled as they open. States are not set here but read each time a menu
// is about to show.
void CTVFrame::BuildMenus() {
  tools_ = new QMenu(QStringLiteral("Tools"), this);
  tools_->setObjectName(QStringLiteral("Tools"));
  AddItem(tools_, command::kCopy, "Copy", "Ctrl+C");
  tools_->addSeparator();
  AddItem(tools_, command::kFind, "Find...", "Ctrl+F");
  QAction* findNext = AddItem(tools_, command::kFindNext, "Find next");
  findNext->setShortcuts({QKeySequence(QStringLiteral("Ctrl+G")), QKeySequence(QStringLiteral("Ctrl+3"))});
  findNext->setShortcutContext(Qt::WindowShortcut);
  tools_->addSeparator();
  AddItem(tools_, command::kBack, "Back", "Alt+Left");
  AddItem(tools_, command::kForward, "Forward", "Alt+Right");
  tools_->addSeparator();
  AddItem(tools_, command::kAddBookmark, "Add bookmark...");
  AddItem(tools_, command::kContents, "Contents...");
  tools_->addSeparator();
  recent_ = tools_->addMenu(QStringLiteral("Recent Files"));
  recent_->setObjectName(QStringLiteral("Recent Files"));
  // Rebuilding comes first, so that the update sees the new items. Both steps sit in one handler,
  // which is why this menu is missing from the loop at the end.
  connect(recent_, &QMenu::aboutToShow, this, [this] {
    RebuildRecentFiles();
    UpdateActions(recent_);
  });
  AddItem(tools_, command::kOpen, "Open...", "Ctrl+O");
  AddItem(tools_, command::kHelp, "Help", "F1");
  AddItem(tools_, command::kAbout, "About...");
  AddItem(tools_, command::kExit, "Exit", "Ctrl+Q");

  options_ = new QMenu(QStringLiteral("Options"), this);
  options_->setObjectName(QStringLiteral("Options"));
  AddItem(options_, command::kFullscreen, "Fullscreen")->setCheckable(true);
  options_->addSeparator();
  AddItem(options_, command::kFileFormat, "File format...");
  AddItem(options_, command::kDisplay, "Display...");
  fontSize_ = options_->addMenu(QStringLiteral("Font size"));
  fontSize_->setObjectName(QStringLiteral("Font size"));
  QAction* larger = AddItem(fontSize_, command::kLargerFont, "Larger font", "Ctrl++");
  // Replaces the single key given above. The second one lets the plus key work without Shift on
  // layouts where plus and equals share a key.
  larger->setShortcuts({QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))});
  larger->setShortcutContext(Qt::WindowShortcut);
  AddItem(fontSize_, command::kSmallerFont, "Smaller font", "Ctrl+-");
  AddItem(fontSize_, command::kDefaultFontSize, "Default font size", "Ctrl+0");
  progress_ = options_->addMenu(QStringLiteral("Progress bar"));
  progress_->setObjectName(QStringLiteral("Progress bar"));
  AddItem(progress_, command::kProgressEnable, "Enable")->setCheckable(true);
  progress_->addSeparator();
  AddItem(progress_, command::kProgressChapterTitle, "Chapter title")->setCheckable(true);
  AddItem(progress_, command::kProgressPosition, "Position")->setCheckable(true);
  AddItem(progress_, command::kProgressPercent, "Position in per cent")->setCheckable(true);
  AddItem(progress_, command::kProgressDocumentLength, "Document length")->setCheckable(true);
  AddItem(progress_, command::kProgressAutoscrollSpeed, "Autoscroll speed")->setCheckable(true);
  AddItem(progress_, command::kProgressTime, "Time")->setCheckable(true);
  AddItem(progress_, command::kProgressBattery, "Battery")->setCheckable(true);
  AddItem(options_, command::kNightMode, "Night mode", "Ctrl+Shift+N")->setCheckable(true);
  AddItem(options_, command::kColors, "Colors...");
  AddItem(options_, command::kStyles, "Styles...");
  AddItem(options_, command::kButtons, "Buttons...");
  dictionaries_ = options_->addMenu(QStringLiteral("Dictionaries"));
  dictionaries_->setObjectName(QStringLiteral("Dictionaries"));
  AddItem(options_, command::kGeneral, "General...");
  // A first fill, so that the submenu has its items and "Configure..." is registered before it is
  // ever opened.
  BuildDictionariesMenu();
  // Connected before the loop below adds UpdateActions to the same signal: Qt calls handlers in
  // the order they were connected, so the states are set on the fresh items and not on ones about
  // to be deleted.
  connect(dictionaries_, &QMenu::aboutToShow, this, [this] { BuildDictionariesMenu(); });

  // Keys without a menu item of their own; the key map's table has no room for them.
  AddShortcut(command::kLeave, "Escape");
  AddShortcut(command::kPageBackward, "Shift+Space");

  for (QMenu* menu : {tools_, options_, progress_, fontSize_, dictionaries_}) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateActions(menu); });
  }
}

void CTVFrame::BuildCommandBar() {
  commandBar_ = new QToolBar(QStringLiteral("Command bar"), this);
  commandBar_->setObjectName(QStringLiteral("CommandBar"));  // 0xE800
  commandBar_->setMovable(false);
  commandBar_->setFloatable(false);
  commandBar_->toggleViewAction()->setEnabled(false);
  addToolBar(Qt::TopToolBarArea, commandBar_);

  // The two buttons drop down the same menu objects BuildMenus made, so a state set on an item
  // there holds here too.
  for (auto [id, menu] : {std::pair<uint32_t, QMenu*>{command::kToolsMenu, tools_}, {command::kOptionsMenu, options_}}) {
    auto* button = new QToolButton(commandBar_);
    auto* action = new QAction(menu->title(), button);
    action->setData(static_cast<uint>(id));
    action->setMenu(menu);
    button->setDefaultAction(action);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setObjectName(menu->title());
    // The toolbar wraps the button in an action of its own. That wrapper needs the id as well,
    // because UpdateToolbar walks the toolbar's actions and passes over those without data.
    commandBar_->addWidget(button)->setData(static_cast<uint>(id));
    actions_[id] = action;
  }
  struct Button {
    uint32_t id;
    const char* icon;
    const char* tip;  // none: no tooltip of its own
  };
  const Button buttons[] = {
      {command::kOpen, "document-open", nullptr},
      {command::kBack, "go-previous", "Back"},
      {command::kForward, "go-next", "Forward"},
      {command::kContents, "view-list-tree", "Table of contents and bookmarks..."},
      {command::kAddBookmark, "bookmark-new", "Add a bookmark..."},
      {command::kFind, "edit-find", "Find..."},
      {command::kFindNext, "go-down-search", "Find next"},
  };
  for (const Button& b : buttons) {
    // The very action the menu holds, so the key, the enabled state and the command are shared
    // between menu and bar. It is used without a null check: an id added to the table above must
    // already have been registered by BuildMenus.
    QAction* action = Action(b.id);
    action->setIcon(QIcon::fromTheme(QString::fromLatin1(b.icon)));
    // With an empty tooltip Qt falls back to the action's own text, here "Open...".
    action->setToolTip(b.tip ? QString::fromUtf8(b.tip) : QString());
    commandBar_->addAction(action);
  }
}

// Ids the view declines go to the frame, and an id neither knows is dropped without a message. The
// bar is refreshed afterwards because a command can change what the others may do, as following a
// link or going back does for Back and Forward.
void CTVFrame::OnCommand(uint32_t id) {
  char doing[40];
  // The text is 21 characters, a 32-bit id at most 10 digits and the terminator one more: 32 of
  // the 40 bytes.
  std::snprintf(doing, sizeof doing, "carrying out command %u", static_cast<unsigned>(id));
  Guarded(doing, [&] {
    if (!(view_ && view_->OnCommand(id))) OnFrameCommand(id);
    // The books opened later take the pictures as the colours now ask for them.
    if (id == command::kNightMode || id == command::kColors) {
      ReaderBookOptions().pictures = ReadBookOptions(RecordAccess::ReadWrite).pictures;
    }
  });
  UpdateToolbar();
}

// Both flags start out false, so a handler needs to write just what is true. When neither the view
// nor the frame claims the id they are cleared again, whatever was written on the way, and the
// command shows as disabled and unticked.
void CTVFrame::OnCommandUpdate(uint32_t id, bool* enabled, bool* checked) {
  *enabled = false;
  *checked = false;
  if (view_ && view_->OnCommandUpdate(id, enabled, checked)) return;
  if (!OnFrameCommandUpdate(id, enabled, checked)) {
    *enabled = false;
    *checked = false;
  }
}

// Refills the submenu from the stored list: entry i gets the id kDictionaryFirst + i, and the
// current one is ticked. Entries beyond the range of ids are left out, since their ids would run
// into those of other commands.
void CTVFrame::BuildDictionariesMenu() {
  const DictionaryList list = ParseDictionaryList(Settings::GetString(param::kSection, param::kDictionary));
  // Deletes the old items, "Configure..." among them. Its pointer in actions_ is stale from here
  // until the last line of this method replaces it, so nothing in between may look it up.
  dictionaries_->clear();
  const size_t count = std::min<size_t>(list.entries.size(), command::kDictionaryLast - command::kDictionaryFirst + 1);
  for (size_t i = 0; i < count; ++i) {
    const std::u16string& entry = list.entries[i];
    const uint32_t id = command::kDictionaryFirst + static_cast<uint32_t>(i);
    // Not kept among the frame's actions: the submenu is made anew each time it opens, and the
    // view carries the commands out and gives their state.
    QAction* action =
        dictionaries_->addAction(Shown(IsBuiltinDictionary(entry) ? entry.substr(1) : FileNameOfPath(entry)));
    action->setData(static_cast<uint>(id));
    action->setCheckable(true);
    action->setChecked(static_cast<int32_t>(i) == list.current);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
  if (count > 0) dictionaries_->addSeparator();
  QAction* configure = dictionaries_->addAction(QStringLiteral("Configure..."));
  configure->setData(static_cast<uint>(command::kDictionaryConfigure));
  connect(configure, &QAction::triggered, this, [this] { OnCommand(command::kDictionaryConfigure); });
  actions_[command::kDictionaryConfigure] = configure;
}

// Asks for the state of each item just before the menu shows. Separators and submenu titles are
// skipped, as they stand for no command.
void CTVFrame::UpdateActions(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || action->menu()) continue;
    bool enabled = false;
    bool checked = false;
    OnCommandUpdate(action->data().toUInt(), &enabled, &checked);
    action->setEnabled(enabled);
    // Qt ignores setChecked on an action that is not checkable, so an item that turns out to be
    // ticked is made checkable first. Setting the tick this way does not emit triggered, and so
    // does not carry out the command.
    if (checked && !action->isCheckable()) action->setCheckable(true);
    if (action->isCheckable()) action->setChecked(checked);
  }
}

// Sets only the enabled state: the bar's buttons show no ticks.
void CTVFrame::UpdateToolbar() {
  if (!commandBar_) return;
  for (QAction* action : commandBar_->actions()) {
    if (!action->data().isValid()) continue;
    bool enabled = false;
    bool checked = false;
    OnCommandUpdate(action->data().toUInt(), &enabled, &checked);
    action->setEnabled(enabled);
  }
}

// Returns whether the id belongs to the frame, not whether anything happened: a dialog command
// without a view does nothing and still returns true.
bool CTVFrame::OnFrameCommand(uint32_t id) {
  switch (id) {
    case command::kFullscreen:
      // fullScreen_ holds what the user asked for. The window may differ from it for a while, as
      // OnApplicationState leaves full screen without clearing the flag.
      fullScreen_ = !fullScreen_;
      ApplyFullScreen(fullScreen_);
      return true;
    case command::kOpen: RunOpenDialog(); return true;
    case command::kDisplay:
      if (view_) RunDisplayOptions(this, *view_);
      return true;
    case command::kColors:
      if (view_) RunColors(this, *view_);
      return true;
    case command::kFileFormat:
      if (view_) RunFileFormat(this, *view_);
      return true;
    case command::kGeneral:
      if (view_) RunGeneralOptions(this, *view_);
      return true;
    case command::kAbout:
      if (view_) RunAbout(this, *view_);
      return true;
    case command::kHelp: OpenGuide(); return true;
    case command::kLeave:
      // Nothing open over the page: Escape leaves full screen.
      if (fullScreen_) {
        fullScreen_ = false;
        ApplyFullScreen(false);
      }
      return true;
    case command::kStyles:
      if (view_) {
        RunStyles(this, *view_, &SaveElementStyles);
      }
      return true;
    case command::kButtons: RunButtons(this, &VirtualKeyOf); return true;
    case command::kDictionaryConfigure:
      RunDictionaries(this, [this](QWidget* owner, std::u16string* folder) {
        return app_->ChooseFile(owner, *folder, folder);
      });
      return true;
    case command::kContents:
      if (view_) RunContents(this, *view_);
      return true;
    case command::kAddBookmark:
      if (view_) RunAddBookmark(this, *view_);
      return true;
    case command::kExit: close(); return true;
    case command::kToolsMenu:
    case command::kOptionsMenu: ShowDropDown(id); return true;
    case command::kStartupOpen:
      // Without a first book the reader ends with exit code 1. The exit is queued rather than
      // called, so that this command returns before the window closes.
      if (!StartupOpen(app_->CommandLine())) {
        app_->SetExitCode(1);
        QMetaObject::invokeMethod(this, [this] { OnCommand(command::kExit); }, Qt::QueuedConnection);
      }
      return true;
    default: break;
  }
  // The range is half open: the offset passed on runs from 0 to kRecentFileCount - 1 and may still
  // lie past the end of a shorter list, which OpenRecentFile checks.
  if (id >= command::kFirstRecentFile && id < command::kFirstRecentFile + command::kRecentFileCount) {
    OpenRecentFile(id - command::kFirstRecentFile);
    return true;
  }
  return false;
}

// The counterpart of OnFrameCommand; a command added there needs a case here too, or its item
// stays disabled. Relies on both flags being false on entry and writes them just where they may be
// true.
bool CTVFrame::OnFrameCommandUpdate(uint32_t id, bool* enabled, bool* checked) {
  switch (id) {
    case command::kFullscreen:
      *enabled = true;
      *checked = fullScreen_;
      return true;
    case command::kOpen:
    case command::kButtons:
    case command::kHelp:
    case command::kLeave:
    case command::kDictionaryConfigure:
    case command::kExit:
    case command::kToolsMenu:
    case command::kOptionsMenu: *enabled = true; return true;
    // The settings dialogs act on the view, which the first book brings.
    case command::kDisplay:
    case command::kColors:
    case command::kGeneral:
    case command::kStyles:
    case command::kAbout: *enabled = view_ != nullptr; return true;
    case command::kFileFormat: *enabled = view_ && FileFormatAvailable(*view_); return true;
    case command::kContents: *enabled = view_ && ContentsAvailable(*view_); return true;
    case command::kAddBookmark: *enabled = view_ && AddBookmarkAvailable(*view_); return true;
    default: break;
  }
  if (id >= command::kFirstRecentFile && id < command::kFirstRecentFile + command::kRecentFileCount) {
    *enabled = true;
    return true;
  }
  return false;
}

// Changes the window and the bar but not fullScreen_, which stays with the callers. Showing the
// window anew can change the application's state and lead back here through OnApplicationState;
// the counter makes such a nested call do nothing.
void CTVFrame::ApplyFullScreen(bool on) {
  if (fullScreenGuard_ > 0) return;
  ++fullScreenGuard_;
  if (on) {
    commandBar_->hide();
    showFullScreen();
  } else {
    commandBar_->show();
    showNormal();
  }
  --fullScreenGuard_;
}

// Switching away calls showNormal with fullScreen_ still set, and that is how coming back knows to
// take the screen again.
void CTVFrame::OnApplicationState(bool inFront) {
  // Out of full screen the frame is left as the user has it (maximised, say).
  if (closing_ || !fullScreen_) return;
  ApplyFullScreen(inFront);
}

void CTVFrame::ShowDropDown(uint32_t id) {
  QMenu* menu = id == command::kToolsMenu ? tools_ : options_;
  QWidget* button = commandBar_->widgetForAction(Action(id));
  if (!button) button = commandBar_;
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

std::u16string CTVFrame::GuidePath() const { return app_->GuidePath(); }

void CTVFrame::OpenGuide() {
  const std::u16string path = GuidePath();
  if (path.empty()) {
    ShowErrorBox(this, u"The reader's guide (guide.fb2) is not installed.");
    return;
  }
  if (!view_) return;
  OpenBookFile(path);
}

void CTVFrame::RunOpenDialog() {
  const std::u16string start = Settings::GetString(param::kSection, param::kOpenPath);
  std::u16string folder = start;
  const std::u16string chosen = app_->ChooseFile(this, start, &folder);
  // The folder is remembered even when the dialog was cancelled, as long as the user moved to
  // another one.
  if (folder != start) Settings::SetString(param::kSection, param::kOpenPath, folder);
  if (!chosen.empty()) OpenBookFile(chosen);
}

// The path is tried as given first, because quotes may be a real part of a file name. Only on
// failure are they taken off: "a.fb2" with its quotes has 7 characters, and the 5 from index 1 on
// are kept. Both `path` and `reason` then describe the second try, so the title and any message
// match it.
std::unique_ptr<Book> CTVFrame::OpenWithQuotesRetry(std::u16string* path, std::u16string* reason) {
  std::unique_ptr<Book> book = OpenReaderBook(*path, reason);
  if (!book && Quoted(*path)) {
    *path = path->substr(1, path->size() - 2);
    book = OpenReaderBook(*path, reason);
  }
  return book;
}

// True means the book opened, which before the start-up open does not yet mean it is shown. An
// empty request returns false without a message.
bool CTVFrame::OpenBookFile(const std::u16string& requested) {
  if (requested.empty()) return false;
  std::u16string path = requested;
  std::u16string reason;
  std::unique_ptr<Book> book = OpenWithQuotesRetry(&path, &reason);
  if (!book) {
    ShowErrorBox(this, CantOpenMessage(ShownText(path), reason));
    return false;
  }
  if (!view_) return true;  // not shown before the start-up open has made the view
  ShowBook(std::move(book), path);
  return true;
}

// Needs a view; the callers check for one. The view takes over the book.
void CTVFrame::ShowBook(std::unique_ptr<Book> book, const std::u16string& path) {
  view_->SetBook(std::move(book));
  setWindowTitle(Shown(u"KR: " + FileNameOfPath(path)));
  widget_->update();
}

// Finds a first book and only then makes the view. The path comes from the command line, else from
// the most recent file, else from the dialog. A book that fails to open is reported and the dialog
// comes up again, until one opens or the user chooses nothing; then the result is false and view_
// stays null.
bool CTVFrame::StartupOpen(const std::u16string& commandLine) {
  LoadElementStyles(TheStyleTable());
  std::u16string path = commandLine;
  const bool dictionaryMode = path == u"-d";
  if (dictionaryMode) path = u"NUL";
  if (path.empty()) path = BookmarkStore::MostRecentFile();

  std::unique_ptr<Book> book;
  bool quotesStripped = false;
  for (;;) {
    // An archive's own path names no book, so the user picks in the dialog. What the dialog
    // returns goes straight to opening in this same round, without passing this test again.
    if (path.empty() || IsZipPath(path)) {
      // The open-file dialog, in the folder used last or, for an archive, at the archive.
      const std::u16string stored = Settings::GetString(param::kSection, param::kOpenPath);
      const std::u16string start = path.empty() ? stored : path;
      std::u16string folder = start;
      path = start.empty() ? app_->ChooseFirstBook(this, &folder) : app_->ChooseFile(this, start, &folder);
      // Compared with both: when the dialog started at an archive, an unchanged `folder` is still
      // that archive's path and must not be stored as the folder used last.
      if (folder != stored && folder != start) Settings::SetString(param::kSection, param::kOpenPath, folder);
    }
    if (path.empty()) {
      ShowErrorBox(this, kNoFileMessage);
      return false;
    }
    std::u16string reason;
    book = OpenReaderBook(path, &reason);
    if (book) break;
    // Quotes come off once per start-up. The path then goes round the loop again, so a quoted
    // archive name reaches the dialog through the test at the top.
    if (!quotesStripped && Quoted(path)) {
      quotesStripped = true;
      path = path.substr(1, path.size() - 2);
      continue;
    }
    ShowErrorBox(this, CantOpenMessage(ShownText(path), reason));
    // An empty path sends the next round to the dialog instead of failing on the same file again.
    path.clear();
  }

  view_ = std::make_unique<ReaderView>(widget_);
  widget_->SetView(view_.get());
  view_->FirstShow();
  view_->SetBook(std::move(book));
  if (dictionaryMode && !view_->StartDictionaryMode()) return false;
  setWindowTitle(dictionaryMode ? QStringLiteral("KR: Dictionary") : Shown(u"KR: " + FileNameOfPath(path)));
  // changeEvent grabs the buttons on activation only if there is a view, so an activation that
  // came before this point had no effect and is made up for here.
  if (isActiveWindow()) KeyMap::GrabButtons(widget_);
  widget_->setFocus();
  widget_->update();
  return true;
}

// Takes what a second start of the reader was given. An empty command line just brings the window
// to the front.
void CTVFrame::OnHandOver(const std::u16string& commandLine) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  if (commandLine.empty()) return;
  // Carried out after the sender has been answered, as a posted message would be.
  if (commandLine == u"-d") {
    QMetaObject::invokeMethod(this, [this] { StartDictionaryLookUp(); }, Qt::QueuedConnection);
    return;
  }
  // The command line is captured by value, since the caller's string may be gone when the queued
  // call runs. With the frame as context, Qt drops the call if the frame is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, commandLine] { OpenBookFile(commandLine); }, Qt::QueuedConnection);
}

// The dictionary from its first line, as a start in dictionary mode shows it; the book and the
// title stay, and Back leads from the dictionary to the page that was shown.
void CTVFrame::StartDictionaryLookUp() {
  if (!view_ || closing_) return;
  Guarded("starting the dictionary look-up", [&] {
    bool changed = false;
    // Attached before the history is touched, so a dictionary that fails to open leaves no extra
    // step for Back. `changed` is required by the call and not used.
    if (!view_->AttachDictionary(&changed)) return;  // a dictionary that does not open has said why
    // Must come before the dictionary is shown, while the top of the page is still the book's. A
    // negative part means there is no page to return to.
    if (view_->Formatter() && view_->Formatter()->Top().part >= 0) view_->PushHistory();
    view_->StartDictionaryMode();
  });
  UpdateToolbar();
  widget_->update();
}

// Refills recentFiles_ on each call, but remakes the items only when the stamp of the newest
// record has changed. An empty list is always remade, so that "No Files" is there.
void CTVFrame::RebuildRecentFiles() {
  recentFiles_.clear();
  const uint64_t newest = BookmarkStore::RecentFiles(&recentFiles_, command::kRecentFileCount);
  if (!recentFiles_.empty() && newest == recentStamp_ && recentBuilt_) return;
  recentStamp_ = newest;
  recentBuilt_ = true;
  // Taken out of the map before clear() deletes the actions, or Action could return a dangling
  // pointer for a file that has since left the list.
  for (QAction* action : recent_->actions()) {
    actions_.erase(action->data().toUInt());
  }
  recent_->clear();
  for (size_t i = 0; i < recentFiles_.size(); ++i) {
    const uint32_t id = command::kFirstRecentFile + static_cast<uint32_t>(i);
    QAction* action = recent_->addAction(Shown(FileNameOfPath(recentFiles_[i])));
    action->setData(static_cast<uint>(id));
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = action;
  }
  if (recentFiles_.empty()) {
    QAction* none = recent_->addAction(QStringLiteral("No Files"));
    none->setData(static_cast<uint>(command::kNoFiles));
    none->setEnabled(false);
  }
}

void CTVFrame::OpenRecentFile(uint32_t index) {
  if (index >= recentFiles_.size()) return;
  // A copy, because RebuildRecentFiles empties and refills the list.
  const std::u16string path = recentFiles_[index];
  std::u16string reason;
  std::unique_ptr<Book> book = OpenReaderBook(path, &reason);
  if (!book) {
    ShowErrorBox(this, CantOpenMessage(ShownText(path), reason));
    return;
  }
  if (view_) ShowBook(std::move(book), path);
}

// Reads back the "x,y,width,height" that closeEvent stores. All four numbers must be there and in
// range: "100,50,800,600" is taken, while "100,50,120,600" is refused for a width under 160 and
// the 480 by 640 default is used.
void CTVFrame::RestoreGeometry() {
  int x = 0, y = 0, width = 0, height = 0;
  const std::string stored = ToUtf8(Settings::GetString(param::kSection, kFrameRectName));
  ScreenRect frame{0, 0, 480, 640};
  const bool remembered = std::sscanf(stored.c_str(), "%d,%d,%d,%d", &x, &y, &width, &height) == 4 &&
                          width >= 160 && height >= 160 && width <= 16384 && height <= 16384 && x > -16384 &&
                          x < 16384 && y > -16384 && y < 16384;
  if (remembered) frame = {x, y, width, height};
  // Never larger than the screen it opens on, a size remembered from a larger one included.
  const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
  if (on) {
    const QRect area = on->availableGeometry();
    frame = ClampToScreen(frame, {area.x(), area.y(), area.width(), area.height()});
  }
  if (remembered) {
    setGeometry(frame.x, frame.y, frame.width, frame.height);
  } else {
    resize(frame.width, frame.height);  // placed by the window manager
  }
}

// Brings the window, decoration included, inside the screen's available area. A full-screen or
// maximised window is left alone, its size being set by that state.
void CTVFrame::FitToScreen() {
  const QScreen* on = screen();
  if (!on || isFullScreen() || isMaximized()) return;
  // The differences between the two rectangles are the decoration. With a title bar of 30 pixels
  // and a bottom border of 5, an area 1080 high leaves 1080 - 30 - 5 = 1045 for the inner
  // rectangle, starting 30 lower.
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  // The decoration's width on each side, taken off the area the inner rectangle may fill.
  const QRect area = on->availableGeometry().adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                                      inner.right() - outer.right(), inner.bottom() - outer.bottom());
  const ScreenRect fitted =
      ClampToScreen({inner.x(), inner.y(), inner.width(), inner.height()}, {area.x(), area.y(), area.width(), area.height()});
  if (fitted.x != inner.x() || fitted.y != inner.y() || fitted.width != inner.width() ||
      fitted.height != inner.height()) {
    setGeometry(fitted.x, fitted.y, fitted.width, fitted.height);
  }
}

void CTVFrame::closeEvent(QCloseEvent* event) {
  // The saving and the release run once; a further close event is just accepted and passed on to
  // the app.
  if (!closing_) {
    closing_ = true;
    // The rectangle the window has outside full screen and maximised, so closing in either state
    // does not store the whole screen as the size for the next start.
    const QRect r = normalGeometry();
    if (r.isValid()) {
      Settings::SetString(param::kSection, kFrameRectName,
                          FormatText("%d,%d,%d,%d", r.x(), r.y(), r.width(), r.height()));
    }
    // Saving needs the view and the book it shows, so it comes before the release below. The
    // widget is detached next, and the view is destroyed last.
    if (view_) view_->SaveOnExit();
    if (KeyMap::ButtonOwner() == widget_) KeyMap::GrabButtons(nullptr);
    widget_->SetView(nullptr);
    view_.reset();
  }
  event->accept();
  app_->OnFrameClosed();
}

// Takes the buttons when the window becomes active and gives them up when it stops being so.
// During a close nothing is grabbed again, since closeEvent has already released them.
void CTVFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || closing_) return;
  // The buttons belong to the reader only while it is in front.
  if (isActiveWindow()) {
    if (view_) {
      widget_->setFocus();
      KeyMap::GrabButtons(widget_);
    }
  } else if (KeyMap::ButtonOwner() == widget_) {
    KeyMap::GrabButtons(nullptr);
  }
}

}  // namespace korvo
