// The window host without a screen: paints go into an image of the client size.
#include <utility>

#include "platform/window.h"

namespace korvo {

OffscreenHost::OffscreenHost(int32_t width, int32_t height) { Resize(width, height); }

OffscreenHost::~OffscreenHost() = default;

// The old context goes before the image it draws on is replaced. Context pointers handed out
// earlier are dead after this; a late CloseDc for one of them finds the count at zero and does
// nothing, unless a new user has opened since.
void OffscreenHost::Resize(int32_t width, int32_t height) {
  dc_.reset();
  dcUsers_ = 0;
  image_ = CreateRasterImage(width, height);
  update_ = ClientRect();
}

// The exchange leaves the queue empty, so each queued command is handed over once.
std::vector<uint32_t> OffscreenHost::TakeCommands() { return std::exchange(commands_, {}); }

bool OffscreenHost::LastQueuedCommand(uint32_t* command) const {
  if (commands_.empty()) return false;
  *command = commands_.back();
  return true;
}

Rect OffscreenHost::ClientRect() const { return {0, 0, image_->Width(), image_->Height()}; }

// A null rectangle means the whole client area. Anything else is cut to the client area and joined
// to what is already pending, which keeps growing until EndPaint clears it.
void OffscreenHost::Invalidate(const Rect* rect) {
  Rect client = ClientRect();
  update_ = UnionRects(update_, rect ? IntersectRects(*rect, client) : client);
}

// All users share one context, made for the first and destroyed with the last, so every call needs
// its own CloseDc.
DeviceContext* OffscreenHost::OpenDc() {
  if (!dc_) dc_ = CreateImageDc(*image_);
  ++dcUsers_;
  return dc_.get();
}

void OffscreenHost::CloseDc() {
  if (dcUsers_ > 0 && --dcUsers_ == 0) dc_.reset();
}

DeviceContext* OffscreenHost::BeginPaint(PaintInfo* paint) {
  DeviceContext* dc = OpenDc();
  paint->dc = dc;
  paint->paintRect = update_;
  dc->SetClipRect(&paint->paintRect);
  return dc;
}

void OffscreenHost::EndPaint(PaintInfo* paint) {
  // The clip must come off here because a GetDc user may keep the shared context alive after the
  // paint ends.
  if (paint->dc) paint->dc->SetClipRect(nullptr);
  paint->dc = nullptr;
  update_ = Rect();
  CloseDc();
}

DeviceContext* OffscreenHost::GetDc() { return OpenDc(); }

void OffscreenHost::ReleaseDc(DeviceContext* dc) {
  if (dc) CloseDc();
}

bool OffscreenHost::SetClipboardText(const std::u16string& text) {
  clipboard_ = text;
  return true;
}

bool OffscreenHost::SetTimer(uint32_t id, uint32_t milliseconds) {
  if (failTimers_) return false;
  timers_[id] = milliseconds;
  return true;
}

void OffscreenHost::HoldOffScreenSaver(bool hold) {
  // Counts only the change from off to on: true, true, false, true makes two holds.
  if (hold && !screenSaverHeldOff_) ++screenSaverHolds_;
  screenSaverHeldOff_ = hold;
}

void OffscreenHost::SetWaitCursor(bool on) {
  if (on && !waitCursor_) ++waitCursorCount_;
  waitCursor_ = on;
}

bool OffscreenHost::FindTextDialog(std::u16string* text, bool* matchCase) {
  ++findDialogs_;
  // The caller's values are recorded before an accepted answer overwrites them; a refused dialog
  // leaves them untouched.
  findPrefill_ = *text;
  findPrefillMatchCase_ = *matchCase;
  if (!findAnswer_.ok) return false;
  *text = findAnswer_.text;
  *matchCase = findAnswer_.matchCase;
  return true;
}

void OffscreenHost::RunPopup(PopupWindow& popup, const Rect& rect) {
  ++popups_;
  popupRect_ = rect;
  popupImage_ = CreateRasterImage(rect.Width(), rect.Height());
  {
    // The inner scope ends the context before the driver runs.
    std::unique_ptr<DeviceContext> dc = CreateImageDc(*popupImage_);
    popup.Paint(*dc);
  }
  if (popupDriver_) popupDriver_(popup);
  // A popup that the driver left open is cancelled, so it does not outlive this call unanswered.
  if (!popup.Done()) popup.Cancel();
}

int OffscreenHost::MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) {
  messages_.push_back({text, caption, style});
  return answer_;
}

}  // namespace korvo
