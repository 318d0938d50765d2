#pragma once
// The small menu that opens where the stylus lifts over a selection: "Copy", "Add
// bookmark..." and "Lookup in dictionary...". It is a window of the program's own, drawn on a
// surface of its own turned with the page, so it reads the right way up in every
// orientation; the stylus and the keys choose an item, and the host runs it modally.
#include <cstdint>
#include <string>
#include <vector>

#include "layout/rotated_surface.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace korvo {

class DrawContext;

class ContextMenu : public PopupWindow {
 public:
  struct Item {
    std::u16string text;
    uint32_t command;
  };

  ContextMenu(std::vector<Item> items, int32_t orientation);

  // Measures the items and places the window with the corner the orientation gives at the
  // stylus point (device pixels), moved inside the client area; returns its rectangle there.
  Rect Place(DrawContext& dc, Point at, const Rect& client);
  // The command chosen, 0 for none.
  uint32_t Result() const { return result_; }
  int32_t Highlighted() const { return highlighted_; }
  int32_t ItemHeight() const { return itemHeight_; }
  // The menu's size in its own upright coordinates.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const std::vector<Item>& Items() const { return items_; }

  // PopupWindow
  void Paint(DeviceContext& dc) override;
  void StylusDown(Point at) override;
  void StylusMove(Point at) override;
  void StylusUp(Point at) override;
  void KeyDown(uint32_t virtualKey) override;
  void Cancel() override { End(0); }
  bool Done() const override { return done_; }

 private:
  // The item under a point of the window, or -1 when the point is not inside the menu.
  int32_t ItemAt(Point at) const;
  bool Inside(Point logical) const;
  Point Logical(Point at) const;
  void End(uint32_t command);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

  std::vector<Item> items_;
  RotatedSurface surface_;
  Rect window_;  // (0, 0, window width, window height)
  int32_t itemHeight_ = 1;
  int32_t width_ = 1;
  int32_t height_ = 1;
  int32_t highlighted_ = -1;
  uint32_t result_ = 0;
  bool done_ = false;
};

}  // namespace korvo
