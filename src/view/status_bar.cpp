/*
 * Keeps the values behind the reader's status bar and paints them. Refresh works out the current
 * position, length, title, speed, time and battery, stores them, and reports whether something on
 * display changed, so the bar need not be repainted for nothing. Draw then paints from those
 * stored values, which is why a Refresh has to come first. The fields are laid from the right edge
 * leftwards with rightWidth_ adding up the space they take, and the chapter title or the gauge
 * gets what is left.
 */
#include "view/status_bar.h"

#include <algorithm>
#include <vector>

#include "document/book.h"
#include "document/bookmark_list.h"
#include "layout/draw_context.h"
#include "layout/font_cache.h"
#include "layout/rotated_surface.h"
#include "platform/clock.h"
#include "platform/parameters.h"
#include "platform/utf.h"
#include "view/display_settings.h"

namespace korvo {

namespace {

constexpr uint32_t kStatusFont = fontflag::kNeverBold | fontflag::kTahoma;
constexpr int32_t kStatusFontSize = 9;
constexpr int32_t kFieldGap = 5;
// TapStatusBar measures taps with a 14 of its own, kGaugeEnd; change both together, or a tap on
// the gauge jumps to a place other than the one drawn there.
constexpr int32_t kGaugeInset = 14;  // room for the end caps on either side of the gauge
constexpr char16_t kEllipsis = u'\u2026';
constexpr uint64_t kFileTimeMinute = 600000000ull;  // 100-ns intervals

// Hour and minute packed into one number, so a single comparison notices a new minute: 13:05
// becomes 13 * 256 + 5 = 3333, which Draw splits again with a shift and a mask.
int32_t LocalHourMinute() {
  const uint64_t minutes = LocalFileTime() / kFileTimeMinute;
  return static_cast<int32_t>(minutes / 60 % 24) * 256 + static_cast<int32_t>(minutes % 60);
}

// The product is formed in 64 bits, so a long part does not overflow, and the division rounds
// down: 500 of 2000 on a scale of 100 gives 25. A zero length gives the full scale, so an empty
// part reads 100% and fills the gauge.
int32_t Scaled(int64_t value, int64_t scale, int64_t length) {
  return length == 0 ? static_cast<int32_t>(scale) : static_cast<int32_t>(value * scale / length);
}

}  // namespace

void StatusBar::Reset() {
  shownPosition_ = shownTime_ = shownSpeed_ = shownBattery_ = shownLength_ = kUnset;
  charPosition_ = 0;
  chapterTitle_.clear();
}

// New values are stored even while their field is switched off; only the result depends on the
// fields. The title is the exception, looked up only when it is wanted.
bool StatusBar::Refresh(const Source& s) {
  bool changed = false;
  const bool dictionary = s.top.part < 0;
  int32_t length = 0;
  int32_t position = 0;
  if (s.book && s.book->DocumentFor(s.top.part)) {
    length = s.book->PartLength(s.top.part);
    // A dictionary's progress is taken from the start of the top paragraph, a book's from the end
    // of the page.
    position = dictionary ? s.book->AbsoluteOffset(TextPosition(s.top.paragraph, 0, s.top.part))
                          : s.book->AbsoluteOffset(s.end);
  }
  // The gauge needs the exact offset, not the rounded per cent or step; a move too small to alter
  // the rounded value does not count as a change.
  charPosition_ = position;

  // A per cent is kept as its complement, so that it never equals a count of 2048-character steps.
  const bool percent = dictionary || (s.fields & kProgressPercent);
  // 25% is stored as -26 and 0% as -1, so the sign alone tells Draw which form it has. Steps are
  // whole: position 2046 gives 0, 2047 gives 1.
  const int32_t shown = percent ? ~Scaled(position, 100, length) : (position + 1) / 2048;
  if (shown != shownPosition_) {
    shownPosition_ = shown;
    // With "Document length" on, the position is part of that field too.
    if (s.fields & (kProgressPosition | kProgressDocumentLength)) changed = true;
  }
  if (length != shownLength_) {
    // In a dictionary the position is a per cent, which Draw writes without the length.
    if ((s.fields & kProgressDocumentLength) && !dictionary) changed = true;
    shownLength_ = length;
  }
  if ((s.fields & kProgressChapterTitle) && s.store && s.store->EntryCount() > 0) {
    const int32_t i = s.store->FindEntry(s.top, BookmarkList::ContentsAtOrBefore);
    std::u16string title = s.store->EntryText(i, s.book);
    if (title != chapterTitle_) {
      chapterTitle_ = std::move(title);
      changed = true;
    }
  }
  const int32_t speed = s.autoscrollDelay / 1000;
  if (speed != shownSpeed_) {
    shownSpeed_ = speed;
    if ((s.fields & kProgressAutoscrollSpeed) && s.autoscrollRunning) changed = true;
  }
  const int32_t time = LocalHourMinute();
  if (time != shownTime_) {
    shownTime_ = time;
    if (s.fields & kProgressTime) changed = true;
  }
  const int32_t battery = power_.BatteryValue();
  if (battery != shownBattery_) {
    shownBattery_ = battery;
    if (s.fields & kProgressBattery) changed = true;
  }
  return changed;
}

void StatusBar::Draw(DrawContext& dc, const RotatedSurface& surface, const Rect& client, const Rect& bar,
                     const Source& s, const ColorTable& colors, ColorRef background) {
  DeviceContext& device = *dc.Dc();
  dc.SetBackColor(background);
  dc.SetTextColor(colors[ColorTable::kText]);
  surface.FillRect(device, client, bar);
  // Starts from zero at each painting, or the fields would creep leftwards from one to the next.
  rightWidth_ = 0;

  if ((s.fields & kProgressBattery) && shownBattery_ >= 0) {
    // A negative battery value draws no field, 0 to 100 is a per cent, and anything above reads as
    // mains power.
    DrawField(dc, surface, client, bar, shownBattery_ >= 101 ? u"AC" : FormatText("%d%%", shownBattery_));
  }
  if ((s.fields & kProgressTime) && shownTime_ != kUnset) {
    DrawField(dc, surface, client, bar, FormatText("%02d:%02d", shownTime_ >> 8, shownTime_ & 0xFF));
  }
  if ((s.fields & kProgressAutoscrollSpeed) && s.autoscrollRunning && shownSpeed_ != kUnset) {
    DrawField(dc, surface, client, bar, FormatText("%d", shownSpeed_));
  }
  // The length is written only beside a step count, so with "Document length" alone a per cent
  // draws nothing here.
  const bool withLength = (s.fields & kProgressDocumentLength) && shownPosition_ >= 0;
  if (shownPosition_ != kUnset && ((s.fields & kProgressPosition) || withLength)) {
    std::u16string text;
    if (shownPosition_ < 0) {
      text = FormatText("%d%%", ~shownPosition_);
    } else if (s.fields & kProgressDocumentLength) {
      // Position 4095 in a part of 10240 characters reads "2/5".
      text = FormatText("%d/%d", shownPosition_, std::max(shownLength_, 0) / 2048);
    } else {
      text = FormatText("%d", shownPosition_);
    }
    DrawField(dc, surface, client, bar, text);
  }

  if ((s.fields & kProgressChapterTitle) && !chapterTitle_.empty()) {
    DrawTitle(dc, surface, client, bar);
  } else {
    DrawGauge(dc, surface, client, bar, s, colors);
  }
}

void StatusBar::DrawField(DrawContext& dc, const RotatedSurface& surface, const Rect& client, const Rect& bar,
                          const std::u16string& text) {
  const int32_t n = static_cast<int32_t>(text.size());
  std::vector<int32_t> extents(text.size());
  int32_t total = 0;
  dc.SelectFontSize(kStatusFontSize, kStatusFont, true);
  dc.MeasureText(text.data(), n, bar.Width(), extents.data(), &total);
  int32_t wd = std::min(total, bar.Width());
  // The gap belongs to the later field and falls on its right, between it and its neighbour: after
  // a field 20 wide, a text 30 wide takes 35 and rightWidth_ becomes 55.
  if (rightWidth_ > 0) wd += kFieldGap;
  const int32_t x = bar.right - rightWidth_ - wd - 1;
  dc.SelectFontSize(kStatusFontSize, kStatusFont, false);
  // The cell starts two pixels above the bar, so the text sits on the page's bottom line;
  // the fill keeps to the bar and leaves the last text line alone.
  const Rect cell{x, bar.top, bar.right - rightWidth_, bar.bottom};
  surface.TextOut(*dc.Dc(), x, bar.top - 2, client, cell, text.data(), n, nullptr, kEtoOpaque);
  rightWidth_ += wd;
}

void StatusBar::DrawTitle(DrawContext& dc, const RotatedSurface& surface, const Rect& client, const Rect& bar) {
  const Rect area{bar.left + 3, bar.top, bar.right - rightWidth_ - 2, bar.bottom};
  const int32_t width = area.Width();
  std::u16string title = chapterTitle_;
  std::vector<int32_t> extents(title.size() + 1);
  int32_t total = 0;
  dc.SelectFontSize(kStatusFontSize, kStatusFont, true);
  dc.MeasureText(title.data(), static_cast<int32_t>(title.size()), width, extents.data(), &total);
  // A title too long is measured again with the ellipsis's width set aside: in 100 pixels with an
  // ellipsis of 8, only the characters that fit in 92 stay. If none fit, the ellipsis is dropped
  // too.
  if (total > width) {
    int32_t ellipsis = 0;
    dc.MeasureText(&kEllipsis, 1, 0, extents.data(), &ellipsis);
    const int32_t fit = width - ellipsis <= 0 ? 0
                                              : dc.MeasureText(title.data(), static_cast<int32_t>(title.size()),
                                                               width - ellipsis, extents.data(), &total);
    if (fit <= 0) {
      title.clear();
    } else {
      title.resize(static_cast<size_t>(fit));
      title += kEllipsis;
    }
  }
  dc.SelectFontSize(kStatusFontSize, kStatusFont, false);
  surface.TextOut(*dc.Dc(), area.left, bar.top - 2, client, area, title.data(), static_cast<int32_t>(title.size()),
                  nullptr, kEtoOpaque | kEtoClipped);
}

void StatusBar::DrawGauge(DrawContext& dc, const RotatedSurface& surface, const Rect& client, const Rect& bar,
                          const Source& s, const ColorTable& colors) {
  DeviceContext& device = *dc.Dc();
  const int32_t L = bar.left;
  const int32_t T = bar.top;
  const int32_t right = bar.right - rightWidth_;
  const int32_t gw = right - L - 2 * kGaugeInset;
  const int64_t length = std::max(shownLength_, 0);
  // On a bar from 0 to 200, gw is 172, and a quarter of the part read puts xf at 14 + 43 = 57. On
  // a very narrow bar gw goes negative; the upper bound is then raised to 0, since std::clamp
  // requires the bounds in order.
  const int32_t xf = L + kGaugeInset + std::clamp(Scaled(std::max(charPosition_, 0), gw, length), 0, std::max(gw, 0));

  dc.SetPenColor(colors[ColorTable::kGauge]);
  surface.DrawLine(device, client, L + kGaugeInset, T + 3, xf, T + 3);
  surface.DrawLine(device, client, L + kGaugeInset, T + 5, xf, T + 5);
  dc.SetPenColor(colors[ColorTable::kSectionTick]);
  surface.DrawLine(device, client, L + 3, T + 4, right - 3, T + 4);
  // Short strokes outside and taller ones just inside form a double arrowhead at each end,
  // pointing outwards; a tap there steps a section.
  for (int32_t x : {L + 4, L + 7, right - 8, right - 5}) surface.DrawLine(device, client, x, T + 3, x, T + 6);
  for (int32_t x : {L + 5, L + 8, right - 9, right - 6}) surface.DrawLine(device, client, x, T + 2, x, T + 7);

  if (length == 0 || !s.store || !s.book) return;
  // Ticks of a kind are drawn only while there are few enough of them to tell apart; every
  // count includes the bookmarks, so many bookmarks silence the section ticks too.
  const int32_t third = bar.Width() / 3;
  // On a bar 240 wide, 79 bookmarks are drawn and 80 are not.
  const bool bookmarks = s.store->BookmarkCount() < third;
  const bool topLevel = s.store->MarkCount() < third;
  const bool deeper = s.store->EntryCount() < third;
  if (!bookmarks && !topLevel && !deeper) return;
  for (int32_t i = 0; i < s.store->EntryCount(); ++i) {
    const BookmarkList::Entry e = s.store->EntryAt(i);
    const bool isBookmark = e.bookmark;
    if (isBookmark ? !bookmarks : e.level == 0 ? !topLevel : !deeper) continue;
    // Offsets count within a part, so an entry of another part has no place on this gauge.
    if (e.position.part != s.top.part) continue;
    const int32_t x = L + kGaugeInset + Scaled(s.book->AbsoluteOffset(e.position), gw, length);
    dc.SetPenColor(colors[isBookmark ? ColorTable::kBookmarkTick : ColorTable::kSectionTick]);
    // Colour sets bookmarks apart from sections; height sets deeper sections apart from top-level
    // ones.
    if (isBookmark || e.level == 0) {
      surface.DrawLine(device, client, x, T + 2, x, T + 7);
    } else {
      surface.DrawLine(device, client, x, T + 3, x, T + 6);
    }
  }
}

}  // namespace korvo
