#pragma once
// The program's own list: every row two text lines high, the main text wrapped over both
// lines and ended with "..." when it does not fit, a secondary text at the right of the
// second line, an icon and an indentation level. When levels nest the list is a tree whose
// branches fold and unfold. Texts may come from a provider, asked only for the rows that are
// painted, so a list of a hundred thousand rows fills and scrolls at once. Taps are told to
// the owner through three notifications; keyboard moves are not.
#include <QAbstractScrollArea>
#include <QFont>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/image_list.h"

namespace korvo {

// How a row's main text falls on its two lines (in UTF-16 units of the text).
struct RowText {
  int32_t firstLength = 0;   // line 1 is text[0, firstLength)
  int32_t secondStart = 0;   // line 2 is text[secondStart, secondStart + secondLength)
  int32_t secondLength = 0;
  bool ellipsis = false;     // "..." follows line 2
};

// The width of one character (a code point).
using CharAdvance = std::function<int32_t(char32_t)>;

// Line 1 takes what fits, stopping before a line break and, when the text goes on, at the
// last space before a cut word; line 2 goes on after the white space that follows, and ends
// in "..." when the rest does not fit. A width of 0 or less holds nothing.
RowText LayoutRowText(const std::u16string& text, int32_t firstWidth, int32_t secondWidth, int32_t ellipsisWidth,
                      const CharAdvance& advance);

class XListBox : public QAbstractScrollArea {
 public:
  // What the owner hears of taps, with the point in the list's viewport.
  enum Notification {
    kRightButton = 0x401,  // right button pressed on a row, after selecting it
    kDoubleTap = 0x402,    // double tap on a row
    kTapReleased = 0x403,  // tap released on a row while an item is selected
  };
  // The main (which = 0) or secondary (which = 1) text of item `index`, whose data is `data`.
  using TextProvider = std::function<std::u16string(int which, int32_t index, int32_t data)>;
  using NotificationHandler = std::function<void(Notification notification, QPoint at)>;

  explicit XListBox(QWidget* parent = nullptr);
  ~XListBox() override;

  // The icons of the items; none: rows without icons.
  void SetImageList(std::shared_ptr<const ImageList> images);
  // A text left out (nullopt) is asked of the provider when its row is first painted, and kept.
  // False, with nothing added, when memory runs out. Call Rebuild after adding.
  bool AddItem(std::optional<std::u16string> text, std::optional<std::u16string> secondary, int32_t image,
               int32_t level, int32_t data);
  // Rows as wide as the widest main text needs to show on its first line, with a horizontal
  // scroll bar when that is wider than the list. Off: rows fit the list's width.
  void SetHorizontalScroll(bool on);
  void SetTextProvider(TextProvider provider) { provider_ = std::move(provider); }
  void SetNotificationHandler(NotificationHandler handler) { notify_ = std::move(handler); }
  // The rows shown (items not inside a folded branch), tree mode and the scroll range.
  void Rebuild();

  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  int32_t GetItemData(int32_t index) const;  // 0 for a bad index
  int32_t GetItemLevel(int32_t index) const;  // 0 for a bad index
  int32_t GetItemImage(int32_t index) const;  // -1 for a bad index
  // The main text as far as it is known; null for a bad index or a text not yet provided.
  const std::u16string* GetItemText(int32_t index) const;
  const std::u16string* GetItemSecondary(int32_t index) const;
  int32_t GetSelection() const { return selected_; }
  // Selects the item, unfolding the branches that hide it; nothing for a bad index.
  void SetSelection(int32_t index);
  // No item selected.
  void ClearSelection();
  // Unfolds the branches that hide the item and scrolls its row into view, centred or by the
  // least distance.
  void EnsureVisible(int32_t index, bool centre);
  void SetItemText(int32_t index, const std::u16string& text);
  // The selection keeps its index, or moves to the new last item when it fell off the end.
  void DeleteItem(int32_t index);
  void DeleteAll();
  // Unfolds the items above level n and folds the others; n < 0 unfolds everything.
  void ExpandToLevel(int32_t n);
  // By data, then by main text: empty or unknown texts first, the rest without regard to case
  // in the user's language. The selection stays with its item. `moved`, when given, gets for
  // each item in its new place the index it had before.
  void SortItems(std::vector<int32_t>* moved = nullptr);

  // The rows as they stand.
  int32_t VisibleCount() const { return static_cast<int32_t>(visible_.size()); }
  int32_t ItemOfRow(int32_t row) const;  // -1 for a bad row
  int32_t RowOfItem(int32_t index) const;  // -1 when hidden or bad
  int32_t RowAt(QPoint at) const;          // the row under a viewport point, -1 for none
  bool IsFolded(int32_t index) const;
  bool HasChildren(int32_t index) const;
  bool TreeMode() const { return treeMode_; }
  int32_t RowHeight() const { return rowHeight_; }
  int32_t LineHeight() const { return lineHeight_; }
  int32_t Scroll() const;
  // How the row's main text falls on its lines at the list's width (asks the provider).
  RowText LayoutOfRow(int32_t row);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct Item {
    std::u16string text;
    std::u16string secondary;
    int32_t image = -1;
    int32_t level = 0;
    int32_t data = 0;
    uint8_t flags = 0;
  };
  enum ItemFlag : uint8_t { kFolded = 1, kHasText = 2, kHasSecondary = 4 };

  // Where the texts of a row go, from its left edge to its right.
  struct RowGeometry {
    int32_t textLeft = 0;
    int32_t secondaryEdge = 0;  // line 2 ends here; the secondary text follows it
  };

  void ProvideTexts(int32_t index);
  RowGeometry GeometryOf(const Item& item, int32_t width) const;
  void PaintRow(QPainter& painter, int32_t row, const QRect& rect);
  // Clears the folds above the item; true when it was hidden and the rows were rebuilt.
  bool UnfoldAncestors(int32_t index);
  void UpdateScrollRange();
  void ScrollTo(int32_t position);
  void RepaintRow(int32_t row);
  void MoveSelection(int32_t row);
  void Fold(int32_t index, bool folded);
  int32_t PageHeight() const;
  int32_t RowWidth() const;
  int32_t PageRows() const;
  void Notify(Notification notification, QPoint at);

  std::vector<Item> items_;
  std::vector<int32_t> visible_;  // row → item, in item order
  int32_t selected_ = -1;
  int32_t rowHeight_ = 2;
  int32_t lineHeight_ = 1;
  int32_t ascent_ = 1;
  int32_t ellipsisWidth_ = 0;
  std::shared_ptr<const ImageList> images_;
  std::shared_ptr<const ImageList> treeIcons_;  // made at the first paint in tree mode
  bool treeMode_ = false;                       // set by Rebuild, never cleared
  bool horizontal_ = false;
  int32_t widest_ = 0;                          // with horizontal scrolling: the width rows need
  int32_t imageWidth_ = 0;
  int32_t treeIconWidth_ = 13;
  TextProvider provider_;
  NotificationHandler notify_;
};

}  // namespace korvo
