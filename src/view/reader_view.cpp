/*
 * Turns the client rectangle, the display settings and a book into page geometry, has the
 * formatter lay lines out in it, and paints those lines in columns with the status bar, input box
 * and popup over them. Painting works in logical page coordinates; the surface turns them to the
 * screen with the help of clientRect_. A new book, new settings or a new size goes through
 * Relayout, and OnPaint then only reads the finished lines. The painters share one context's
 * colours, so several of them put the page colours back when they finish. FirstShow has to run
 * before settings can lay out a page, because until then clientRect_ is empty.
 */
#include "view/reader_view.h"

#include <algorithm>

#include "bookmarks/bookmark_store.h"
#include "document/book.h"
#include "document/book_record.h"
#include "document/bookmark_list.h"
#include "document/paragraph.h"
#include "layout/draw_context.h"
#include "layout/font_cache.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "view/color_themes.h"

namespace korvo {

namespace {

constexpr ColorRef kPictureBackground = Rgb(0, 0, 0);
constexpr int32_t kInputBoxMaxWidth = 400;
constexpr int32_t kPopupMargin = 2;
// With neither of these fields in the bar, UpdateStatusTimer keeps the periodic timer off.
constexpr uint32_t kStatusClockFields = kProgressTime | kProgressBattery;

// The two orientations whose page is as wide as the window is high; Relayout swaps the sides for
// these and for no other value.
bool Rotated(int32_t orientation) { return orientation == 900 || orientation == 2700; }

}  // namespace

ReaderView::ReaderView(WindowHost* host) : host_(host) {
  ApplySettings(DisplaySettings::Load(), ColorThemes::InUse());
}

// The position is read from the formatter and written through the book, so SaveOnExit has to come
// before either is released.
ReaderView::~ReaderView() {
  SaveOnExit();
  formatter_.reset();  // it reads the book, so it goes first
  book_.reset();
}

void ReaderView::SaveOnExit() {
  if (ended_) return;
  // Set before the work starts, so the destructor's call after an explicit one returns at once.
  ended_ = true;
  // The button registration is program-wide. It is released only while this view's owner still
  // holds it; otherwise another owner would lose its buttons.
  if (buttonOwner_ && KeyMap::ButtonOwner() == buttonOwner_) KeyMap::GrabButtons(nullptr);
  for (uint32_t id : {kSavePositionTimer, kInputBoxTimer, kAutoscrollTimer, kStatusTimer}) host_->KillTimer(id);
  if (autoscrollTimer_) host_->HoldOffScreenSaver(false);
  autoscrollTimer_ = 0;
  statusTimer_ = 0;
  SavePosition();
  // Trimming the records is writing them too, which a view over read-only records must not do.
  const BookRecord* record = book_ ? book_->Record() : nullptr;
  // With no book or no record there is nothing to mark as read-only, and the pruning goes ahead.
  if (record && record->ReadOnly()) return;
  const ParameterDefault* keep = FindParameterDefault(param::kNumBookmarks);
  BookmarkStore::Prune(Settings::GetInt(param::kSection, param::kNumBookmarks, keep ? keep->number : 64));
}

// Colours move no line, so the page is repainted without a new layout. The picture options are
// handed over only when dimming really changes, which spares decoding the pictures again for a
// mere change of theme.
void ReaderView::ApplyColors(const ColorTable& colors, bool dimPictures) {
  colors_ = colors;
  if (book_ && book_->Pictures().dimmed != dimPictures) {
    PictureOptions pictures = book_->Pictures();
    pictures.dimmed = dimPictures;
    book_->SetPictureOptions(pictures);
  }
  host_->Invalidate(nullptr);
}

// The colours in use are applied even when the write failed; the result only reports whether the
// choice was stored.
bool ReaderView::ToggleNightMode() {
  const bool written = ColorThemes::ToggleNightMode();
  ApplyColors(ColorThemes::InUse(), ColorThemes::DimPictures());
  return written;
}

// The font cache and the surface come first because Relayout measures with them. The formatter
// calls repeat those SetBook makes for a new formatter, so a setting added in one place is needed
// in the other too.
void ReaderView::ApplySettings(const DisplaySettings& settings, const ColorTable& colors) {
  settings_ = settings;
  colors_ = colors;
  FontCache& cache = FontCache::Instance();
  cache.SetParameters(settings_.fontFace, settings_.fontSize, settings_.fontBold, settings_.fontCleartype,
                      settings_.orientation);
  if (IsUsableFontCacheSize(settings_.fontCacheSize)) cache.SetCacheSize(settings_.fontCacheSize);
  surface_.SetOrientation(settings_.orientation);
  if (formatter_) {
    formatter_->SetJustify(settings_.justify);
    formatter_->SetHyphenate(settings_.hyphenate);
    formatter_->SetLineSpacing(settings_.lineSpacing);
    formatter_->SetHyphenLanguage(settings_.hyphenLanguage, settings_.russianPatterns);
  }
  if (clientRect_.IsEmpty()) return;  // not shown yet: FirstShow lays the page out
  Relayout();
  UpdateStatusTimer();
  host_->Invalidate(nullptr);
}

// OnPaint passes its PaintInfo; measuring and immediate drawing pass null. A false result means
// there is nothing to draw on, and callers then give up without painting.
bool ReaderView::OpenContext(DrawContext& dc, PaintInfo* paint) {
  return dc.Open(host_, paint, colors_[ColorTable::kText], BackgroundColor());
}

ColorRef ReaderView::BackgroundColor() const {
  return textDocument_ ? colors_[ColorTable::kBackground] : kPictureBackground;
}

const BookmarkList* ReaderView::Bookmarks() const {
  return book_ && book_->Record() ? book_->Record()->Bookmarks() : nullptr;
}

void ReaderView::FirstShow() {
  clientRect_ = host_->ClientRect();
  MeasureStatusHeight();  // before the first layout, so the first page already leaves room for the bar
  Relayout();
  // Kept so that SaveOnExit can tell whether the buttons are still this view's. A host without hot
  // keys gives null, and nothing is grabbed.
  buttonOwner_ = host_->HotKeys();
  if (buttonOwner_) KeyMap::GrabButtons(buttonOwner_);
  host_->SetTimer(kSavePositionTimer, kSavePositionPeriod);
  UpdateStatusTimer();
}

void ReaderView::MeasureStatusHeight() {
  DrawContext dc;
  if (!OpenContext(dc, nullptr)) return;
  dc.SelectFontSize(9, fontflag::kNeverBold | fontflag::kTahoma, true);
  // The bar is two pixels lower than a line of its font, so a line height of 13 gives 11. If no
  // context opens, the height keeps its old value, at first 0.
  statusHeight_ = std::max(0, dc.GetLineMetrics().height - 2);
}

void ReaderView::UpdateStatusTimer() {
  if (StatusShown() && (settings_.progressBar & kStatusClockFields)) {
    host_->SetTimer(kStatusTimer, kStatusPeriod);
    statusTimer_ = kStatusTimer;
  } else {
    host_->KillTimer(kStatusTimer);
    statusTimer_ = 0;
  }
}

TextPosition ReaderView::ReadingPosition() const {
  if (!formatter_) return TextPosition();
  const TextPosition& top = formatter_->Top();
  if (top.part != -1) return top;
  // The dictionary is not the book: its place is not remembered, but the place it was entered
  // from is, or else the one the book's record holds.
  TextPosition inBook;
  if (history_.LastOutsideDictionary(&inBook)) return inBook;
  return book_ && book_->Record() ? book_->Record()->Position() : TextPosition();
}

void ReaderView::SavePosition() {
  if (book_ && formatter_) book_->SavePosition(ReadingPosition());
}

void ReaderView::SetBook(std::unique_ptr<Book> book) {
  // A book without a main document is dropped like a null one, and the current book stays on the
  // page.
  if (!book || !book->MainDocument()) return;
  // The old book's position is written while its formatter still exists; the formatter then goes
  // before the book it reads.
  SavePosition();
  formatter_.reset();
  book_ = std::move(book);
  // The view owns the dictionary document and it outlives the books, so each new book has to be
  // pointed at it again.
  if (dictionaryDocument_) book_->SetDictionaryDocument(dictionaryDocument_.get());
  // Needed before Relayout: StatusShown depends on it, and so does the height left for text.
  textDocument_ = !book_->MainDocument()->IsPicture();
  formatter_ = std::make_unique<LineFormatter>(book_.get());
  formatter_->SetJustify(settings_.justify);
  formatter_->SetHyphenate(settings_.hyphenate);
  formatter_->SetLineSpacing(settings_.lineSpacing);
  formatter_->SetHyphenLanguage(settings_.hyphenLanguage, settings_.russianPatterns);
  // Relayout builds the page from the formatter's top, so the remembered position has to be in
  // place first.
  formatter_->SetTop(book_->Record() ? book_->Record()->Position() : TextPosition());
  findPosition_ = formatter_->DocumentEnd();
  history_.Clear();
  SavePosition();
  Relayout();
  markerColumn_ = markerLine_ = -1;
  tracking_ = dragging_ = false;
  lastListIndex_ = -1;
  status_.Reset();  // the last book's chapter title must not stay on
  popupVisible_ = false;
  host_->Invalidate(nullptr);
  UpdateStatusTimer();
}

void ReaderView::DocumentRebuilt() {
  if (!book_ || !book_->MainDocument() || !formatter_) return;
  textDocument_ = !book_->MainDocument()->IsPicture();
  status_.Reset();
  lastListIndex_ = -1;
  formatter_->SetTop(TextPosition());
  // Read in another code page, the book may be in another language.
  formatter_->SetHyphenLanguage(settings_.hyphenLanguage, settings_.russianPatterns);
  Relayout();
  host_->Invalidate(nullptr);
  UpdateStatusTimer();
}

// Unlike DocumentRebuilt, this keeps the formatter's top, so reading goes on from the same
// position while the lines around it are made anew.
void ReaderView::DocumentRestyled() {
  if (!book_ || !book_->MainDocument() || !formatter_) return;
  status_.Reset();
  Relayout();
  host_->Invalidate(nullptr);
}

void ReaderView::Relayout() {
  pageWidth_ = clientRect_.Width();
  pageHeight_ = clientRect_.Height();
  // A 240 by 320 window at orientation 900 gives a logical page 320 wide and 240 high.
  if (Rotated(settings_.orientation)) std::swap(pageWidth_, pageHeight_);
  textHeight_ = std::max(1, pageHeight_ - (StatusShown() ? statusHeight_ : 0));
  // Whole pixels only: 320 over 3 columns gives 106 each, and OnPaint fills the 2 left over. The
  // lower bound of 1 keeps a tiny window from giving the formatter a zero width.
  columnWidth_ = std::max(1, pageWidth_ / std::max(1, settings_.columns));
  DrawContext dc;
  if (OpenContext(dc, nullptr)) {
    dc.SelectFont(3, 0, false);
    const int32_t h = dc.GetLineMetrics().height;
    const int32_t w = std::min(std::max(pageWidth_, 0), kInputBoxMaxWidth);
    inputRect_.left = (pageWidth_ - w) / 2;
    inputRect_.right = inputRect_.left + w;
    inputRect_.top = 20;
    // The box is the line height plus 4. PaintInputBox starts the text 2 below the top, so a line
    // of 16 has the box from 20 to 40 and the text from 22 to 38.
    inputRect_.bottom = h + 24;
    if (formatter_) {
      formatter_->SetGeometry(columnWidth_, settings_.margins, textHeight_, settings_.columns,
                              settings_.orientation);
      formatter_->Relayout(dc);
    }
  }
  // The popup's rectangle was worked out for the old geometry, so the popup does not survive a new
  // layout.
  popupVisible_ = false;
}

void ReaderView::OnSize(uint32_t /*type*/, int32_t cx, int32_t cy) {
  // A zero size, as when a window is minimised, keeps the last layout instead of squeezing the
  // page to nothing.
  if (cx == 0 || cy == 0) return;
  clientRect_ = host_->ClientRect();
  Relayout();
}

void ReaderView::InvalidateLogical(const Rect& rect) {
  Rect screen = rect;
  surface_.RectToScreen(screen, clientRect_);
  host_->Invalidate(&screen);
}

void ReaderView::ShowInput(const std::u16string& text) {
  inputText_ = text;
  inputVisible_ = true;
  InvalidateLogical(inputRect_);
}

void ReaderView::HideInput() {
  if (!inputVisible_) return;
  inputVisible_ = false;
  InvalidateLogical(inputRect_);
}

void ReaderView::ShowPopup(const std::u16string& text, LineArray lines, const Rect& rect) {
  // The old box is invalidated too, since the new one may not cover it.
  if (popupVisible_) InvalidateLogical(popupRect_);
  popupText_ = text;
  popupLines_ = std::move(lines);
  popupRect_ = rect;
  popupVisible_ = true;
  InvalidateLogical(popupRect_);
}

void ReaderView::HidePopup() {
  if (!popupVisible_) return;
  popupVisible_ = false;
  InvalidateLogical(popupRect_);
}

// ---- painting ----

void ReaderView::Fill(DrawContext& dc, const Rect& rect, ColorRef color) {
  // A filled rectangle leaves its colour as the context's back colour, while an empty one leaves
  // the context untouched. Callers that draw text afterwards have to set their own back colour.
  if (rect.IsEmpty()) return;
  dc.SetBackColor(color);
  surface_.FillRect(*dc.Dc(), clientRect_, rect);
}

void ReaderView::OnPaint() {
  // Read before the context opens, because beginning a paint on Windows clears the update region.
  Rect update = host_->UpdateRect();
  if (update.IsEmpty()) return;
  surface_.ScreenRectToLogical(update, clientRect_);
  const bool status = StatusShown();
  const BookmarkList* store = Bookmarks();
  // One query over the whole page spares the search line by line when no bookmark lies on it.
  const bool drawBookmarks =
      status && formatter_ && store && store->HasBookmarkBetween(formatter_->Top(), formatter_->End());
  PaintInfo paint;
  DrawContext dc;
  if (!OpenContext(dc, &paint)) return;

  const int32_t columnBottom = pageHeight_ - (status ? statusHeight_ : 0);
  Rect column{0, 0, columnWidth_, columnBottom};
  for (int32_t i = 0; i < settings_.columns; ++i) {
    if (column.Intersects(update)) {
      const ColumnView lines = formatter_ ? formatter_->ColumnLines(i) : ColumnView(nullptr, 0);
      PaintColumn(dc, update, column, lines, settings_.margins, drawBookmarks);
    }
    column.left += columnWidth_;
    column.right += columnWidth_;
  }
  // The pixels a page width not divisible by the column count leaves over.
  const Rect rest{column.left, 0, pageWidth_, columnBottom};
  if (rest.Intersects(update)) Fill(dc, rest, BackgroundColor());
  DrawMarker(dc, update);

  if (status && StatusRect().Intersects(update)) {
    RefreshStatus();
    DrawStatusBar(dc);
  }
  // The input box and then the popup are painted last, so they lie over the columns, the marker
  // and the bar.
  if (inputVisible_ && inputRect_.Intersects(update)) PaintInputBox(dc);
  if (popupVisible_ && popupRect_.Intersects(update)) PaintPopup(dc);
  dc.Close();
}

// ---- status bar ----

Rect ReaderView::StatusRect() const { return Rect{0, pageHeight_ - statusHeight_, pageWidth_, pageHeight_}; }

StatusBar::Source ReaderView::StatusSource() const {
  StatusBar::Source source;
  source.book = book_.get();
  source.store = Bookmarks();
  if (formatter_) {
    source.top = formatter_->Top();
    source.end = formatter_->End();
  }
  source.fields = settings_.progressBar;
  source.autoscrollDelay = settings_.autoScrollDelay;
  source.autoscrollRunning = AutoscrollRunning();
  return source;
}

bool ReaderView::RefreshStatus() { return status_.Refresh(StatusSource()); }

void ReaderView::DrawStatusBar(DrawContext& dc) {
  status_.Draw(dc, surface_, clientRect_, StatusRect(), StatusSource(), colors_, BackgroundColor());
  dc.SetTextColor(colors_[ColorTable::kText]);
  dc.SetBackColor(BackgroundColor());
}

void ReaderView::RedrawStatusNow() {
  if (!StatusShown()) return;
  DrawContext dc;
  if (!OpenContext(dc, nullptr)) return;
  RefreshStatus();
  DrawStatusBar(dc);
}

void ReaderView::UpdateStatusIfChanged() {
  // The values are refreshed even while the bar is hidden; drawing needs both a change and a
  // visible bar.
  if (!RefreshStatus() || !StatusShown()) return;
  DrawContext dc;
  if (OpenContext(dc, nullptr)) DrawStatusBar(dc);
}

void ReaderView::PaintColumn(DrawContext& dc, const Rect& update, const Rect& columnRect, const ColumnView& lines,
                             int32_t margin, bool drawBookmarks) {
  const ColorRef background = BackgroundColor();
  dc.SetTextColor(colors_[ColorTable::kText]);
  dc.SetBackColor(background);
  int32_t y = columnRect.top;
  for (int32_t k = 0; k < lines.Count(); ++k) {
    const LayoutLine& line = lines.Line(k);
    const Rect lineRect{columnRect.left, y, columnRect.right, y + line.height};
    if (lineRect.Intersects(update)) PaintLine(dc, lineRect, margin, line);
    // Lines outside the update rectangle are not painted, but their heights still count, or the
    // lines below would move up.
    y += line.height;
  }
  if (y < columnRect.bottom) Fill(dc, Rect{columnRect.left, y, columnRect.right, columnRect.bottom}, background);
  if (!drawBookmarks || lines.Count() == 0) return;
  // Ticks wait for a second pass, when every background is down and can no longer cover them.
  dc.SetPenColor(colors_[ColorTable::kBookmarkTick]);
  y = columnRect.top;
  for (int32_t k = 0; k < lines.Count(); ++k) {
    const LayoutLine& line = lines.Line(k);
    // A line ends where the next begins. For the last line this reads the entry at Count(), so the
    // view must have one there; the popup's plain array is painted with drawBookmarks false and
    // never gets here.
    PaintBookmarkTicks(dc, columnRect.left, margin, y, line, line.start, lines.Line(k + 1).start);
    y += line.height;
  }
}

void ReaderView::PaintLine(DrawContext& dc, const Rect& lineRect, int32_t margin, const LayoutLine& line) {
  DeviceContext& device = *dc.Dc();
  const bool clip = (line.flags & lineflag::kClipped) != 0;
  Rect savedClip;
  if (clip) {
    // A line taller than its column: what lies below the column stays off the page.
    savedClip = device.ClipBox();
    Rect screen = lineRect;
    surface_.RectToScreen(screen, clientRect_);
    device.IntersectClipRect(screen);
  }
  const int32_t offset = margin + line.x;
  const ColorRef background = BackgroundColor();
  if (line.flags & lineflag::kPicture) {
    PictureInfo info;
    // The line's ascent stands where PaintRuns passes a character's width, so on a picture line it
    // is not a text baseline.
    if (formatter_ &&
        formatter_->Source().GetPicture(line.picture.c_str(), background, line.ascent, line.pictureMaxHeight,
                                        settings_.orientation, &info) &&
        info.bitmap) {
      if (offset != 0) Fill(dc, Rect{lineRect.left, lineRect.top, lineRect.left + offset, lineRect.bottom}, background);
      Fill(dc, Rect{lineRect.left + offset + info.width, lineRect.top, lineRect.right, lineRect.bottom}, background);
      // A tall picture can be spread over several lines, each showing its own rows: sliceTop 200
      // with a height of 100 shows rows 200 to 299.
      surface_.BlitSlice(device, *info.bitmap, lineRect.left + offset, lineRect.top, line.height, clientRect_,
                         info.width, info.height, line.sliceTop);
    } else {
      Fill(dc, lineRect, background);
    }
  } else if (line.flags & lineflag::kPlain) {
    dc.SelectFont(0, 0, false);
    const int32_t fontAscent = dc.GetLineMetrics().ascent;
    dc.SetBackColor(background);
    surface_.TextOut(device, lineRect.left + offset, lineRect.top + line.ascent - fontAscent, clientRect_, lineRect,
                     line.text.Data(), line.Size(), line.widths.Data(), kEtoOpaque);
  } else {
    PaintRuns(dc, lineRect, offset, line);
  }
  if (clip) device.SetClipRect(&savedClip);
}

void ReaderView::PaintRuns(DrawContext& dc, const Rect& lineRect, int32_t offset, const LayoutLine& line) {
  DeviceContext& device = *dc.Dc();
  const ColorRef background = BackgroundColor();
  const int32_t L = lineRect.left;
  const int32_t R = lineRect.right;
  const int32_t T = lineRect.top;
  // The shortest of the three arrays sets the limit, so a line with missing attributes or widths
  // is cut short instead of read past its end.
  const int32_t n = std::min({line.Size(), static_cast<int32_t>(line.attrs.Count()),
                              static_cast<int32_t>(line.widths.Count())});
  const uint16_t* attrs = line.attrs.Data();
  const int32_t* widths = line.widths.Data();
  const char16_t* text = line.text.Data();
  bool highlighted = false;
  for (int32_t i = 0; i < n && !highlighted; ++i) highlighted = (attrs[i] & attr::kHighlight) != 0;
  uint32_t options = kEtoOpaque;
  // Without a highlight the whole line is filled once and the text drawn with no background, so a
  // run cannot cut off the overhang of the one before it. With a highlight each run paints its own
  // background.
  if (!highlighted) {
    Fill(dc, lineRect, background);
    options = 0;
  }
  Rect run{L, lineRect.top, L, lineRect.bottom};
  int32_t index = 0;
  int32_t a = offset;
  Paragraph paragraph;  // fetched for the first picture character
  bool fetched = false;
  while (index < n) {
    const int32_t x = L + a;
    run.right = x;
    const uint16_t w = attrs[index];
    int32_t runLength = 1;
    // A picture character is a run by itself, because each has its own bitmap; other characters
    // join while their attribute words are equal.
    if (!(w & attr::kPicture)) {
      while (index + runLength < n && attrs[index + runLength] == w) ++runLength;
    }
    for (int32_t j = 0; j < runLength; ++j) run.right += widths[index + j];
    const bool last = index + runLength == n;
    // An unhighlighted last run reaches the column's edge and clears the rest of the line. A
    // highlighted one stops at its text, and the fill after the loop does the rest.
    if (last && !(w & attr::kHighlight)) run.right = R;
    dc.SelectFont(attr::SizeStep(w), w & fontflag::kAttributeMask, false);
    const int32_t fontAscent = dc.GetLineMetrics().ascent;
    if ((w & attr::kHighlight) && a != 0 && run.left == L) {
      // The indent and margin before a highlighted first run keep the page background.
      Fill(dc, Rect{L, lineRect.top, L + a, lineRect.bottom}, background);
      run.left = L + a;
      // Goes round again with the same index. With run.left now past L the test fails, and the run
      // is drawn on the second pass.
      continue;
    }
    dc.SetTextColor(colors_[attr::ColorIndex(w)]);
    dc.SetBackColor((w & attr::kHighlight) ? colors_[ColorTable::kHighlightedBackground] : background);
    // Puts fonts of different sizes on one baseline: with a line ascent of 20, a font of ascent 15
    // starts 5 below the line's top.
    const int32_t y = T + line.ascent - fontAscent;
    if (w & attr::kPicture) {
      static const char16_t kSpace = u' ';
      // The space paints the run's background across the picture's width, which still shows when
      // the picture is missing or smaller.
      surface_.TextOut(device, x, y, clientRect_, run, &kSpace, 1, widths + index, options);
      if (!fetched && formatter_) {
        paragraph = formatter_->Source().GetParagraph(line.start.part, line.start.paragraph);
        fetched = true;
      }
      // A picture character's code is an index into its paragraph's refs; one beyond their count
      // draws no picture.
      const uint32_t k = text[index];
      PictureInfo info;
      if (k < paragraph.refs.Count() &&
          formatter_->Source().GetPicture(paragraph.refs[k].target, dc.BackColor(), widths[index], line.height,
                                          settings_.orientation, &info) &&
          info.bitmap) {
        // The picture stands on the baseline: with an ascent of 30 and a height of 24 its top is 6
        // below the line's top.
        surface_.BlitSlice(device, *info.bitmap, x, T + line.ascent - info.height, info.height, clientRect_,
                           info.width, info.height, 0);
      }
    } else {
      surface_.TextOut(device, x, y, clientRect_, run, text + index, runLength, widths + index, options);
    }
    a = run.right - L;
    run.left = run.right;
    index += runLength;
  }
  if (highlighted && run.right < R) Fill(dc, Rect{run.right, lineRect.top, R, lineRect.bottom}, background);
  dc.SetTextColor(colors_[ColorTable::kText]);
  dc.SetBackColor(background);
}

void ReaderView::PaintBookmarkTicks(DrawContext& dc, int32_t columnLeft, int32_t margin, int32_t lineTop,
                                    const LayoutLine& line, TextPosition from, const TextPosition& to) {
  const BookmarkList* store = Bookmarks();
  if (!store) return;
  DeviceContext& device = *dc.Dc();
  while (store->FirstBookmarkBetween(&from, to)) {
    // The search has moved `from` to the bookmark it found. In a line starting at offset 120, a
    // bookmark at 125 gets its tick after 5 characters; one in another paragraph goes to the
    // line's end.
    int32_t before = from.paragraph == line.start.paragraph ? from.offset - line.start.offset : line.Size();
    before = std::clamp(before, 0, line.Size());
    const int32_t x = columnLeft + line.x + margin + line.Advance(before);
    surface_.DrawLine(device, clientRect_, x, lineTop, x, lineTop + line.height);
    surface_.DrawLine(device, clientRect_, x, lineTop, x + 3, lineTop);
    // Steps past the bookmark just drawn; without this the search would find it again and the loop
    // would not end.
    from = from.Advanced(1);
  }
}

void ReaderView::RepaintLine(int32_t column, int32_t index, std::optional<ColorRef> underline) {
  if (!formatter_ || column < 0 || column >= settings_.columns || index < 0) return;
  const ColumnView lines = formatter_->ColumnLines(column);
  if (index >= lines.Count()) return;
  DrawContext dc;
  if (!OpenContext(dc, nullptr)) return;
  const LayoutLine& line = lines.Line(index);
  Rect rect;
  rect.left = column * columnWidth_;
  rect.right = rect.left + columnWidth_;
  for (int32_t k = 0; k < index; ++k) rect.top += lines.Line(k).height;
  rect.bottom = rect.top + line.height;
  dc.SetTextColor(colors_[ColorTable::kText]);
  dc.SetBackColor(BackgroundColor());
  PaintLine(dc, rect, settings_.margins, line);
  dc.SetPenColor(colors_[ColorTable::kBookmarkTick]);
  PaintBookmarkTicks(dc, rect.left, settings_.margins, rect.top, line, line.start, lines.Line(index + 1).start);
  if (underline) {
    dc.SetPenColor(*underline);
    // Drawn on the line's own bottom row, so painting the line again without an underline wipes
    // it.
    surface_.DrawLine(*dc.Dc(), clientRect_, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
  }
  // Below a column's last line the page is cleared to its very bottom, status bar included, so the
  // bar has to be drawn again.
  if (index == lines.Count() - 1) {
    Fill(dc, Rect{rect.left, rect.bottom, rect.right, pageHeight_}, BackgroundColor());
    if (StatusShown()) {
      RefreshStatus();
      DrawStatusBar(dc);
    }
  }
}

void ReaderView::PaintInputBox(DrawContext& dc) {
  dc.SelectFont(3, fontflag::kBold, false);
  dc.SetBackColor(colors_[ColorTable::kUserInputBackground]);
  dc.SetTextColor(colors_[ColorTable::kUserInputColor]);
  surface_.TextOut(*dc.Dc(), inputRect_.left + 2, inputRect_.top + 2, clientRect_, inputRect_, inputText_.data(),
                   static_cast<int32_t>(inputText_.size()), nullptr, kEtoOpaque);
  dc.SetTextColor(colors_[ColorTable::kText]);
  dc.SetBackColor(BackgroundColor());
}

void ReaderView::PaintPopup(DrawContext& dc) {
  dc.SetPenColor(colors_[ColorTable::kText]);
  const Rect& r = popupRect_;
  // The right and bottom edges of a rectangle lie just outside it, hence the -1: a box from 10 to
  // 110 has its frame on 10 and 109. The fifth point closes the frame.
  Point frame[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                    {r.left, r.top}};
  surface_.DrawPolyline(*dc.Dc(), clientRect_, frame, 5);
  const Rect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  const ColumnView lines(popupLines_.data(), static_cast<int32_t>(popupLines_.size()));
  // The inside serves as both column and update rectangle, so every line that falls in it is
  // painted and the space below the text is filled.
  PaintColumn(dc, inner, inner, lines, kPopupMargin, false);
}

}  // namespace korvo
