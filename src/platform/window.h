#pragma once
// What the reader view needs of the window it lives in. The Qt frame implements it with a
// widget that forwards paint, key, mouse, timer and focus events to the view; OffscreenHost
// paints into an image so the view runs in tests and in `--render` without a window.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace korvo {

// Filled by BeginPaint: the context to paint with and the part of the window to repaint.
struct PaintInfo {
  DeviceContext* dc = nullptr;
  Rect paintRect;
};

// Message box styles and answers (the values of the handheld's API).
constexpr uint32_t kMbOk = 0x00;
constexpr uint32_t kMbOkCancel = 0x01;
constexpr uint32_t kMbYesNoCancel = 0x03;
constexpr uint32_t kMbYesNo = 0x04;
constexpr uint32_t kMbIconError = 0x10;
constexpr uint32_t kMbIconQuestion = 0x20;
constexpr uint32_t kMbIconWarning = 0x30;
constexpr uint32_t kMbIconInformation = 0x40;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Where the bound hardware buttons are registered as hot keys while a window holds them.
class HotKeyOwner {
 public:
  virtual ~HotKeyOwner() = default;
  virtual void RegisterHotKey(uint32_t code) = 0;
  virtual void UnregisterHotKey(uint32_t code) = 0;
};

// A small window of the program's own over the view (the selection's menu). The host shows it
// at a rectangle of the view's client area, hands it the stylus and the keys in the window's
// own pixels, from (0, 0) at its top-left corner, repaints it after each, and runs a modal loop
// until it is done.
class PopupWindow {
 public:
  virtual ~PopupWindow() = default;
  virtual void Paint(DeviceContext& dc) = 0;
  virtual void StylusDown(Point at) = 0;
  virtual void StylusMove(Point at) = 0;
  virtual void StylusUp(Point at) = 0;
  virtual void KeyDown(uint32_t virtualKey) = 0;
  // The window lost the stylus or the focus.
  virtual void Cancel() = 0;
  virtual bool Done() const = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual Rect ClientRect() const = 0;  // starts at (0, 0), in screen pixels
  // Marks a rectangle (null: the whole client area) for repainting on the next paint.
  virtual void Invalidate(const Rect* rect) = 0;
  // The part waiting to be painted; empty when nothing is (GetUpdateRect without erasing).
  virtual Rect UpdateRect() const = 0;

  // Window timers by their numeric id; setting a running id restarts it with the new period.
  // False when the timer could not be made.
  virtual bool SetTimer(uint32_t id, uint32_t milliseconds) = 0;
  virtual void KillTimer(uint32_t id) = 0;

  virtual void SetFocus() = 0;
  virtual bool HasFocus() const = 0;
  virtual void SetCapture() = 0;  // mouse moves and releases come here until released
  virtual void ReleaseCapture() = 0;
  virtual bool HasCapture() const = 0;
  // The window's hold on the hardware buttons; null for a window that cannot take them.
  virtual HotKeyOwner* HotKeys() = 0;

  // A context for one paint, clipped to the update rectangle, which counts as painted after
  // EndPaint.
  virtual DeviceContext* BeginPaint(PaintInfo* paint) = 0;
  virtual void EndPaint(PaintInfo* paint) = 0;
  // A context for drawing or measuring outside a paint; given back with ReleaseDc.
  virtual DeviceContext* GetDc() = 0;
  virtual void ReleaseDc(DeviceContext* dc) = 0;

  // Hands a command to the program's pending-command queue; it runs on a later idle turn.
  virtual void QueueCommand(uint32_t command) = 0;
  // The command queued last that still waits there, whoever queued it; false when none waits.
  virtual bool LastQueuedCommand(uint32_t* command) const = 0;
  virtual void Beep() = 0;
  virtual bool SetClipboardText(const std::u16string& text) = 0;
  virtual std::u16string ClipboardText() const = 0;
  // The text a middle click pastes elsewhere (the X primary selection); false where the
  // platform has none.
  virtual bool SetPrimarySelection(const std::u16string& text) = 0;
  // Returns the answer: kIdOk, kIdCancel, kIdYes or kIdNo.
  virtual int MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) = 0;
  // The hourglass over the window while a long command (a search) blocks it.
  virtual void SetWaitCursor(bool on) = 0;
  // The title of the main window.
  virtual void SetTitle(const std::u16string& title) = 0;
  // While held, the screen does not blank or lock for want of input (the reader paces itself).
  virtual void HoldOffScreenSaver(bool hold) = 0;
  // The "Find text" dialog, filled with the text and the "Match case" flag and giving back
  // what the user left there; false on Cancel.
  virtual bool FindTextDialog(std::u16string* text, bool* matchCase) = 0;
  // Shows the popup at a rectangle of the client area and returns once it is done.
  virtual void RunPopup(PopupWindow& popup, const Rect& rect) = 0;
};

// A window without a screen: it paints into an image of its client size and records what was
// asked of it, so a test can look at the page, the timers, the commands and the beeps.
class OffscreenHost : public WindowHost {
 public:
  struct ShownMessage {
    std::u16string text;
    std::u16string caption;
    uint32_t style = 0;
  };

  OffscreenHost(int32_t width, int32_t height);
  ~OffscreenHost() override;

  // A new client size; the image starts white and everything counts as invalid. Contexts
  // handed out before are gone.
  void Resize(int32_t width, int32_t height);
  RasterImage& Image() { return *image_; }
  const RasterImage& Image() const { return *image_; }
  void Validate() { update_ = Rect(); }

  const std::map<uint32_t, uint32_t>& Timers() const { return timers_; }  // id → period
  void FailTimers(bool fail) { failTimers_ = fail; }  // SetTimer answers false from now on
  std::vector<uint32_t> TakeCommands();  // as the queue runs them: they no longer wait
  int BeepCount() const { return beeps_; }
  const std::vector<ShownMessage>& Messages() const { return messages_; }
  void SetMessageBoxAnswer(int answer) { answer_ = answer; }
  bool WaitCursorShown() const { return waitCursor_; }
  int WaitCursorCount() const { return waitCursorCount_; }  // how often it was switched on
  const std::u16string& Title() const { return title_; }
  bool ScreenSaverHeldOff() const { return screenSaverHeldOff_; }
  int ScreenSaverHoldCount() const { return screenSaverHolds_; }  // how often it was held off

  // What the "Find text" dialog was opened with, and what it answers: OK with a text and a
  // flag, or Cancel (the default).
  struct FindAnswer {
    bool ok = false;
    std::u16string text;
    bool matchCase = false;
  };
  void SetFindAnswer(const FindAnswer& answer) { findAnswer_ = answer; }
  int FindDialogCount() const { return findDialogs_; }
  const std::u16string& FindPrefill() const { return findPrefill_; }
  bool FindPrefillMatchCase() const { return findPrefillMatchCase_; }

  // A popup is painted into PopupImage() as it opens; then the driver, when there is one,
  // plays the user on it. One still running after that is cancelled.
  using PopupDriver = std::function<void(PopupWindow& popup)>;
  void SetPopupDriver(PopupDriver driver) { popupDriver_ = std::move(driver); }
  int PopupCount() const { return popups_; }
  const Rect& LastPopupRect() const { return popupRect_; }
  const RasterImage* PopupImage() const { return popupImage_.get(); }

  Rect ClientRect() const override;
  void Invalidate(const Rect* rect) override;
  Rect UpdateRect() const override { return update_; }
  bool SetTimer(uint32_t id, uint32_t milliseconds) override;
  void KillTimer(uint32_t id) override { timers_.erase(id); }
  void SetFocus() override { focus_ = true; }
  bool HasFocus() const override { return focus_; }
  void SetCapture() override { capture_ = true; }
  void ReleaseCapture() override { capture_ = false; }
  bool HasCapture() const override { return capture_; }
  HotKeyOwner* HotKeys() override { return nullptr; }
  DeviceContext* BeginPaint(PaintInfo* paint) override;
  void EndPaint(PaintInfo* paint) override;
  DeviceContext* GetDc() override;
  void ReleaseDc(DeviceContext* dc) override;
  void QueueCommand(uint32_t command) override { commands_.push_back(command); }
  bool LastQueuedCommand(uint32_t* command) const override;
  void Beep() override { ++beeps_; }
  bool SetClipboardText(const std::u16string& text) override;
  std::u16string ClipboardText() const override { return clipboard_; }
  bool SetPrimarySelection(const std::u16string& text) override {
    primarySelection_ = text;
    return true;
  }
  const std::u16string& PrimarySelection() const { return primarySelection_; }
  int MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) override;
  void SetWaitCursor(bool on) override;
  void SetTitle(const std::u16string& title) override { title_ = title; }
  void HoldOffScreenSaver(bool hold) override;
  bool FindTextDialog(std::u16string* text, bool* matchCase) override;
  void RunPopup(PopupWindow& popup, const Rect& rect) override;

 private:
  DeviceContext* OpenDc();
  void CloseDc();

  std::unique_ptr<RasterImage> image_;
  std::unique_ptr<DeviceContext> dc_;  // the image allows one context at a time; nested users share it
  int dcUsers_ = 0;
  Rect update_;
  std::map<uint32_t, uint32_t> timers_;
  std::vector<uint32_t> commands_;
  std::vector<ShownMessage> messages_;
  std::u16string clipboard_;
  std::u16string primarySelection_;
  int beeps_ = 0;
  int answer_ = kIdOk;
  bool focus_ = false;
  bool capture_ = false;
  bool failTimers_ = false;
  bool waitCursor_ = false;
  int waitCursorCount_ = 0;
  std::u16string title_;
  bool screenSaverHeldOff_ = false;
  int screenSaverHolds_ = 0;
  FindAnswer findAnswer_;
  int findDialogs_ = 0;
  std::u16string findPrefill_;
  bool findPrefillMatchCase_ = false;
  PopupDriver popupDriver_;
  int popups_ = 0;
  Rect popupRect_;
  std::unique_ptr<RasterImage> popupImage_;
};

}  // namespace korvo
