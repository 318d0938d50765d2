#pragma once
// What a desktop reader expects beyond the handheld's commands: the font size a step up or
// down from the keyboard, Escape to leave what is open over the page, and a right click that
// opens the reader's own menu wherever it falls on the page.
#include <cstdint>

#include "platform/gdi.h"

namespace korvo {

class ReaderView;

class DesktopCommands {
 public:
  static constexpr int32_t kSmallestStepSize = 6;  // the steps go no lower; the dialog still can
  static constexpr int32_t kLargestStepSize = 400;

  explicit DesktopCommands(ReaderView& view) : view_(view) {}

  // The size one step up (direction > 0) or down from `size`: about a tenth of it, at least a
  // pixel, so that a step down undoes a step up.
  static int32_t SteppedSize(int32_t size, int32_t direction);
  // "FontSize" a step up or down, or back to its default (direction 0), written as the display
  // dialog writes it; the page is laid out again from the same place. False when the write failed.
  bool ChangeFontSize(int32_t direction);
  // Escape: closes the innermost thing open over the page — the typed input, then a note, then
  // a dictionary article (back to the book). False when nothing was open: the frame then leaves
  // full screen.
  bool Leave();
  // A right click at a device point: over the selection its own menu, elsewhere the menu of the
  // page ("Add bookmark...", "Contents...", "Find text"); the command chosen is queued.
  void ContextMenuAt(Point at);

 private:
  bool OverSelection(Point at) const;

  ReaderView& view_;
};

}  // namespace korvo
