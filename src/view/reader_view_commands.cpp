// The reader view's commands: line and page steps, start and end of the book, section and
// bookmark steps, rotation, the status bar switches, the typed command line, keys, buttons
// and timers.
#include <algorithm>
#include <vector>

#include "dictionary/dictionary_list.h"
#include "document/book.h"
#include "document/book_record.h"
#include "document/bookmark_list.h"
#include "document/document.h"
#include "layout/draw_context.h"
#include "layout/font_cache.h"
#include "platform/clock.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "view/color_themes.h"
#include "view/command_ids.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

// A press of space reaches the view twice, as a key and then as a character; OnKeyDown and OnChar
// both use this code to settle which of them acts on it.
constexpr uint32_t kSpaceKey = 0x20;
constexpr uint16_t kNoteAttribute = 254;  // two size steps below the base font
constexpr int32_t kNoteInset = 21;
constexpr int32_t kNoteMaxWidth = 400;
constexpr int32_t kNoteBorder = 10;

// Relies on the autoscroll ids forming one unbroken range, both ends included. An id of another
// kind placed inside it would no longer stop a running autoscroll.
bool IsAutoscrollCommand(uint32_t id) { return id >= command::kFirstAutoscroll && id <= command::kLastAutoscroll; }

// Zero doubles as "not a status field": OnCommand and OnCommandUpdate both test for it, so a new
// switch needs its case here to be recognised by either.
uint32_t StatusBit(uint32_t id) {
  switch (id) {
    case command::kProgressPosition: return kProgressPosition;
    case command::kProgressTime: return kProgressTime;
    case command::kProgressAutoscrollSpeed: return kProgressAutoscrollSpeed;
    case command::kProgressBattery: return kProgressBattery;
    case command::kProgressDocumentLength: return kProgressDocumentLength;
    case command::kProgressChapterTitle: return kProgressChapterTitle;
    case command::kProgressPercent: return kProgressPercent;
    default: return 0;
  }
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Leading decimal digits from `at`, saturating, so a long row of digits stays a large number.
int32_t Digits(const std::u16string& text, size_t* at) {
  // 64 bits wide, so the clamp comes before any overflow: from 2147483647 a further 9 gives
  // 21474836479, which is cut back to 2147483647. The remaining digits are still consumed, so `at`
  // ends behind the whole number.
  int64_t value = 0;
  while (*at < text.size() && IsDigit(text[*at])) {
    value = std::min<int64_t>(value * 10 + (text[*at] - u'0'), INT32_MAX);
    ++*at;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

// ---- commands ----

bool ReaderView::OnCommand(uint32_t id) {
  // Runs before the id is even recognised, so an unknown command stops autoscroll too. The
  // autoscroll commands are exempt, since changing the speed or toggling needs the running state
  // intact.
  if (!IsAutoscrollCommand(id)) StopAutoscroll();
  switch (id) {
    case command::kLineForward: LineForward(); return true;
    case command::kLineBackward: LineBackward(); return true;
    case command::kPageForward: PageForward(); return true;
    case command::kPageBackward: PageBackward(); return true;
    case command::kStartOfFile: StartOfFile(); return true;
    case command::kEndOfFile: EndOfFile(); return true;
    case command::kNextSection: NextSection(); return true;
    case command::kPreviousSection: PreviousSection(); return true;
    case command::kNextBookmark: NextBookmark(); return true;
    case command::kPreviousBookmark: PreviousBookmark(); return true;
    case command::kRotate: Rotate(); return true;
    case command::kNightMode: ToggleNightMode(); return true;
    case command::kLargerFont: desktop_.ChangeFontSize(1); return true;
    case command::kSmallerFont: desktop_.ChangeFontSize(-1); return true;
    case command::kDefaultFontSize: desktop_.ChangeFontSize(0); return true;
    case command::kLeave: return desktop_.Leave();
    case command::kProgressEnable: ToggleStatusBar(); return true;
    case command::kStartAutoscroll: StartAutoscroll(); return true;
    case command::kStopAutoscroll: StopAutoscroll(); return true;
    case command::kToggleAutoscroll:
      if (AutoscrollRunning()) {
        StopAutoscroll();
      } else {
        StartAutoscroll();
      }
      return true;
    // The delay is in thousandths of the timer's milliseconds, so this step is 25 ms and the fine
    // one 5 ms. A negative step is faster, and ChangeAutoscrollDelay refuses it once the delay is
    // under 50000.
    case command::kFasterAutoscroll: ChangeAutoscrollDelay(-25000); return true;
    case command::kSlowerAutoscroll: ChangeAutoscrollDelay(25000); return true;
    case command::kFasterAutoscrollFine: ChangeAutoscrollDelay(-5000); return true;
    case command::kSlowerAutoscrollFine: ChangeAutoscrollDelay(5000); return true;
    case command::kFind: FindText(); return true;
    case command::kFindNext: FindNext(); return true;
    case command::kRunSearch: RunSearch(); return true;
    case command::kBack: Back(); return true;
    case command::kForward: Forward(); return true;
    case command::kLeaveDictionary: return LeaveDictionary();
    case command::kCopy: Copy(); return true;
    case command::kLookUpInDictionary: {
      std::u16string text;
      // The name ":Disable" stands for no dictionary. The command counts as handled even when
      // nothing is looked up.
      if (CurrentDictionaryName() != u":Disable" && SelectedText(&text)) LookUpInDictionary(text);
      return true;
    }
    default: break;
  }
  // Tried only after the switch, so an id with its own case above never gets here.
  if (const uint32_t bit = StatusBit(id)) {
    ToggleStatusField(bit);
    return true;
  }
  if (id >= command::kDictionaryFirst && id <= command::kDictionaryLast) {
    ChooseDictionary(static_cast<int32_t>(id - command::kDictionaryFirst));
    return true;
  }
  return false;
}

// Either pointer may be null when the caller wants just one answer. False means the id is not
// known here, and then neither output has been written.
bool ReaderView::OnCommandUpdate(uint32_t id, bool* enabled, bool* checked) {
  bool on = false;
  switch (id) {
    case command::kLineForward:
    case command::kLineBackward:
    case command::kPageForward:
    case command::kPageBackward:
    case command::kStartOfFile:
    case command::kEndOfFile:
    case command::kNextSection:
    case command::kPreviousSection:
    case command::kNextBookmark:
    case command::kPreviousBookmark:
    case command::kRotate:
    case command::kLargerFont:
    case command::kSmallerFont:
    case command::kDefaultFontSize:
    case command::kStartAutoscroll:
    case command::kStopAutoscroll:
    case command::kToggleAutoscroll:
    case command::kFasterAutoscroll:
    case command::kSlowerAutoscroll:
    case command::kFasterAutoscrollFine:
    case command::kSlowerAutoscrollFine:
    case command::kFind:
    case command::kRunSearch:
      // Cases that break out here are plain actions: enabled at all times and never checked, since
      // `on` is still false.
      break;
    case command::kFindNext:
      if (enabled) *enabled = CanFindNext();
      if (checked) *checked = false;
      return true;
    case command::kBack:
      // Without a text document the command stays enabled whatever the history holds.
      if (enabled) *enabled = !textDocument_ || history_.CanBack();
      if (checked) *checked = false;
      return true;
    case command::kForward:
      if (enabled) *enabled = !textDocument_ || history_.CanForward();
      if (checked) *checked = false;
      return true;
    case command::kCopy:
      if (enabled) *enabled = SelectionLength() > 0;
      if (checked) *checked = false;
      return true;
    case command::kProgressEnable:
      on = settings_.showProgress;
      break;
    case command::kNightMode:
      on = ColorThemes::NightMode();
      break;
    default:
      if (id >= command::kDictionaryFirst && id <= command::kDictionaryLast) {
        if (enabled) *enabled = true;
        if (checked) {
          *checked = ParseDictionaryList(Settings::GetString(param::kSection, param::kDictionary)).current ==
                     static_cast<int32_t>(id - command::kDictionaryFirst);
        }
        return true;
      }
      if (!StatusBit(id)) return false;
      on = (settings_.progressBar & StatusBit(id)) != 0;
      break;
  }
  if (enabled) *enabled = true;
  if (checked) *checked = on;
  return true;
}

// The popup needs no rectangle of its own invalidated, because the whole window is repainted.
// Callers lay out the new page first.
void ReaderView::PageChanged() {
  popupVisible_ = false;
  host_->Invalidate(nullptr);
}

// The line, page, start and end steps share their frame: nothing at the end of the book they
// move towards, else the page is laid out anew by `layout`, the popup goes and bookmark
// stepping starts again from the new page. Start and end are jumps, remembered for Back.
bool ReaderView::Step(Toward toward, bool jump, bool (*layout)(LineFormatter& formatter, DrawContext& dc)) {
  // The formatter test comes first because the layout functions dereference it without a check.
  if (!formatter_ || (toward == Toward::kEnd ? formatter_->AtEnd() : formatter_->AtStart())) return false;
  DrawContext dc;
  if (!OpenContext(dc, nullptr)) return false;
  // Must come before the layout, while the formatter still holds the page being left.
  if (jump) PushHistory();
  // `layout` is a plain function pointer, so the lambdas passed in cannot capture; whatever they
  // need has to come from the formatter or the context.
  const bool moved = layout(*formatter_, dc);
  PageChanged();
  // -1 means no list entry is current, which makes NextBookmark and PreviousBookmark search from
  // the page instead of stepping by index.
  lastListIndex_ = -1;
  return moved;
}

bool ReaderView::LineForward() {
  // The array ends with an end marker, so a size of 1 is a page without lines. With one line the
  // size is 2, and Lines()[1] is the marker, whose start is where the page ends.
  if (formatter_ && formatter_->Lines().size() < 2) return false;  // a page without lines has none to step by
  return Step(Toward::kEnd, false, [](LineFormatter& formatter, DrawContext& dc) {
    return formatter.LayoutFrom(dc, formatter.Lines()[1].start);
  });
}

bool ReaderView::LineBackward() {
  if (formatter_ && formatter_->Lines().size() < 2) return false;
  return Step(Toward::kStart, false, [](LineFormatter& formatter, DrawContext& dc) {
    const LineArray& lines = formatter.Lines();
    // The new page ends where the present last line starts, so that line drops off the bottom.
    // With 30 lines the size is 31 and this is lines[29].
    const TextPosition lastLine = lines[lines.size() - 2].start;  // the line before the end marker
    // Both positions are copied before the call, because the layout replaces the lines and the top
    // they are read from.
    const TextPosition top = formatter.Top();
    return formatter.LayoutEndingAt(dc, lastLine, top);
  });
}

bool ReaderView::PageForward() {
  return Step(Toward::kEnd, false, [](LineFormatter& formatter, DrawContext& dc) { return formatter.NextPage(dc); });
}

bool ReaderView::PageBackward() {
  return Step(Toward::kStart, false, [](LineFormatter& formatter, DrawContext& dc) {
    const TextPosition top = formatter.Top();
    // The old top becomes the end of the new page, so the two pages meet without a gap or an
    // overlap.
    return formatter.LayoutEndingAt(dc, top, TextPosition());
  });
}

bool ReaderView::StartOfFile() {
  return Step(Toward::kStart, true, [](LineFormatter& formatter, DrawContext& dc) {
    // Keeps the part on show: the jump goes to paragraph 0 of that part, not to another part.
    return formatter.LayoutFrom(dc, TextPosition(0, 0, formatter.Top().part));
  });
}

bool ReaderView::EndOfFile() {
  return Step(Toward::kEnd, true, [](LineFormatter& formatter, DrawContext& dc) {
    return formatter.LayoutEndingAt(dc, formatter.DocumentEnd(), TextPosition());
  });
}

// Puts `position` at the top of a freshly laid out page, whereas Show leaves the placing to the
// formatter and repaints only if that reports a change. Neither records history; that is up to the
// caller.
void ReaderView::GoTo(const TextPosition& position) {
  if (!formatter_) return;
  DrawContext dc;
  if (!OpenContext(dc, nullptr)) return;
  formatter_->LayoutFrom(dc, position);
  PageChanged();
}

void ReaderView::Show(const TextPosition& position) {
  if (!formatter_) return;
  DrawContext dc;
  if (!OpenContext(dc, nullptr)) return;
  if (formatter_->ShowPosition(dc, position)) PageChanged();
}

void ReaderView::NextSection() {
  const BookmarkList* store = Bookmarks();
  if (!formatter_ || !store) return;
  const TextPosition e = formatter_->End();
  if (e >= formatter_->DocumentEnd()) return;
  // Searching from the page's end rather than its top passes over sections that already begin on
  // this page.
  int32_t i = store->FindEntry(e, BookmarkList::ContentsAtOrAfter);
  // An index equal to the entry count means there was nothing to find.
  if (i >= store->EntryCount()) return;
  if (store->EntryAt(i).position == e && i + 1 < store->EntryCount()) ++i;
  const TextPosition target = store->EntryAt(i).position;
  if (target <= e) return;
  PushHistory();
  Show(target);
}

void ReaderView::PreviousSection() {
  const BookmarkList* store = Bookmarks();
  if (!formatter_ || !store) return;
  const TextPosition t = formatter_->Top();
  if (t <= TextPosition()) return;
  if (store->EntryCount() == 0) return;
  int32_t i = store->FindEntry(t, BookmarkList::ContentsAtOrBefore);
  if (i > 0 && store->EntryAt(i).position == t) {
    // The section at the top is the one being read, so the step goes to the contents entry before
    // it, skipping the reader's bookmarks in between. With contents at 0 and 2, a bookmark at 1
    // and entry 2 at the top, i goes 2, 1, 0.
    do {
      --i;
    } while (i >= 0 && store->EntryAt(i).bookmark);
    if (i < 0) {
      // No contents entry comes earlier, so the start serves instead. StartOfFile records the
      // history itself, hence the return before PushHistory.
      StartOfFile();
      return;
    }
  }
  const TextPosition target = store->EntryAt(i).position;
  // Guards against moving forwards or staying put, for instance when the first entry is itself at
  // the top.
  if (target >= t) return;
  PushHistory();
  Show(target);
}

void ReaderView::NextBookmark() {
  const BookmarkList* store = Bookmarks();
  if (!formatter_ || !store) return;
  const int32_t count = store->EntryCount();
  // While an entry is current the step goes by index, not by page, so several entries on one page
  // are each reached in turn. With 10 entries, 3 leads to 4; from the last one, 9, the search
  // below takes over.
  if (lastListIndex_ >= 0 && lastListIndex_ < count - 1) {
    ShowEntry(lastListIndex_ + 1);
    return;
  }
  if (formatter_->AtEnd()) return;
  const TextPosition e = formatter_->End();
  int32_t i = store->FindEntry(e, BookmarkList::FirstAtOrAfter);
  if (i >= count) return;
  if (store->EntryAt(i).position == e && i < count - 1) ++i;
  if (store->EntryAt(i).position <= e) return;
  ShowEntry(i);
}

void ReaderView::PreviousBookmark() {
  const BookmarkList* store = Bookmarks();
  if (!formatter_ || !store) return;
  const int32_t count = store->EntryCount();
  if (lastListIndex_ > 0 && lastListIndex_ < count) {
    ShowEntry(lastListIndex_ - 1);
    return;
  }
  // An empty list has to leave here, since the index found below is used without a range test.
  if (formatter_->AtStart() || count == 0) return;
  const TextPosition t = formatter_->Top();
  int32_t i = store->FindEntry(t, BookmarkList::LastAtOrBefore);
  if (store->EntryAt(i).position == t && i > 0) --i;
  if (store->EntryAt(i).position >= t) return;
  ShowEntry(i);
}

// Callers must have checked the list and the index; ShowListEntry does so for an index that comes
// from elsewhere.
void ReaderView::ShowEntry(int32_t index) {
  const BookmarkList* store = Bookmarks();
  const BookmarkList::Entry entry = store->EntryAt(index);
  PushHistory();
  Show(entry.position);
  // Set after Show so that the next bookmark step continues from this entry.
  lastListIndex_ = index;
  Point at;
  // Has to follow Show: PlaceOf measures on the new page, and a page change would take the note
  // away again. Contents entries get no note.
  if (entry.bookmark && PlaceOf(entry.position, &at)) ShowNote(at, store->EntryText(index, book_.get()));
}

void ReaderView::ShowListEntry(int32_t index) {
  const BookmarkList* store = Bookmarks();
  if (store && index >= 0 && index < store->EntryCount()) ShowEntry(index);
}

void ReaderView::ShowPart(int32_t part) {
  if (!book_ || !book_->MainDocument() || part < 0 || part >= book_->MainDocument()->PartCount()) return;
  PushHistory();
  Show(TextPosition(0, 0, part));
}

void ReaderView::BookmarksChanged(int32_t added) {
  // An entry inserted at or before the current one pushes it down: with 4 current and one added at
  // 2, the same entry is now 5. A negative `added` means nothing was inserted.
  if (added >= 0 && lastListIndex_ >= added) ++lastListIndex_;
  const BookmarkList* store = Bookmarks();
  // After a removal the index may point past the end, so stepping starts again from the page.
  if (!store || lastListIndex_ >= store->EntryCount()) lastListIndex_ = -1;
  status_.Reset();
  host_->Invalidate(nullptr);
}

// Gives the place of a position in page coordinates, or false if it is not on this page. Columns
// are searched in turn, and y starts at 0 in each, adding up the heights of the lines passed.
bool ReaderView::PlaceOf(const TextPosition& position, Point* at) const {
  if (!formatter_ || position < formatter_->Top() || position >= formatter_->End()) return false;
  for (int32_t c = 0; c < formatter_->Columns(); ++c) {
    const ColumnView lines = formatter_->ColumnLines(c);
    int32_t y = 0;
    for (int32_t k = 0; k < lines.Count(); ++k) {
      const LayoutLine& line = lines.Line(k);
      // A line reaches up to the start of the next, so for the column's last line the entry just
      // past Count() is read as well.
      if (line.start <= position && position < lines.Line(k + 1).start) {
        // For a line starting at offset 40, position 55 in the same paragraph lies 15 characters
        // in. If the position belongs to a later paragraph than the line's start, the full width
        // of the line is used.
        const int32_t before = position.paragraph == line.start.paragraph
                                   ? std::clamp(position.offset - line.start.offset, 0, line.Size())
                                   : line.Size();
        at->x = c * columnWidth_ + settings_.margins + line.x + line.Advance(before);
        at->y = y;
        return true;
      }
      y += line.height;
    }
  }
  return false;
}

void ReaderView::ShowNote(Point at, const std::u16string& text) {
  if (!formatter_) return;
  DrawContext dc;
  if (!OpenContext(dc, nullptr)) return;
  // The old rectangle must be invalidated before popupRect_ is overwritten below, or the previous
  // note would stay on the screen.
  if (popupVisible_) InvalidateLogical(popupRect_);
  popupText_ = text;
  int32_t width = std::min(columnWidth_ - kNoteInset, kNoteMaxWidth);
  int32_t height = textHeight_ - kNoteInset;
  formatter_->LayoutText(dc, width, height, kNoteAttribute, text.data(), static_cast<int32_t>(text.size()),
                         popupLines_);
  const int32_t w = width + 6;
  const int32_t h = height + 4;
  // Centred on the point, then held 10 from the edges. On a page 600 wide with w = 206, x = 50
  // gives -53, raised to 10, and x = 580 gives 477, lowered to 384. If both limits clash, the
  // right one wins.
  const int32_t left = std::min(std::max(at.x - w / 2, kNoteBorder), pageWidth_ - kNoteBorder - w);
  const int32_t top = std::min(std::max(at.y - h / 2, kNoteBorder), pageHeight_ - kNoteBorder - h);
  popupRect_ = Rect{left, top, left + w, top + h};
  popupVisible_ = true;
  PaintPopup(dc);
}

void ReaderView::Rotate() {
  int32_t orientation = settings_.orientation + 900;
  // The orientation cycles through 0, 900, 1800, 2700; the next sum, 3600, wraps to 0.
  if (orientation > 2700) orientation = 0;
  settings_.orientation = orientation;
  surface_.SetOrientation(orientation);
  Settings::SetInt(param::kSection, param::kOrientation, orientation);
  FontCache::Instance().SetParameters(settings_.fontFace, settings_.fontSize, settings_.fontBold,
                                      settings_.fontCleartype, orientation);
  // Comes after the surface and the fonts have the new orientation, since the layout measures with
  // them.
  Relayout();
  host_->Invalidate(nullptr);
}

void ReaderView::ToggleStatusBar() {
  settings_.showProgress = !settings_.showProgress;
  settings_.SaveViewOptions();
  HidePopup();
  // Showing or hiding the bar lays the page out anew, while switching a single field in
  // ToggleStatusField only redraws the bar.
  Relayout();
  host_->Invalidate(nullptr);
  UpdateStatusTimer();
}

void ReaderView::ToggleStatusField(uint32_t bit) {
  // Flips just this field and leaves the others as they are.
  settings_.progressBar ^= bit;
  settings_.SaveViewOptions();
  RedrawStatusNow();
  UpdateStatusTimer();
}

// ---- timers ----

void ReaderView::OnTimer(uint32_t id) {
  switch (id) {
    case kSavePositionTimer: SavePosition(); break;
    case kInputBoxTimer:
      // The host's timer would go on ticking; killing it at the first tick makes it a single
      // delay.
      host_->KillTimer(kInputBoxTimer);
      HideInput();
      break;
    case kAutoscrollTimer: AutoscrollTick(); break;
    case kStatusTimer: UpdateStatusIfChanged(); break;
    default: break;
  }
}

// ---- keys and buttons ----

bool ReaderView::OnKeyDown(uint32_t virtualKey, bool autoRepeat) {
  // Built for each key press, so a changed setting or a rotation counts from the next key on.
  const KeyInput::Options options{settings_.autoRepeatLimit, settings_.rotateButtons, settings_.orientation};
  const bool handled = keyInput_.KeyDown(virtualKey, autoRepeat, TickCount(), options, *host_);
  // Notes for OnChar how the key went: whether it was a repeat, and whether a command has already
  // been taken from it.
  if (virtualKey == kSpaceKey) {
    spaceRepeat_ = autoRepeat;
    spaceSwallowed_ = handled;
  }
  return handled;
}

bool ReaderView::OnHotKey(uint32_t code) { return keyInput_.HotKey(code, *host_); }

// ---- the typed command line ----

bool ReaderView::OnChar(char16_t ch) {
  const bool repeat = spaceRepeat_;
  const bool swallowed = spaceSwallowed_;
  // Cleared with every character, so the notes of one space cannot affect a later one.
  spaceRepeat_ = spaceSwallowed_ = false;
  if (ch == 8) {
    if (inputText_.empty()) {
      host_->QueueCommand(command::kBack);
      return true;
    }
    inputText_.pop_back();
  } else if (ch == 9) {
    // A tab empties the line; InputChanged then finds it empty and hides the box.
    inputText_.clear();
  } else if (ch == u' ' && inputText_.empty()) {
    // On an empty line space acts as a key, not as text. If OnKeyDown handled it, running the
    // binding again here would do the command twice. Inside a line it is an ordinary character.
    if (swallowed) return true;
    const int32_t bound = KeyMap::Lookup(kSpaceKey, settings_.rotateButtons ? settings_.orientation : 0);
    if (bound <= 0) return true;
    KeyInput::Queue(static_cast<uint32_t>(bound), repeat, *host_);
    return true;
  } else if (ch == u'/' && inputText_.empty()) {
    host_->QueueCommand(command::kFind);
    return true;
  } else if (ch < 32) {
    return false;
  } else {
    std::u16string longer = inputText_ + ch;
    // Tested on a copy, so a character too many is swallowed and the line stays as it was.
    if (!Fits(longer)) return true;
    inputText_ = std::move(longer);
  }
  InputChanged();
  return true;
}

// A text fits if all its characters are measured within the box and some width is left over.
// Without a drawing context the answer is no.
bool ReaderView::Fits(const std::u16string& text) {
  DrawContext dc;
  if (!OpenContext(dc, nullptr)) return false;
  dc.SelectFont(3, fontflag::kBold, true);
  const int32_t width = inputRect_.Width();
  std::vector<int32_t> extents(text.size());
  int32_t total = 0;
  const int32_t n = static_cast<int32_t>(text.size());
  const int32_t fit = dc.MeasureText(text.data(), n, width, extents.data(), &total);
  return fit == n && total < width;
}

// A command is a number, optionally ":" or ";" and a second number, then one letter or sign as the
// last character. "12" and "12:" are incomplete, "50%" is a percentage, "12:5g" gives n = 12 and m
// = 5, and "12gx" is text.
ReaderView::Parsed ReaderView::ParseInput(int32_t* n, int32_t* m) const {
  const std::u16string& text = inputText_;
  size_t at = 0;
  *n = Digits(text, &at);
  *m = 0;
  if (at == 0) return Parsed::kText;
  if (at == text.size()) return Parsed::kIncomplete;
  if (text[at] == u':' || text[at] == u';') {
    ++at;
    *m = Digits(text, &at);
    if (at == text.size()) return Parsed::kIncomplete;
  }
  if (at + 1 != text.size()) return Parsed::kText;
  switch (text[at]) {
    case u'%': case u'P': case u'p': return Parsed::kPercent;
    case u'=': case u'G': case u'g': return Parsed::kParagraph;
    case u'L': case u'l': return Parsed::kLocation;
    default: return Parsed::kText;
  }
}

// Runs after each change to the line, so a command acts as soon as its closing letter is typed,
// without an Enter key.
void ReaderView::InputChanged() {
  StopAutoscroll();
  if (inputText_.empty()) {
    ClearInput();
    return;
  }
  int32_t n = 0;
  int32_t m = 0;
  const Parsed parsed = ParseInput(&n, &m);
  const int32_t part = formatter_ ? formatter_->Top().part : 0;
  switch (parsed) {
    case Parsed::kPercent:
      // The paragraph is taken in the part on show, like every other jump of the line.
      if (formatter_ && n >= 0 && n <= 100) {
        // Kept in 64 bits so that the product below cannot overflow. 50% of 301 paragraphs gives
        // paragraph 150. A number above 100 goes nowhere, and the line is just cleared.
        const int64_t count = book_->ParagraphCount(part);
        PushHistory();
        GoTo(TextPosition(static_cast<int32_t>(n * count / 100), 0, part));
      }
      ClearInput();
      return;
    case Parsed::kParagraph:
      if (formatter_) {
        TextPosition p(n, m, part);
        formatter_->StepForward(p);
        PushHistory();
        GoTo(p);
      }
      ClearInput();
      return;
    case Parsed::kLocation:
      if (formatter_) {
        // The number counts steps of 2048: "3L" is offset 6144. From 1048576 on the product no
        // longer fits 32 bits and is held at INT32_MAX.
        const int64_t offset = std::min<int64_t>(static_cast<int64_t>(n) * 2048, INT32_MAX);
        const int32_t paragraph = book_->DocumentFor(part)->FindParagraph(part, static_cast<int32_t>(offset));
        GoTo(TextPosition(paragraph, 0, part));
      }
      ClearInput();
      return;
    case Parsed::kText:
      // Only in part -1 is typed text looked up as a word, again with each character, so the page
      // follows the typing. No history is recorded here, or every letter could leave an entry. The
      // line is kept for more letters.
      if (formatter_ && part == -1) {
        TextPosition found;
        if (book_->LookUpWord(inputText_, &found)) {
          GoTo(found);
          lastLookedUpWord_ = inputText_;
        }
      }
      KeepInput();
      return;
    case Parsed::kIncomplete:
      KeepInput();
      return;
  }
}

void ReaderView::KeepInput() {
  inputVisible_ = true;
  // Set again with every kept character, so the period counts from the last one typed.
  host_->SetTimer(kInputBoxTimer, kInputBoxPeriod);
  if (popupVisible_) {
    HidePopup();
    // While a popup is being taken away the box is left to the coming repaint, instead of being
    // drawn at once as below.
    InvalidateLogical(inputRect_);
    return;
  }
  DrawContext dc;
  if (OpenContext(dc, nullptr)) PaintInputBox(dc);
}

void ReaderView::ClearInput() {
  inputText_.clear();
  // Without this a tick still pending from the cleared line could hide the box of the next one
  // early.
  host_->KillTimer(kInputBoxTimer);
  HideInput();
}

}  // namespace korvo
