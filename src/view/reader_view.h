#pragma once
// The reader view: the open book, its line formatter and the page geometry that follows the
// window and the display settings, and the painting of the page — columns of laid-out lines
// in their fonts and colours, highlighted characters, inline pictures and picture slices,
// bookmark marks, the typed-input box and the popup box; the reading commands that move
// through the book, the typed command line, the keys, the timers and the status bar;
// autoscroll, search, the history of jumps, taps and links, the selection with its copy and
// its menu. It reaches its window only through the host interface, so it runs the same on a
// screen and offscreen.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/text_position.h"
#include "layout/layout_line.h"
#include "layout/line_formatter.h"
#include "layout/rotated_surface.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "view/context_menu.h"
#include "view/desktop_commands.h"
#include "view/display_settings.h"
#include "view/history.h"
#include "view/key_map.h"
#include "view/status_bar.h"

namespace korvo {

class Book;
class BookmarkList;
class DrawContext;

class ReaderView {
 public:
  // Window timers of the view.
  static constexpr uint32_t kSavePositionTimer = 1;
  static constexpr uint32_t kInputBoxTimer = 2;
  static constexpr uint32_t kAutoscrollTimer = 3;
  static constexpr uint32_t kStatusTimer = 4;
  static constexpr uint32_t kSavePositionPeriod = 300000;
  static constexpr uint32_t kStatusPeriod = 2000;
  static constexpr uint32_t kInputBoxPeriod = 2000;

  // Reads the display settings and colours and pushes the font settings into the font cache.
  explicit ReaderView(WindowHost* host);
  // What SaveOnExit does, unless it has been done; the host must still be there.
  ~ReaderView();
  ReaderView(const ReaderView&) = delete;
  ReaderView& operator=(const ReaderView&) = delete;

  // Once, after the window exists.
  void FirstShow();
  // Takes the book over and lays out its first page at the position its record remembers; a
  // null book is ignored.
  void SetBook(std::unique_ptr<Book> book);
  // Page geometry from the window and the settings, then the page again from its top.
  void Relayout();
  void OnSize(uint32_t type, int32_t cx, int32_t cy);
  // Paints what the window's update rectangle covers.
  void OnPaint();
  // Draws one line of the page at once (autoscroll), with an underline in the given colour.
  void RepaintLine(int32_t column, int32_t index, std::optional<ColorRef> underline);
  ColorRef BackgroundColor() const;

  // The commands "Page forward" and "Page backward": false when there was nowhere to go.
  bool PageForward();
  bool PageBackward();

  // A command routed to the view (menus, the queue, accelerators): true when the view
  // handled it. Every command but the autoscroll ones stops autoscroll first.
  bool OnCommand(uint32_t id);
  // True when the view knows the id; then enabled and checked say how its item looks.
  bool OnCommandUpdate(uint32_t id, bool* enabled, bool* checked);
  // A key press: the bound command goes to the host's queue. False when the key is not bound
  // (default handling); Space answers false, its character comes through OnChar.
  bool OnKeyDown(uint32_t virtualKey, bool autoRepeat);
  // One typed character for the input line; false when the view ignored it.
  bool OnChar(char16_t ch);
  // A hardware button the window holds as a hot key.
  bool OnHotKey(uint32_t code);
  void OnTimer(uint32_t id);
  void OnSetFocus();
  void OnKillFocus();

  const Book* CurrentBook() const { return book_.get(); }
  // Where reading stands: the page's top, or, while the dictionary is shown, the last place
  // in the book itself.
  TextPosition ReadingPosition() const;
  // Writes the reading position and the book's record.
  void SavePosition();
  // The view's end: the hardware buttons are let go, the timers stop, the position and the
  // record are written and the records of the files read longest ago are pruned to
  // "NumBookmarks". Safe to call before destruction; later calls do nothing.
  void SaveOnExit();

  // A jump to a position (history is the caller's) and making a position visible.
  void GoTo(const TextPosition& position);
  void Show(const TextPosition& position);
  // The popup note with a text, centred on a logical page point as far as the page allows.
  void ShowNote(Point at, const std::u16string& text);
  // The place on the page of a position on it: false when the page does not hold it.
  bool PlaceOf(const TextPosition& position, Point* at) const;

  // The contents dialog's choice: entry `index` of the book's list (a bookmark's note opens
  // when it lies on the new page, and the bookmark steps go on from it), or a part's start.
  void ShowListEntry(int32_t index);
  void ShowPart(int32_t part);
  // The list of bookmarks changed; `added` is the index of a new entry (-1: none), before
  // which the entry the bookmark steps go on from keeps its place. The marks are painted again.
  void BookmarksChanged(int32_t added);

  // Autoscroll: a marker under one line after another, and the page turned after the last.
  void StartAutoscroll();
  void StopAutoscroll();
  bool AutoscrollRunning() const { return autoscrollTimer_ != 0; }
  void AutoscrollTick();
  int32_t AutoscrollDelay() const { return settings_.autoScrollDelay; }  // microseconds per line
  int32_t MarkerColumn() const { return markerColumn_; }
  int32_t MarkerLine() const { return markerLine_; }

  // Search: "Find..." asks for the text and queues the search; "Find next" goes on after the
  // last hit. The hit becomes the selection.
  void FindText();
  void FindNext();
  void RunSearch();
  bool CanFindNext();
  // The book's text was read anew (another format or encoding): "Find next" is off until the
  // next "Find...".
  void ForgetFindPosition();
  const TextPosition& FindPosition() const { return findPosition_; }
  const std::u16string& Pattern() const { return pattern_; }
  bool MatchCase() const { return matchCase_; }

  // The jumps remembered for "Back" and "Forward" (in a picture document these two step
  // through the pictures of its folder instead).
  void PushHistory();
  void Back();
  void Forward();
  bool LeaveDictionary();
  const History& Jumps() const { return history_; }
  // Another dictionary became current: its places are forgotten.
  void ForgetDictionaryHistory() { history_.ForgetDictionary(); }

  // The stylus, in device pixels of the window: a press, moves with the stylus down, the lift
  // (a tap, or the end of a selection), and the double tap. The wheel turns pages: positive
  // notches towards the reader are "Page forward".
  void OnLButtonDown(Point at);
  void OnMouseMove(Point at);
  void OnLButtonUp(Point at);
  void OnLButtonDblClk(Point at);
  void OnMouseWheel(int32_t notches);
  bool Tracking() const { return tracking_; }
  bool Dragging() const { return dragging_; }
  // What a tap that selected nothing does: closes the note, jumps along the gauge, shows a
  // bookmark's note, follows a link, looks a word up, or turns the page.
  void TapAction(Point at);
  // The position under a page point; true when it lies on a character.
  bool HitTest(Point at, TextPosition* position) const;
  // Where a tapped word goes while a dictionary is chosen; the dictionary's look-up.
  void SetWordLookUp(std::function<void(const std::u16string& word)> lookUp) { wordLookUp_ = std::move(lookUp); }
  // The dictionary the view works with: ":Disable", ":SlovoEd", ":Lingvo" or a path. Taken from
  // the list's current entry when the view has none yet; after that only AttachDictionary
  // changes it, so a list edited elsewhere takes effect at the next look-up or menu choice.
  const std::u16string& CurrentDictionaryName();
  // Opens the current entry of the list when it is a file and attaches it to the book; false,
  // after saying why, when it does not open. changed: another dictionary was opened.
  bool AttachDictionary(bool* changed);
  // A built-in choice hands the word to the outside dictionary; a file shows the word's entry.
  void LookUpInDictionary(const std::u16string& word);
  // Makes entry i of the list current; a dictionary being read shows the last word looked up
  // in the new one, or its first line.
  void ChooseDictionary(int32_t index);
  // The start in the dictionary: its first line, or false when it does not open.
  bool StartDictionaryMode();

  // The status bar: values recomputed and drawn at once, only when a shown value changed,
  // and its clock timer following the bar and its fields.
  bool RefreshStatus();
  void RedrawStatusNow();
  void UpdateStatusIfChanged();
  void UpdateStatusTimer();
  StatusBar& Status() { return status_; }

  // The selection (dragged by the stylus, or a search hit), highlighted wherever it falls on
  // the page; only the lines whose highlight changed are repainted. Length 0 removes it.
  void SetSelection(const TextPosition& start, int32_t length);
  TextPosition SelectionStart() const;
  int32_t SelectionLength() const;
  // The selected text, paragraphs joined by CR LF; false when nothing is selected.
  bool SelectedText(std::u16string* text) const;
  // "Copy": the selected text to the clipboard.
  void Copy();
  // The selection's menu at a device point; the command chosen, or 0.
  uint32_t RunContextMenu(Point at);
  // A right click: the reader's own menu, the selection's over the selection.
  void OnRButtonUp(Point at) { desktop_.ContextMenuAt(at); }
  // The typed-input box and the popup box; the popup's lines come from LayoutText.
  void ShowInput(const std::u16string& text);
  void HideInput();
  void ShowPopup(const std::u16string& text, LineArray lines, const Rect& rect);
  void HidePopup();

  // A new set of display settings and colours (the display and colours dialogs): the font
  // cache, the surface and the formatter follow, and the page is laid out again.
  void ApplySettings(const DisplaySettings& settings, const ColorTable& colors);
  // Other colours on the same page; pictures dimmed or not are decoded again.
  void ApplyColors(const ColorTable& colors, bool dimPictures);
  // "Night mode": the night theme, or back to the day colours; false when a write failed.
  bool ToggleNightMode();
  // The book's document was built again (another format or encoding): the page starts again
  // at the beginning of the book.
  void DocumentRebuilt();
  // The book's document was built again with other element styles: the page is laid out
  // again from its top.
  void DocumentRestyled();

  Book* GetBook() const { return book_.get(); }
  LineFormatter* Formatter() const { return formatter_.get(); }
  RotatedSurface& Surface() { return surface_; }
  const DisplaySettings& Display() const { return settings_; }
  const ColorTable& Colors() const { return colors_; }
  bool StatusShown() const { return settings_.showProgress && textDocument_; }
  int32_t PageWidth() const { return pageWidth_; }
  int32_t PageHeight() const { return pageHeight_; }
  int32_t ColumnWidth() const { return columnWidth_; }
  int32_t TextHeight() const { return textHeight_; }
  int32_t StatusHeight() const { return statusHeight_; }
  const Rect& InputRect() const { return inputRect_; }
  const Rect& ClientRect() const { return clientRect_; }
  const std::u16string& InputText() const { return inputText_; }
  bool InputVisible() const { return inputVisible_; }
  bool PopupVisible() const { return popupVisible_; }
  const Rect& PopupRect() const { return popupRect_; }
  const std::u16string& PopupText() const { return popupText_; }
  int32_t LastListIndex() const { return lastListIndex_; }
  const std::u16string& LastLookedUpWord() const { return lastLookedUpWord_; }

 private:
  friend class DesktopCommands;
  enum class Parsed { kText, kIncomplete, kPercent, kParagraph, kLocation };

  bool OpenContext(DrawContext& dc, PaintInfo* paint);
  const BookmarkList* Bookmarks() const;
  void MeasureStatusHeight();
  void InvalidateLogical(const Rect& rect);
  StatusBar::Source StatusSource() const;
  Rect StatusRect() const;

  // Navigation (reader_view_commands.cpp).
  enum class Toward { kStart, kEnd };
  bool Step(Toward toward, bool jump, bool (*layout)(LineFormatter& formatter, DrawContext& dc));
  bool LineForward();
  bool LineBackward();
  bool StartOfFile();
  bool EndOfFile();
  void NextSection();
  void PreviousSection();
  void NextBookmark();
  void PreviousBookmark();
  void ShowEntry(int32_t index);
  void PageChanged();
  void Rotate();
  void ToggleStatusBar();
  void ToggleStatusField(uint32_t bit);

  // Autoscroll (reader_view_autoscroll.cpp).
  void PlaceMarker();
  void ChangeAutoscrollDelay(int32_t step);
  uint32_t AutoscrollPeriod() const;

  // Search (reader_view_find.cpp).
  std::u16string ParagraphText(int32_t part, int32_t index) const;

  // History, picture neighbours and taps (reader_view_taps.cpp).
  void StepPicture(bool forward);
  bool TapStatusBar(Point page);
  bool FollowLink(const TextPosition& position);
  bool ShowBookmarkNote(const TextPosition& position, Point page);
  bool LookUpWordAt(const TextPosition& position);

  // Selection (reader_view_selection.cpp).
  void UpdateSelectionFromStylus();
  // A menu of the program's own with these items at a device point; the command chosen, or 0.
  uint32_t RunMenu(std::vector<ContextMenu::Item> items, Point at);
  Rect LineRect(int32_t column, int32_t index) const;
  void DrawMarker(DrawContext& dc, const Rect& update);

  // The typed command line.
  bool Fits(const std::u16string& text);
  void InputChanged();
  Parsed ParseInput(int32_t* n, int32_t* m) const;
  void KeepInput();
  void ClearInput();

  void PaintColumn(DrawContext& dc, const Rect& update, const Rect& columnRect, const ColumnView& lines,
                   int32_t margin, bool drawBookmarks);
  void PaintLine(DrawContext& dc, const Rect& lineRect, int32_t margin, const LayoutLine& line);
  void PaintRuns(DrawContext& dc, const Rect& lineRect, int32_t offset, const LayoutLine& line);
  void PaintBookmarkTicks(DrawContext& dc, int32_t columnLeft, int32_t margin, int32_t lineTop,
                          const LayoutLine& line, TextPosition from, const TextPosition& to);
  void PaintInputBox(DrawContext& dc);
  void PaintPopup(DrawContext& dc);
  void DrawStatusBar(DrawContext& dc);
  void Fill(DrawContext& dc, const Rect& rect, ColorRef color);

  WindowHost* host_;
  // Declared before the book, so the book that points at it goes first.
  std::unique_ptr<Document> dictionaryDocument_;
  std::u16string dictionaryName_;
  std::unique_ptr<Book> book_;
  std::unique_ptr<LineFormatter> formatter_;
  RotatedSurface surface_;
  DisplaySettings settings_;
  ColorTable colors_;
  bool textDocument_ = true;

  Rect clientRect_;
  int32_t pageWidth_ = 1;
  int32_t pageHeight_ = 1;
  int32_t columnWidth_ = 1;
  int32_t textHeight_ = 1;
  int32_t statusHeight_ = 0;

  std::u16string inputText_;
  bool inputVisible_ = false;
  Rect inputRect_;
  LineArray popupLines_;
  Rect popupRect_;
  std::u16string popupText_;
  bool popupVisible_ = false;

  History history_;

  int32_t markerColumn_ = -1;
  int32_t markerLine_ = -1;
  TextPosition syncedTop_;

  TextPosition findPosition_;
  std::u16string pattern_;
  bool matchCase_ = false;

  Point pressPoint_;
  Point currentPoint_;
  Point previousPoint_;
  bool tracking_ = false;
  bool dragging_ = false;
  std::function<void(const std::u16string& word)> wordLookUp_;

  int32_t lastListIndex_ = -1;
  std::u16string lastLookedUpWord_;
  StatusBar status_;
  uint32_t statusTimer_ = 0;
  uint32_t autoscrollTimer_ = 0;

  KeyInput keyInput_;
  bool spaceRepeat_ = false;     // the last Space key press was an auto-repeat
  bool spaceSwallowed_ = false;  // ... or fell within the repeat limit
  HotKeyOwner* buttonOwner_ = nullptr;
  DesktopCommands desktop_{*this};
  bool ended_ = false;
};

}  // namespace korvo
