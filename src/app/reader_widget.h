#pragma once
// The window the reader view lives in: a Qt widget that is the view's host and hands it the
// widget's paint, key, character, mouse, wheel, timer, focus and size events in the terms the
// view was written in (virtual-key codes, the left button as the stylus, numeric timer ids, hot
// keys for the hardware buttons). Touch screens reach it as the stylus too: Qt turns taps and
// drags nobody takes as touches into mouse events.
// The view draws into the window's picture of the page, in a paint or outside one (the
// typed-input box, the status bar's clock, a line redrawn by autoscroll), and what it drew
// is shown at once.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/window.h"

namespace korvo {

class CommandQueue;
class ReaderView;
class ScreenSaverHold;

class ReaderWidget : public QWidget, public WindowHost, public HotKeyOwner {
 public:
  // `commands` is the program's pending-command queue (not owned; null: commands are dropped).
  ReaderWidget(QWidget* parent, CommandQueue* commands);
  ~ReaderWidget() override;

  // The view that gets the events (not owned; null: the window paints white and ignores input).
  void SetView(ReaderView* view);
  ReaderView* View() const { return view_; }
  // Called after every completed paint (benchmarks and tests wait on it).
  void SetPaintObserver(std::function<void()> observer) { paintObserver_ = std::move(observer); }
  // Called after the stylus or the wheel has been handed to the view (a tap can jump, which
  // the toolbar's Back and Forward follow).
  void SetInputObserver(std::function<void()> observer) { inputObserver_ = std::move(observer); }
  uint64_t PaintCount() const { return paintCount_; }
  bool HoldsHotKey(uint32_t code) const { return hotKeys_.count(code) != 0; }

  // WindowHost
  Rect ClientRect() const override;
  void Invalidate(const Rect* rect) override;
  Rect UpdateRect() const override;
  bool SetTimer(uint32_t id, uint32_t milliseconds) override;
  void KillTimer(uint32_t id) override;
  void SetFocus() override;
  bool HasFocus() const override;
  void SetCapture() override;
  void ReleaseCapture() override;
  bool HasCapture() const override;
  HotKeyOwner* HotKeys() override { return this; }
  DeviceContext* BeginPaint(PaintInfo* paint) override;
  void EndPaint(PaintInfo* paint) override;
  DeviceContext* GetDc() override;
  void ReleaseDc(DeviceContext* dc) override;
  void QueueCommand(uint32_t command) override;
  bool LastQueuedCommand(uint32_t* command) const override;
  void Beep() override;
  bool SetClipboardText(const std::u16string& text) override;
  std::u16string ClipboardText() const override;
  bool SetPrimarySelection(const std::u16string& text) override;
  int MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) override;
  void SetWaitCursor(bool on) override;
  void SetTitle(const std::u16string& title) override;
  void HoldOffScreenSaver(bool hold) override;
  bool FindTextDialog(std::u16string* text, bool* matchCase) override;
  void RunPopup(PopupWindow& popup, const Rect& rect) override;

  // HotKeyOwner
  void RegisterHotKey(uint32_t code) override;
  void UnregisterHotKey(uint32_t code) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  DeviceContext* OpenDc();
  void CloseDc();
  // The picture follows the widget's size and pixel ratio; a new one is all invalid.
  void FitPage();
  void InputHandled();

  ReaderView* view_ = nullptr;
  CommandQueue* commands_;
  std::function<void()> paintObserver_;
  std::function<void()> inputObserver_;
  int wheelDelta_ = 0;  // eighths of a degree not yet a whole notch
  bool waitCursor_ = false;
  std::map<uint32_t, int> timers_;      // view's id → Qt timer id
  std::map<int, uint32_t> timerIds_;    // Qt timer id → view's id
  std::set<uint32_t> hotKeys_;
  Rect pending_;                        // invalidated since the last paint
  Rect paintRect_;
  bool painting_ = false;
  QImage page_;                         // what the window shows; paints and draws go here first
  Rect drawn_;                          // drawn outside a paint and not yet shown
  std::unique_ptr<DeviceContext> dc_;   // the picture takes one painter at a time; nested users share it
  int dcUsers_ = 0;
  uint64_t paintCount_ = 0;
  std::unique_ptr<ScreenSaverHold> screenSaver_;  // made by the first hold
};

}  // namespace korvo
