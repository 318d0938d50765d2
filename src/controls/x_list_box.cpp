/*
 * Shows a scrolling list of two-line rows, flat or as a tree that folds. The items lie in tree
 * order with a level each, and visible_ holds, in ascending order, the indices of those that no
 * folded item hides; a row is a place in visible_, an item an index into items_. Added items
 * become rows when Rebuild runs. Painting asks the provider for texts an item lacks, breaks them
 * into two lines and draws them within the widths GeometryOf works out. Keys and the mouse move
 * the selection or fold, and taps are passed on through Notify.
 */
#include "controls/x_list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <numeric>

#include "text/code_page.h"

namespace korvo {

namespace {

constexpr int32_t kIndentPerLevel = 5;
constexpr int32_t kSecondaryGap = 5;   // between line 2 and the secondary text's edge
constexpr int32_t kSecondaryInset = 3;  // from that edge to the secondary text
const QColor kSelectedBackground(16, 32, 255);
const QColor kEvenBackground(251, 242, 233);
const QColor kSecondaryColor(128, 128, 128);

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsWhite(char16_t c) { return IsBlank(c) || IsLineBreak(c); }

// Only exhausted memory can fail in the list (or in an owner's handler), and that must not
// leave an event handler: the event is dropped.
template <typename Action>
void Guarded(Action&& action) {
  try {
    action();
  } catch (const std::exception&) {
  }
}

// The code point at `at` and how many units it takes.
char32_t CodePointAt(const std::u16string& text, size_t at, size_t* units) {
  const char16_t c = text[at];
  // Only a complete surrogate pair takes two units: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
  // = 0x1F600. A lone surrogate is returned as it is with one unit, so a caller still moves
  // forward.
  if (c >= 0xD800 && c < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000) {
    *units = 2;
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00);
  }
  *units = 1;
  return c;
}

// The end of what fits into `width` from `from`, stopping before a line break.
size_t Fit(const std::u16string& text, size_t from, int32_t width, const CharAdvance& advance) {
  int64_t used = 0;
  size_t at = from;
  while (at < text.size() && !IsLineBreak(text[at])) {
    size_t units = 1;
    const char32_t c = CodePointAt(text, at, &units);
    used += advance(c);
    // The character that would pass the width is left out. With a negative width nothing fits and
    // the result is `from`.
    if (used > width) break;
    at += units;
  }
  return at;
}

}  // namespace

RowText LayoutRowText(const std::u16string& text, int32_t firstWidth, int32_t secondWidth, int32_t ellipsisWidth,
                      const CharAdvance& advance) {
  RowText row;
  const size_t n = text.size();
  size_t cut = firstWidth > 0 ? Fit(text, 0, firstWidth, advance) : 0;
  if (cut < n && !IsWhite(text[cut])) {
    // A word cut in two goes to line 2 whole, unless line 1 would then hold nothing.
    size_t space = cut;
    while (space > 0 && !IsWhite(text[space - 1])) --space;
    size_t kept = space;
    while (kept > 0 && IsWhite(text[kept - 1])) --kept;
    // kept is 0 when only white space, or nothing, comes before the cut word. The word is then
    // split where the width ends.
    if (kept > 0) cut = space;
  }
  size_t end = cut;
  while (end > 0 && IsWhite(text[end - 1])) --end;
  row.firstLength = static_cast<int32_t>(end);

  size_t start = cut;
  while (start < n && IsWhite(text[start])) ++start;
  row.secondStart = static_cast<int32_t>(start);
  if (secondWidth <= 0 || start >= n) return row;
  size_t stop = Fit(text, start, secondWidth, advance);
  // White space alone after the fitted part is no reason for an ellipsis. Fit also stops at a line
  // break, so text after a second break is marked as cut off even when the width would have held
  // it.
  size_t rest = stop;
  while (rest < n && IsWhite(text[rest])) ++rest;
  if (rest < n) {
    // The ellipsis needs room of its own, so the line is fitted again. If the width is smaller
    // than the ellipsis, no text is left and the ellipsis stands alone.
    stop = Fit(text, start, secondWidth - ellipsisWidth, advance);
    row.ellipsis = true;
  }
  while (stop > start && IsWhite(text[stop - 1])) --stop;
  row.secondLength = static_cast<int32_t>(stop - start);
  return row;
}

XListBox::XListBox(QWidget* parent) : QAbstractScrollArea(parent) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  font.setBold(true);
  font.setStyleStrategy(QFont::PreferAntialias);
  setFont(font);
  const QFontMetrics metrics(font);
  ascent_ = metrics.ascent();
  // At least 1, because rowHeight_ is made from it and serves as a divisor when a pixel position
  // is turned into a row.
  lineHeight_ = std::max(1, metrics.ascent() + metrics.descent());
  rowHeight_ = 2 * lineHeight_;
  ellipsisWidth_ = metrics.horizontalAdvance(QStringLiteral("..."));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Qt does not clear the viewport before a paint, so PaintRow has to fill the whole of its
  // rectangle, also for rows past the last item.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(rowHeight_);
  UpdateScrollRange();
}

XListBox::~XListBox() = default;

QSize XListBox::sizeHint() const { return QSize(240, 6 * rowHeight_ + 2 * frameWidth()); }

QSize XListBox::minimumSizeHint() const { return QSize(60, rowHeight_ + 2 * frameWidth()); }

void XListBox::SetImageList(std::shared_ptr<const ImageList> images) {
  images_ = std::move(images);
  // The two extra pixels leave a margin of one on each side; PaintRow draws the icon one pixel in.
  imageWidth_ = images_ ? images_->Width() + 2 : 0;
  viewport()->update();
}

// Appends an item without showing it: the caller runs Rebuild once after adding a batch. A text
// passed as nullopt is asked of the provider when the row is first laid out, while an empty string
// counts as given. Returns false when memory runs out.
bool XListBox::AddItem(std::optional<std::u16string> text, std::optional<std::u16string> secondary, int32_t image,
                       int32_t level, int32_t data) {
  try {
    Item item;
    if (text) {
      item.text = std::move(*text);
      item.flags |= kHasText;
    }
    if (secondary) {
      item.secondary = std::move(*secondary);
      item.flags |= kHasSecondary;
    }
    item.image = image;
    item.level = std::max(level, 0);
    item.data = data;
    items_.push_back(std::move(item));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Makes visible_ anew from the levels and fold flags, and has to run after each change to either.
// A folded item is followed by the next item that is not deeper: for levels 0, 1, 2, 1, 0 with
// item 1 folded, the rows are items 0, 1, 3, 4.
void XListBox::Rebuild() {
  visible_.clear();
  const int32_t n = GetCount();
  visible_.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n;) {
    visible_.push_back(i);
    const int32_t level = items_[i].level;
    int32_t next = i + 1;
    if (items_[i].flags & kFolded) {
      while (next < n && items_[next].level > level) ++next;
    }
    i = next;
  }
  // One item deeper than the one before it makes the list a tree, which gives the rows fold icons.
  // The loop only turns treeMode_ on.
  for (int32_t i = 1; i < n && !treeMode_; ++i) treeMode_ = items_[i].level > items_[i - 1].level;
  UpdateScrollRange();
  viewport()->update();
}

int32_t XListBox::GetItemData(int32_t index) const {
  return index >= 0 && index < GetCount() ? items_[index].data : 0;
}

int32_t XListBox::GetItemLevel(int32_t index) const {
  return index >= 0 && index < GetCount() ? items_[index].level : 0;
}

int32_t XListBox::GetItemImage(int32_t index) const {
  return index >= 0 && index < GetCount() ? items_[index].image : -1;
}

// Null means that no text has been given or provided yet, or that the index is out of range; an
// empty text gives a valid pointer. The pointer holds only until the items change.
const std::u16string* XListBox::GetItemText(int32_t index) const {
  if (index < 0 || index >= GetCount() || !(items_[index].flags & kHasText)) return nullptr;
  return &items_[index].text;
}

const std::u16string* XListBox::GetItemSecondary(int32_t index) const {
  if (index < 0 || index >= GetCount() || !(items_[index].flags & kHasSecondary)) return nullptr;
  return &items_[index].secondary;
}

int32_t XListBox::ItemOfRow(int32_t row) const { return row >= 0 && row < VisibleCount() ? visible_[row] : -1; }

int32_t XListBox::RowOfItem(int32_t index) const {
  // The binary search relies on the ascending order Rebuild gives visible_. The result is -1 for
  // an item inside a folded branch and for index -1, which callers use when nothing is selected.
  auto it = std::lower_bound(visible_.begin(), visible_.end(), index);
  return it != visible_.end() && *it == index ? static_cast<int32_t>(it - visible_.begin()) : -1;
}

int32_t XListBox::RowAt(QPoint at) const {
  // Without this test a point above the viewport would, in a scrolled list, still add up to a row
  // that exists.
  if (at.y() < 0) return -1;
  const int64_t row = (int64_t{at.y()} + Scroll()) / rowHeight_;
  return row < VisibleCount() ? static_cast<int32_t>(row) : -1;
}

bool XListBox::IsFolded(int32_t index) const {
  return index >= 0 && index < GetCount() && (items_[index].flags & kFolded);
}

bool XListBox::HasChildren(int32_t index) const {
  // In tree order a child comes directly after its parent, so looking at the next item is enough.
  return index >= 0 && index + 1 < GetCount() && items_[index + 1].level > items_[index].level;
}

int32_t XListBox::Scroll() const { return verticalScrollBar()->value(); }

int32_t XListBox::PageHeight() const { return viewport()->height(); }

int32_t XListBox::RowWidth() const {
  return horizontal_ ? std::max(viewport()->width(), widest_) : viewport()->width();
}

void XListBox::SetHorizontalScroll(bool on) {
  horizontal_ = on;
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  UpdateScrollRange();
  viewport()->update();
}

int32_t XListBox::PageRows() const { return std::max(1, PageHeight() / rowHeight_); }

void XListBox::UpdateScrollRange() {
  // The vertical scroll bar counts pixels, not rows: ten rows of 26 in a page of 100 give a range
  // of 0 to 160. Setting the range also pulls the current position back when the list has become
  // shorter.
  const int64_t total = int64_t{VisibleCount()} * rowHeight_;
  const int32_t page = PageHeight();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(std::max(1, page));
  bar->setRange(0, total > page ? static_cast<int32_t>(std::min<int64_t>(total - page, INT32_MAX)) : 0);
  // What follows measures the text of each item, folded ones too, so it is left out when rows
  // cannot scroll sideways.
  if (!horizontal_) return;
  widest_ = 0;
  const QFontMetrics metrics(font());
  for (const Item& item : items_) {
    const int64_t need = int64_t{GeometryOf(item, 0).textLeft} +
                         metrics.horizontalAdvance(QString::fromStdU16String(item.text)) + kSecondaryGap;
    widest_ = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(widest_, need), INT32_MAX / 2));
  }
  QScrollBar* across = horizontalScrollBar();
  across->setPageStep(std::max(1, viewport()->width()));
  across->setSingleStep(std::max(1, lineHeight_));
  across->setRange(0, std::max(0, widest_ - viewport()->width()));
}

void XListBox::ScrollTo(int32_t position) { verticalScrollBar()->setValue(position); }

void XListBox::scrollContentsBy(int dx, int dy) {
  if (dx != 0 || std::abs(dy) >= PageHeight()) {
    viewport()->update();
  } else {
    // Moves the pixels already painted, so only the strip that comes into view is painted. A jump
    // of a page or more leaves nothing to reuse, and a sideways move repaints everything.
    viewport()->scroll(0, dy);
  }
}

void XListBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void XListBox::RepaintRow(int32_t row) {
  if (row < 0) return;
  const int64_t top = int64_t{row} * rowHeight_ - Scroll();
  // Rows outside the viewport are skipped while the position is still 64 bits wide, so the cast
  // below cannot overflow.
  if (top + rowHeight_ <= 0 || top >= PageHeight()) return;
  viewport()->update(0, static_cast<int>(top), viewport()->width(), rowHeight_);
}

// Opens the branches that hide an item, walking back and unfolding the nearest item of each lower
// level. From the last of levels 0, 1, 2, 2 it passes item 2 and unfolds items 1 and 0. The index
// must be valid. Returns true when the rows were rebuilt, after which row numbers found earlier no
// longer hold.
bool XListBox::UnfoldAncestors(int32_t index) {
  if (RowOfItem(index) >= 0) return false;
  int32_t level = items_[index].level;
  for (int32_t i = index - 1; i >= 0 && level > 0; --i) {
    if (items_[i].level < level) {
      items_[i].flags &= ~kFolded;
      level = items_[i].level;
    }
  }
  Rebuild();
  return true;
}

void XListBox::SetSelection(int32_t index) {
  if (index < 0 || index >= GetCount() || index == selected_) return;
  // Comes before the repaints because unfolding can shift the rows they look up.
  UnfoldAncestors(index);
  RepaintRow(RowOfItem(selected_));
  selected_ = index;
  RepaintRow(RowOfItem(selected_));
}

void XListBox::ClearSelection() {
  // The row has to be looked up before selected_ is cleared; the paint itself comes later and then
  // finds no selection.
  RepaintRow(RowOfItem(selected_));
  selected_ = -1;
}

void XListBox::EnsureVisible(int32_t index, bool centre) {
  if (index < 0 || index >= GetCount()) return;
  UnfoldAncestors(index);
  const int32_t row = RowOfItem(index);
  if (row < 0) return;
  const int64_t top = int64_t{row} * rowHeight_;
  if (centre) {
    // Puts the row in the middle of the page: row 10 with four rows to a page and a row height of
    // 26 gives (10 - 2) * 26 = 208. The limit at the end of the list comes first and the one at 0
    // second, because a list shorter than the page makes the first limit negative.
    int64_t position = (int64_t{row} - PageRows() / 2) * rowHeight_;
    position = std::min<int64_t>(position, int64_t{VisibleCount()} * rowHeight_ - PageHeight());
    position = std::max<int64_t>(position, 0);
    if (position != Scroll()) ScrollTo(static_cast<int32_t>(position));
    return;
  }
  if (top < Scroll()) {
    ScrollTo(static_cast<int32_t>(top));
  } else if (top + rowHeight_ > int64_t{Scroll()} + PageHeight()) {
    // Makes the row the last whole one on the page: row 10 with four rows to a page puts row 7 at
    // the top.
    ScrollTo(static_cast<int32_t>(std::max<int64_t>(0, (int64_t{row} - PageRows() + 1) * rowHeight_)));
  }
}

void XListBox::SetItemText(int32_t index, const std::u16string& text) {
  if (index < 0 || index >= GetCount()) return;
  items_[index].text = text;
  // With the flag set, ProvideTexts does not replace this text with the provider's.
  items_[index].flags |= kHasText;
  RepaintRow(RowOfItem(index));
}

void XListBox::DeleteItem(int32_t index) {
  if (index < 0 || index >= GetCount()) return;
  items_.erase(items_.begin() + index);
  // When the selected last item goes, the selection falls back to the new last one, or to -1 when
  // the list is empty.
  if (selected_ >= GetCount()) selected_ = GetCount() - 1;
  Rebuild();
  EnsureVisible(selected_, false);
  viewport()->update();
}

void XListBox::DeleteAll() {
  items_.clear();
  visible_.clear();
  selected_ = -1;
  ScrollTo(0);
  UpdateScrollRange();
  viewport()->update();
}

void XListBox::ExpandToLevel(int32_t n) {
  for (Item& item : items_) {
    // Folding the items from level n on leaves levels 0 to n in view: 0 shows the top level alone,
    // 1 its children as well. A negative n unfolds everything.
    if (n < 0 || item.level < n) {
      item.flags &= ~kFolded;
    } else {
      item.flags |= kFolded;
    }
  }
  Rebuild();
  if (int64_t{Scroll()} >= int64_t{VisibleCount()} * rowHeight_) ScrollTo(0);
  viewport()->update();
}

// Sorts by the items' data first, then empty texts before others, then by collation key; equal
// items keep their order. Levels play no part in the comparison. If `moved` is given, entry k
// receives the old index of the item now at k, so {2, 0, 1} means that the former item 2 is first.
void XListBox::SortItems(std::vector<int32_t>* moved) {
  const size_t n = items_.size();
  // Locale 0 is none in particular: the user's own collation, letter case set aside.
  std::vector<std::string> keys;
  keys.reserve(n);
  for (const Item& item : items_) keys.push_back(SortKey(0, item.text));
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const Item& x = items_[a];
    const Item& y = items_[b];
    if (x.data != y.data) return x.data < y.data;
    if (x.text.empty() || y.text.empty()) return x.text.empty() && !y.text.empty();
    return keys[a] < keys[b];
  });
  std::vector<Item> sorted;
  // Reserving before any item is moved means that running out of memory here leaves items_ whole.
  sorted.reserve(n);
  int32_t selected = -1;
  for (size_t k = 0; k < n; ++k) {
    if (order[k] == selected_) selected = static_cast<int32_t>(k);
    sorted.push_back(std::move(items_[order[k]]));
  }
  items_ = std::move(sorted);
  selected_ = selected;
  if (moved) *moved = std::move(order);
  Rebuild();
}

// The index must be valid. The selection stays on its item even when folding hides it, and that
// item then has no row.
void XListBox::Fold(int32_t index, bool folded) {
  if (folded) {
    items_[index].flags |= kFolded;
  } else {
    items_[index].flags &= ~kFolded;
  }
  Rebuild();
  viewport()->update();
}

void XListBox::Notify(Notification notification, QPoint at) {
  if (notify_) notify_(notification, at);
}

// ---- painting ----

void XListBox::ProvideTexts(int32_t index) {
  // This reference is held across the calls to the provider, so the provider must not add or
  // remove items. A flag is set only after its text has arrived: an empty answer is not asked for
  // again, but a call that throws is repeated at the next layout.
  Item& item = items_[index];
  if (!provider_) return;
  if (!(item.flags & kHasText)) {
    item.text = provider_(0, index, item.data);
    item.flags |= kHasText;
  }
  if (!(item.flags & kHasSecondary)) {
    item.secondary = provider_(1, index, item.data);
    item.flags |= kHasSecondary;
  }
}

XListBox::RowGeometry XListBox::GeometryOf(const Item& item, int32_t width) const {
  RowGeometry g;
  // The indent stops at half the width, so that deep levels leave room for the text.
  const int32_t indent = static_cast<int32_t>(std::min<int64_t>(int64_t{item.level} * kIndentPerLevel, width / 2));
  g.textLeft = indent + (treeMode_ ? treeIconWidth_ : 0) + (item.image >= 0 && images_ ? imageWidth_ : 0);
  g.secondaryEdge = width;
  if (!item.secondary.empty()) {
    const QFontMetrics metrics(font());
    const int32_t w = metrics.horizontalAdvance(QString::fromStdU16String(item.secondary));
    g.secondaryEdge = (w <= width - g.textLeft ? width - w : g.textLeft) - kSecondaryGap;
  }
  return g;
}

RowText XListBox::LayoutOfRow(int32_t row) {
  const int32_t index = ItemOfRow(row);
  if (index < 0) return RowText();
  // GeometryOf measures the secondary text, so both texts must be there before it runs.
  ProvideTexts(index);
  const Item& item = items_[index];
  const int32_t width = RowWidth();
  const RowGeometry g = GeometryOf(item, width);
  const QFontMetrics metrics(font());
  return LayoutRowText(
      item.text, width - g.textLeft, g.secondaryEdge - g.textLeft, ellipsisWidth_, [&metrics](char32_t c) {
        return c < 0x10000 ? metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)))
                           : metrics.horizontalAdvance(QString::fromUcs4(&c, 1));
      });
}

void XListBox::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect update = event->rect();
  const int32_t width = RowWidth();
  painter.translate(-horizontalScrollBar()->value(), 0);
  if (treeMode_ && !treeIcons_) treeIcons_ = FoldIcons();
  // The rows are found from the damaged area alone. With a scroll position of 30 and a row height
  // of 26, the top pixel belongs to row 1, which is painted from y = -4.
  const int64_t first = (int64_t{update.top()} + Scroll()) / rowHeight_;
  const int64_t last = (int64_t{update.bottom()} + Scroll()) / rowHeight_;
  // A provider out of memory leaves the rest of the rows unpainted; the next paint asks again.
  Guarded([&] {
    for (int64_t row = first; row <= last; ++row) {
      const QRect rect(0, static_cast<int>(row * rowHeight_ - Scroll()), width, rowHeight_);
      PaintRow(painter, static_cast<int32_t>(row), rect);
    }
  });
}

void XListBox::PaintRow(QPainter& painter, int32_t row, const QRect& rect) {
  const int32_t index = ItemOfRow(row);
  if (index < 0) {
    painter.fillRect(rect, Qt::white);
    return;
  }
  // Comes first because it fills in missing texts, on which the geometry and the drawing below
  // depend.
  const RowText layout = LayoutOfRow(row);
  const Item& item = items_[index];
  const bool selected = index == selected_;
  // The stripes follow the row and not the item index, so they keep alternating when branches are
  // folded.
  painter.fillRect(rect, selected ? kSelectedBackground : row % 2 ? QColor(Qt::white) : kEvenBackground);
  const int32_t width = rect.width();
  const RowGeometry g = GeometryOf(item, width);
  const int32_t y = rect.top();
  int32_t x = static_cast<int32_t>(std::min<int64_t>(int64_t{item.level} * kIndentPerLevel, width / 2));
  if (treeMode_ && treeIcons_) {
    // The plain kFolded is the item's flag; those under fold:: are icon indices. The flag may also
    // be set on an item without children, so that case is tested first.
    const int icon = !HasChildren(index) ? fold::kLeaf : (item.flags & kFolded) ? fold::kFolded : fold::kUnfolded;
    treeIcons_->Draw(painter, icon, x, y);
    x += treeIconWidth_;
  }
  if (item.image >= 0 && images_) images_->Draw(painter, item.image, x + 1, y + 1);

  const QColor text = selected ? QColor(Qt::white) : QColor(Qt::black);
  const int32_t left = g.textLeft;
  const int32_t secondLine = y + lineHeight_;
  if (!item.secondary.empty()) {
    painter.setPen(selected ? QColor(Qt::white) : kSecondaryColor);
    painter.setClipRect(QRect(g.secondaryEdge, secondLine, width - g.secondaryEdge, lineHeight_));
    painter.drawText(g.secondaryEdge + kSecondaryInset, secondLine + ascent_,
                     QString::fromStdU16String(item.secondary));
  }
  painter.setPen(text);
  painter.setClipRect(QRect(left, y, width - left, lineHeight_));
  painter.drawText(left, y + ascent_, QString::fromUtf16(item.text.data(), layout.firstLength));
  const int32_t secondWidth = g.secondaryEdge - left;
  // An ellipsis without any text before it still has to be drawn, so it counts here as one
  // character.
  if (secondWidth > 0 && layout.secondLength + (layout.ellipsis ? 1 : 0) > 0) {
    painter.setClipRect(QRect(left, secondLine, secondWidth, lineHeight_));
    const QString second = QString::fromUtf16(item.text.data() + layout.secondStart, layout.secondLength);
    painter.drawText(left, secondLine + ascent_, second);
    if (layout.ellipsis) {
      painter.drawText(left + painter.fontMetrics().horizontalAdvance(second), secondLine + ascent_,
                       QStringLiteral("..."));
    }
  }
  // The same painter goes on to the next row, whose background would otherwise be cut to this
  // row's last clip.
  painter.setClipping(false);
}

// ---- keys and taps ----

void XListBox::MoveSelection(int32_t row) {
  const int32_t index = ItemOfRow(row);
  if (index < 0 || index == selected_) return;
  const int64_t top = int64_t{row} * rowHeight_;
  // A row that is only partly in view counts as outside. Scrolling moves pixels already painted,
  // the old highlight among them, so this branch repaints the whole viewport instead of two rows.
  if (top < Scroll() || top + rowHeight_ > int64_t{Scroll()} + PageHeight()) {
    selected_ = index;
    EnsureVisible(index, false);
    viewport()->update();
  } else {
    SetSelection(index);
  }
}

void XListBox::keyPressEvent(QKeyEvent* event) {
  Guarded([&] {
    // This is -1 when nothing is selected or the selection is folded away; Down then goes to the
    // first row and Up does nothing, as MoveSelection ignores rows that do not exist.
    const int32_t current = RowOfItem(selected_);
    const int32_t last = VisibleCount() - 1;
    // Rounded up, unlike PageRows: a page of 100 with rows of 26 moves by four rows.
    const int32_t page = (PageHeight() + rowHeight_ - 1) / rowHeight_;
    switch (event->key()) {
      case Qt::Key_Up: MoveSelection(current - 1); return;
      case Qt::Key_Down: MoveSelection(current + 1); return;
      case Qt::Key_PageUp: MoveSelection(std::max(current - page, 0)); return;
      case Qt::Key_PageDown: MoveSelection(std::min(current + page, last)); return;
      case Qt::Key_Home: MoveSelection(0); return;
      case Qt::Key_End: MoveSelection(last); return;
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Minus:
      case Qt::Key_Plus: {
        const bool fold = event->key() == Qt::Key_Left || event->key() == Qt::Key_Minus;
        // Testing for a real change avoids a rebuild when the branch is already as asked.
        if (treeMode_ && HasChildren(selected_) && IsFolded(selected_) != fold) Fold(selected_, fold);
        return;
      }
      default: event->ignore(); return;
    }
  });
}

void XListBox::mousePressEvent(QMouseEvent* event) {
  Guarded([&] {
    const QPoint at = event->position().toPoint();
    const int32_t row = RowAt(at);
    if (row < 0) return;
    const int32_t index = ItemOfRow(row);
    if (event->button() == Qt::RightButton) {
      SetSelection(index);
      Notify(kRightButton, at);
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    // The tapped item is selected before it is folded, so the selection stays on a row that
    // remains in view.
    SetSelection(index);
    const int64_t foldEdge = int64_t{items_[index].level} * kIndentPerLevel + treeIconWidth_;
    const int64_t x = int64_t{at.x()} + horizontalScrollBar()->value();  // in the row, scrolled sideways or not
    if (treeMode_ && x < foldEdge && HasChildren(index)) Fold(index, !IsFolded(index));
  });
}

void XListBox::mouseReleaseEvent(QMouseEvent* event) {
  Guarded([&] {
    const QPoint at = event->position().toPoint();
    // The row under the pointer may differ from the one pressed; the owner receives the position
    // of the release.
    if (event->button() == Qt::LeftButton && RowAt(at) >= 0 && selected_ >= 0) Notify(kTapReleased, at);
  });
}

// Qt sends this in place of the second press, so two quick taps on a fold icon toggle the branch
// once. The release that follows still reports a tap.
void XListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  Guarded([&] {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && RowAt(at) >= 0) Notify(kDoubleTap, at);
  });
}

}  // namespace korvo
