// Autoscroll: the marker, a line in the colour "Autoscroll underline", moves down the page one
// line a tick, column after column; past the last line of the last column the page turns and
// the marker starts again at the top. The page itself never scrolls.
#include <algorithm>

#include "layout/draw_context.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "view/command_ids.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr int32_t kMarkerLinesFromEnd = 5;  // the marker starts this many lines above the page's last
constexpr int32_t kSmallestStepFrom = 50000;

}  // namespace

uint32_t ReaderView::AutoscrollPeriod() const {
  // A stored delay below a millisecond still ticks, as fast as a timer goes.
  return static_cast<uint32_t>(std::max(settings_.autoScrollDelay / 1000, 1));
}

void ReaderView::StartAutoscroll() {
  if (AutoscrollRunning() || !formatter_) return;
  if (popupVisible_ || inputVisible_) {
    // Started on a later idle turn, once the page has been repainted without them.
    HidePopup();
    HideInput();
    host_->QueueCommand(command::kStartAutoscroll);
    return;
  }
  if (markerColumn_ < 0 || markerLine_ < 0 || formatter_->Top() != syncedTop_) PlaceMarker();
  syncedTop_ = formatter_->Top();
  if (!host_->SetTimer(kAutoscrollTimer, AutoscrollPeriod())) return;
  autoscrollTimer_ = kAutoscrollTimer;
  // Nobody touches the device while it reads by itself: the screen must not blank meanwhile.
  host_->HoldOffScreenSaver(true);
  RepaintLine(markerColumn_, markerLine_, colors_[ColorTable::kAutoscrollUnderline]);
  if (StatusShown() && (settings_.progressBar & kProgressAutoscrollSpeed)) RedrawStatusNow();
}

void ReaderView::StopAutoscroll() {
  if (!AutoscrollRunning()) return;
  host_->KillTimer(kAutoscrollTimer);
  host_->HoldOffScreenSaver(false);
  autoscrollTimer_ = 0;
  popupVisible_ = false;
  host_->Invalidate(nullptr);  // takes the marker away
  markerColumn_ = markerLine_ = -1;
}

// Five lines above the page's last line, counted over all columns; the first line of a page
// of five lines or fewer.
void ReaderView::PlaceMarker() {
  const int32_t lines = static_cast<int32_t>(formatter_->Lines().size()) - 1;  // without the end marker
  int32_t b = std::max(lines + 1 - (kMarkerLinesFromEnd + 1), 0);
  int32_t column = 0;
  for (;;) {
    const int32_t count = formatter_->ColumnLines(column).Count();
    if (b < count || column >= settings_.columns) break;
    b -= count;
    ++column;
  }
  markerColumn_ = column;
  markerLine_ = b;
}

void ReaderView::AutoscrollTick() {
  if (!AutoscrollRunning() || !formatter_) return;
  if (!host_->HasFocus()) {
    // Paused: the id stays, so the focus coming back starts the timer again.
    host_->KillTimer(kAutoscrollTimer);
    host_->HoldOffScreenSaver(false);
    return;
  }
  if (formatter_->Top() != syncedTop_) {  // another command moved the page
    StopAutoscroll();
    return;
  }
  if (markerColumn_ < 0 || markerColumn_ >= settings_.columns || markerLine_ < 0) {
    markerColumn_ = markerLine_ = 0;
  } else {
    const int32_t n = formatter_->ColumnLines(markerColumn_).Count();
    if (markerLine_ < n) {
      RepaintLine(markerColumn_, markerLine_, std::nullopt);
      if (++markerLine_ >= n) {
        ++markerColumn_;
        markerLine_ = 0;
        if (markerColumn_ >= settings_.columns) {
          DrawContext dc;
          if (!OpenContext(dc, nullptr)) return;
          if (!formatter_->NextPage(dc)) {
            StopAutoscroll();  // the end of the part
            return;
          }
          dc.Close();
          PageChanged();
          syncedTop_ = formatter_->Top();
          markerColumn_ = 0;
        }
      }
    } else {
      markerColumn_ = markerLine_ = 0;
    }
  }
  RepaintLine(markerColumn_, markerLine_, colors_[ColorTable::kAutoscrollUnderline]);
}

void ReaderView::ChangeAutoscrollDelay(int32_t step) {
  int32_t& delay = settings_.autoScrollDelay;
  if (step < 0 && delay < kSmallestStepFrom) return;
  delay = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(delay) + step, INT32_MAX));
  if (AutoscrollRunning()) host_->SetTimer(kAutoscrollTimer, AutoscrollPeriod());
  Settings::SetInt(param::kSection, param::kAutoScrollDelay, delay);
  UpdateStatusIfChanged();
}

// A pause gives the screen saver back; the reader may be away.
void ReaderView::OnSetFocus() {
  if (AutoscrollRunning() && host_->SetTimer(kAutoscrollTimer, AutoscrollPeriod())) host_->HoldOffScreenSaver(true);
}

void ReaderView::OnKillFocus() {
  if (!AutoscrollRunning()) return;
  host_->KillTimer(kAutoscrollTimer);
  host_->HoldOffScreenSaver(false);
}

// The marker belongs to the page while autoscroll runs, so a repaint keeps it.
void ReaderView::DrawMarker(DrawContext& dc, const Rect& update) {
  if (!AutoscrollRunning()) return;
  const Rect line = LineRect(markerColumn_, markerLine_);
  if (line.IsEmpty() || !line.Intersects(update)) return;
  dc.SetPenColor(colors_[ColorTable::kAutoscrollUnderline]);
  surface_.DrawLine(*dc.Dc(), clientRect_, line.left, line.bottom - 1, line.right, line.bottom - 1);
}

}  // namespace korvo
