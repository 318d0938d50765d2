/*
 * Lays out, draws and runs a popup list of commands on a page that may be turned. Place must come
 * before painting or stylus input, because it sets the item height, the upright size and the
 * window rectangle that the rest relies on. Stylus points are turned into upright coordinates and
 * then into an item index, while keys move the same highlight directly. Either way the outcome
 * goes through End, which fixes the result and marks the menu done.
 */
#include "view/context_menu.h"

#include <algorithm>

#include "layout/draw_context.h"
#include "layout/font_cache.h"

namespace korvo {

namespace {

constexpr int32_t kFontSize = 13;
constexpr uint32_t kFontFlags = fontflag::kNeverBold | fontflag::kTahoma;
constexpr ColorRef kFrame = Rgb(0x20, 0x30, 0xA0);
// The handheld's menu colours: black on white, the highlighted item white on navy.
constexpr ColorRef kMenuText = Rgb(0, 0, 0);
constexpr ColorRef kMenuBackground = Rgb(0xFF, 0xFF, 0xFF);
constexpr ColorRef kHighlightText = Rgb(0xFF, 0xFF, 0xFF);
constexpr ColorRef kHighlight = Rgb(0, 0, 0x80);

constexpr uint32_t kEnter = 0x0D;
constexpr uint32_t kEscape = 0x1B;
constexpr uint32_t kEnd = 0x23;
constexpr uint32_t kHome = 0x24;
constexpr uint32_t kUp = 0x26;
constexpr uint32_t kDown = 0x28;

bool Rotated(int32_t orientation) { return orientation == 900 || orientation == 2700; }

}  // namespace

ContextMenu::ContextMenu(std::vector<Item> items, int32_t orientation) : items_(std::move(items)) {
  surface_.SetOrientation(orientation);
}

Rect ContextMenu::Place(DrawContext& dc, Point at, const Rect& client) {
  dc.SelectFontSize(kFontSize, kFontFlags, true);
  // The four extra pixels leave two above and two below the text within its band; the minimum of 1
  // keeps ItemAt from dividing by zero.
  itemHeight_ = std::max(1, dc.GetLineMetrics().height + 4);
  int32_t widest = 0;
  for (const Item& item : items_) {
    const Size size = dc.Dc()->GetTextExtent(item.text.data(), static_cast<int32_t>(item.text.size()));
    widest = std::max(widest, size.cx);
  }
  const int32_t orientation = surface_.Orientation();
  int32_t w = widest + 6;
  int32_t h = Count() * itemHeight_ + 2;
  // Up to here w and h are upright; a quarter turn swaps them into window axes, so that the limits
  // below compare like with like. A client 240 wide allows at most 240 * 7 >> 3 = 210.
  if (Rotated(orientation)) std::swap(w, h);
  w = std::max(1, std::min(w, (client.Width() * 7) >> 3));
  h = std::max(1, std::min(h, (client.Height() * 7) >> 3));
  window_ = Rect{0, 0, w, h};
  width_ = Rotated(orientation) ? h : w;
  height_ = Rotated(orientation) ? w : h;

  // The menu's own top-left corner, wherever the turned page puts it.
  int32_t left = at.x;
  int32_t top = at.y;
  // At 1800 a stylus point (100, 200) with an 80 by 50 window gives left 20, top 150, so the point
  // becomes the window's bottom right corner.
  if (orientation == 900 || orientation == 1800) top -= h;
  if (orientation == 1800 || orientation == 2700) left -= w;
  left = std::max(client.left, std::min(left, client.right - w));
  top = std::max(client.top, std::min(top, client.bottom - h));
  return Rect{left, top, left + w, top + h};
}

void ContextMenu::Paint(DeviceContext& device) {
  DrawContext dc;
  dc.OpenOn(&device, kMenuText, kMenuBackground);
  dc.SelectFontSize(kFontSize, kFontFlags, false);
  for (int32_t i = 0; i < Count(); ++i) {
    const bool lit = i == highlighted_;
    dc.SetTextColor(lit ? kHighlightText : kMenuText);
    dc.SetBackColor(lit ? kHighlight : kMenuBackground);
    const Rect band{1, i * itemHeight_ + 1, width_ - 1, i * itemHeight_ + itemHeight_ + 1};
    surface_.TextOut(device, 3, i * itemHeight_ + 3, window_, band, items_[i].text.data(),
                     static_cast<int32_t>(items_[i].text.size()), nullptr, kEtoOpaque | kEtoClipped);
  }
  // The frame is the window's own outline, the same in every orientation; the surface's point
  // map, made for edges, would put two of its sides one pixel outside a turned window.
  dc.SetPenColor(kFrame);
  const int32_t right = window_.right - 1;
  const int32_t bottom = window_.bottom - 1;
  const Point frame[5] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}, {0, 0}};
  device.Polyline(frame, 5);
  dc.Close();
}

Point ContextMenu::Logical(Point at) const {
  surface_.PointFromScreen(at, window_);
  return at;
}

// The strict bounds leave out the one-pixel frame, so a point on it counts as outside.
bool ContextMenu::Inside(Point p) const { return p.x > 0 && p.x < width_ - 1 && p.y > 0 && p.y < height_ - 1; }

int32_t ContextMenu::ItemAt(Point at) const {
  const Point p = Logical(at);
  if (!Inside(p)) return -1;
  // Bands start at y = 1: with items 17 high, y = 17 gives item 0 and y = 18 gives item 1.
  const int32_t item = (p.y - 1) / itemHeight_;
  return item < Count() ? item : -1;
}

void ContextMenu::End(uint32_t command) {
  // The first outcome stands; a later Cancel or key cannot replace a chosen command.
  if (done_) return;
  done_ = true;
  result_ = command;
}

void ContextMenu::StylusDown(Point at) {
  const int32_t item = ItemAt(at);
  if (item < 0) {
    End(0);
    return;
  }
  highlighted_ = item;
}

void ContextMenu::StylusMove(Point at) { highlighted_ = ItemAt(at); }

void ContextMenu::StylusUp(Point at) {
  const int32_t item = ItemAt(at);
  // Lifting outside the items leaves the menu open, unlike pressing there, which ends it with 0.
  if (item >= 0) End(items_[item].command);
}

void ContextMenu::KeyDown(uint32_t key) {
  // With no items any key closes the menu, which also keeps the index arithmetic below from
  // producing -1 or 0 for an empty list.
  if (Count() == 0) {
    End(0);
    return;
  }
  switch (key) {
    case kEnter:
      if (highlighted_ >= 0) End(items_[highlighted_].command);
      break;
    case kEscape: End(0); break;
    case kHome: highlighted_ = 0; break;
    case kEnd: highlighted_ = Count() - 1; break;
    // With nothing highlighted (-1), Up starts at the last item and Down at the first; both wrap
    // at the ends.
    case kUp: highlighted_ = highlighted_ <= 0 ? Count() - 1 : highlighted_ - 1; break;
    case kDown: highlighted_ = highlighted_ < 0 || highlighted_ >= Count() - 1 ? 0 : highlighted_ + 1; break;
    default: break;
  }
}

}  // namespace korvo
