// The stylus on the page: a drag selects text across lines and columns, a tap without one is
// handed to the tap action, a lift over a selection opens its menu, a double tap toggles full
// screen; "Copy" puts the selection on the clipboard, paragraphs joined by CR LF.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "document/book.h"
#include "layout/draw_context.h"
#include "view/command_ids.h"
#include "view/context_menu.h"
#include "view/key_map.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr int32_t kDragDistance = 5;  // stylus movement, in x or in y, that makes a press a drag

// The stretch of a line's characters that carry the highlight, as [first, last).
struct Lit {
  int32_t first = 0;
  int32_t last = 0;
  bool operator==(const Lit& o) const { return first == o.first && last == o.last; }
};

Lit LitOf(const LayoutLine& line) {
  Lit lit;
  const int32_t n = static_cast<int32_t>(line.attrs.Count());
  const uint16_t* attrs = line.attrs.Data();
  int32_t i = 0;
  while (i < n && !(attrs[i] & attr::kHighlight)) ++i;
  lit.first = lit.last = i;
  while (lit.last < n && (attrs[lit.last] & attr::kHighlight)) ++lit.last;
  return lit;
}

}  // namespace

// ---- the selection ----

TextPosition ReaderView::SelectionStart() const { return formatter_ ? formatter_->HighlightStart() : TextPosition(); }

int32_t ReaderView::SelectionLength() const { return formatter_ ? formatter_->HighlightLength() : 0; }

void ReaderView::SetSelection(const TextPosition& start, int32_t length) {
  if (!formatter_) return;
  const LineArray& lines = formatter_->Lines();
  const size_t count = lines.empty() ? 0 : lines.size() - 1;  // the end marker shows nothing
  std::vector<Lit> before(count);
  for (size_t i = 0; i < count; ++i) before[i] = LitOf(lines[i]);
  if (!formatter_->SetHighlight(start, std::max(length, 0))) return;
  // Only the lines whose highlighted stretch changed are painted again.
  size_t i = 0;
  for (int32_t c = 0; c < formatter_->Columns(); ++c) {
    const int32_t n = formatter_->ColumnLines(c).Count();
    for (int32_t k = 0; k < n && i < count; ++k, ++i) {
      if (!(LitOf(lines[i]) == before[i])) InvalidateLogical(LineRect(c, k));
    }
  }
}

bool ReaderView::SelectedText(std::u16string* text) const {
  int32_t remaining = SelectionLength();
  if (!book_ || remaining <= 0) return false;
  const TextPosition start = SelectionStart();
  text->clear();
  const std::u16string first = ParagraphText(start.part, start.paragraph);
  if (start.offset >= 0 && static_cast<size_t>(start.offset) < first.size()) {
    const int32_t take = std::min<int32_t>(remaining, static_cast<int32_t>(first.size()) - start.offset);
    text->append(first, static_cast<size_t>(start.offset), static_cast<size_t>(take));
    remaining -= take;
  }
  const int32_t count = book_->ParagraphCount(start.part);
  for (int32_t p = start.paragraph + 1; remaining > 0 && p >= 0 && p < count; ++p) {
    const std::u16string next = ParagraphText(start.part, p);
    const int32_t take = std::min<int32_t>(remaining, static_cast<int32_t>(next.size()));
    text->append(u"\r\n");
    text->append(next, 0, static_cast<size_t>(take));
    remaining -= take;
  }
  return true;
}

void ReaderView::Copy() {
  std::u16string text;
  if (SelectedText(&text)) host_->SetClipboardText(text);  // a clipboard that refuses it says nothing
}

// ---- hit testing ----

Rect ReaderView::LineRect(int32_t column, int32_t index) const {
  if (!formatter_ || column < 0 || column >= formatter_->Columns() || index < 0) return Rect();
  const ColumnView lines = formatter_->ColumnLines(column);
  if (index >= lines.Count()) return Rect();
  Rect rect;
  rect.left = column * columnWidth_;
  rect.right = rect.left + columnWidth_;
  for (int32_t k = 0; k < index; ++k) rect.top += lines.Line(k).height;
  rect.bottom = rect.top + lines.Line(index).height;
  return rect;
}

bool ReaderView::HitTest(Point at, TextPosition* position) const {
  if (!formatter_) {
    *position = TextPosition();
    return false;
  }
  if (at.x < 0) {
    *position = formatter_->Top();
    return false;
  }
  const int32_t column = at.x / columnWidth_;
  if (column >= formatter_->Columns()) {
    *position = formatter_->End();
    return false;
  }
  const ColumnView lines = formatter_->ColumnLines(column);
  if (lines.Count() == 0) {
    *position = formatter_->End();
    return false;
  }
  if (at.y < 0) {
    *position = lines.Line(0).start;
    return false;
  }
  int32_t top = 0;
  int32_t k = 0;
  while (k < lines.Count() && at.y >= top + lines.Line(k).height) top += lines.Line(k++).height;
  if (k == lines.Count()) {
    const LayoutLine& last = lines.Line(k - 1);
    *position = last.start.Advanced(last.length);
    return false;
  }
  const LayoutLine& line = lines.Line(k);
  *position = line.start;
  if (line.IsPictureSlice()) return false;
  int32_t x = at.x - column * columnWidth_ - line.x - settings_.margins;
  if (x < 0) return false;
  const int32_t n = std::min(line.Size(), static_cast<int32_t>(line.widths.Count()));
  for (int32_t i = 0; i < n; ++i) {
    x -= line.widths[i];
    if (x < 0) {
      *position = line.start.Advanced(i);
      return true;
    }
  }
  *position = line.start.Advanced(line.length);
  return false;
}

// ---- the stylus ----

void ReaderView::UpdateSelectionFromStylus() {
  if (!formatter_) return;
  Point first = pressPoint_;
  Point second = currentPoint_;
  surface_.PointFromScreen(first, clientRect_);
  surface_.PointFromScreen(second, clientRect_);
  TextPosition a;
  TextPosition b;
  HitTest(first, &a);
  HitTest(second, &b);
  const int32_t d = formatter_->CharDistance(a, b);
  if (d >= 0) {
    SetSelection(a, d);
  } else {
    SetSelection(b, -d);
  }
  if (std::abs(currentPoint_.x - pressPoint_.x) >= kDragDistance ||
      std::abs(currentPoint_.y - pressPoint_.y) >= kDragDistance) {
    dragging_ = true;
  }
}

void ReaderView::OnLButtonDown(Point at) {
  StopAutoscroll();
  pressPoint_ = currentPoint_ = previousPoint_ = at;
  tracking_ = true;
  dragging_ = SelectionLength() > 0;
  host_->SetCapture();
  UpdateSelectionFromStylus();
}

void ReaderView::OnMouseMove(Point at) {
  if (!tracking_) return;
  currentPoint_ = at;
  UpdateSelectionFromStylus();
  previousPoint_ = at;
}

void ReaderView::OnLButtonUp(Point at) {
  StopAutoscroll();
  if (!tracking_) return;
  currentPoint_ = at;
  UpdateSelectionFromStylus();
  tracking_ = false;
  host_->ReleaseCapture();
  const int32_t length = SelectionLength();
  if (length > 0) {
    // Offered for a middle-click paste as well, as a desktop's selection is.
    std::u16string text;
    if (SelectedText(&text)) host_->SetPrimarySelection(text);
    if (const uint32_t chosen = RunContextMenu(at)) host_->QueueCommand(chosen);
  } else if (!dragging_) {
    TapAction(at);
  }
}

void ReaderView::OnLButtonDblClk(Point at) {
  Point page = at;
  surface_.PointFromScreen(page, clientRect_);
  // The status bar's height counts even when the bar is hidden.
  if (page.y < pageHeight_ - statusHeight_) host_->QueueCommand(command::kFullscreen);
}

void ReaderView::OnMouseWheel(int32_t notches) {
  // Each notch counts as a repeat of a held key: a wheel spun over a slow page leaves one
  // page turn waiting, not a pile of them.
  const uint32_t command = notches > 0 ? command::kPageForward : command::kPageBackward;
  for (int32_t i = std::abs(notches); i > 0; --i) KeyInput::Queue(command, true, *host_);
}

// ---- the selection's menu ----

uint32_t ReaderView::RunContextMenu(Point at) {
  std::vector<ContextMenu::Item> items = {{u"Copy", command::kCopy}, {u"Add bookmark...", command::kAddBookmark}};
  if (CurrentDictionaryName() != u":Disable") items.push_back({u"Lookup in dictionary...", command::kLookUpInDictionary});
  return RunMenu(std::move(items), at);
}

uint32_t ReaderView::RunMenu(std::vector<ContextMenu::Item> items, Point at) {
  ContextMenu menu(std::move(items), settings_.orientation);
  Rect rect;
  {
    DrawContext dc;
    if (!OpenContext(dc, nullptr)) return 0;
    rect = menu.Place(dc, at, clientRect_);
  }
  host_->RunPopup(menu, rect);
  return menu.Result();
}

}  // namespace korvo
