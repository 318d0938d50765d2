#pragma once
// The thin bar along the bottom of the page: a gauge of the position in the book with ticks
// for contents entries and bookmarks, or the current chapter's title, and on its right the
// position, the document length, the autoscroll speed, the clock and the battery. It keeps
// the values it last showed, so a timer redraws it only when something on display changed.
#include <cstdint>
#include <string>

#include "document/text_position.h"
#include "platform/gdi.h"
#include "platform/power_status.h"

namespace korvo {

class Book;
class BookmarkList;
class DrawContext;
class RotatedSurface;
struct ColorTable;

class StatusBar {
 public:
  static constexpr int32_t kUnset = INT32_MIN;

  // What the bar is about, as the view has it at the moment.
  struct Source {
    const Book* book = nullptr;
    const BookmarkList* store = nullptr;
    TextPosition top;
    TextPosition end;
    uint32_t fields = 0;  // "ProgressBar" bits
    int32_t autoscrollDelay = 0;
    bool autoscrollRunning = false;
  };

  // Forgets every shown value, so the next refresh takes all of them anew.
  void Reset();
  // Recomputes the shown values; true when one that is on display changed.
  bool Refresh(const Source& source);
  // The whole bar into its logical rectangle, with the values of the last refresh.
  void Draw(DrawContext& dc, const RotatedSurface& surface, const Rect& client, const Rect& bar,
            const Source& source, const ColorTable& colors, ColorRef background);

  void SetPowerStatus(const PowerStatus& power) { power_ = power; }

  // A negative position is a percentage held as its bitwise complement (the dictionary).
  int32_t ShownPosition() const { return shownPosition_; }
  int32_t ShownTime() const { return shownTime_; }  // hour × 256 + minute
  int32_t ShownSpeed() const { return shownSpeed_; }
  int32_t ShownBattery() const { return shownBattery_; }  // -1 none, 0 … 100, 101 external power
  int32_t ShownLength() const { return shownLength_; }
  int32_t CharPosition() const { return charPosition_; }
  const std::u16string& ChapterTitle() const { return chapterTitle_; }
  int32_t RightWidth() const { return rightWidth_; }

 private:
  void DrawField(DrawContext& dc, const RotatedSurface& surface, const Rect& client, const Rect& bar,
                 const std::u16string& text);
  void DrawTitle(DrawContext& dc, const RotatedSurface& surface, const Rect& client, const Rect& bar);
  void DrawGauge(DrawContext& dc, const RotatedSurface& surface, const Rect& client, const Rect& bar,
                 const Source& source, const ColorTable& colors);

  PowerStatus power_;
  int32_t shownPosition_ = kUnset;
  int32_t shownTime_ = kUnset;
  int32_t shownSpeed_ = kUnset;
  int32_t shownBattery_ = kUnset;
  int32_t shownLength_ = kUnset;
  int32_t charPosition_ = 0;
  std::u16string chapterTitle_;
  int32_t rightWidth_ = 0;
};

}  // namespace korvo
