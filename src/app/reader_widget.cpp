/*
 * Carries Qt events to the view and the view's drawing back to the screen. Invalidate gathers
 * stale areas in pending_ and asks Qt for a paint; paintEvent then has the view redraw that part
 * of page_ and copies the picture to the window. Drawing outside a paint goes into page_ as well,
 * through one shared, counted context, and CloseDc repaints what it touched. Calls to the view's
 * event methods run inside Guarded with a phrase saying what was being done. RunPopup instead
 * holds its caller in a nested event loop, where PopupWidget feeds a menu until it reports Done.
 */
#include "app/reader_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "app/guarded.h"
#include "app/message_box.h"
#include "app/virtual_key.h"
#include "dialogs/find_dialog.h"
#include "platform/screen_saver.h"
#include "view/command_ids.h"
#include "view/command_queue.h"
#include "view/key_map.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr uint32_t kSizeRestored = 0;  // SIZE_RESTORED

constexpr int kWheelNotch = 120;  // eighths of a degree

// Right and bottom lie one past the last pixel, so the size is passed instead of the corners;
// QRect's own right() and bottom() would be one less.
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

Point PointOf(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

// The program's own popup (the selection's menu) as a window of its own over the page: it
// takes the mouse and the keys while it is open, and Qt closes it when the reader is left.
class PopupWidget : public QWidget {
 public:
  // Holds references to the menu and the loop, so both must outlive the widget; RunPopup declares
  // the loop first for that reason.
  PopupWidget(QWidget* owner, PopupWindow& popup, QEventLoop& loop)
      : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), popup_(popup), loop_(loop) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // a mouse lights the item it hovers over, as a stylus held down would
    setObjectName(QStringLiteral("ContextMenu"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    Guarded("painting the menu", [&] {
      std::unique_ptr<DeviceContext> dc = CreatePaintDeviceDc(this);
      popup_.Paint(*dc);
    });
  }
  void mousePressEvent(QMouseEvent* event) override {
    Handle("choosing from the menu", [&] { popup_.StylusDown(PointOf(event)); });
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    Handle("choosing from the menu", [&] { popup_.StylusMove(PointOf(event)); });
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    Handle("choosing from the menu", [&] { popup_.StylusUp(PointOf(event)); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    const uint32_t code = VirtualKeyOf(event->key());
    Handle("choosing from the menu", [&] { popup_.KeyDown(code); });
  }
  // Losing the focus counts as a cancel, so the menu does not linger while RunPopup waits in its
  // loop.
  void focusOutEvent(QFocusEvent*) override { Handle("closing the menu", [&] { popup_.Cancel(); }); }
  // Qt may close a popup on its own, for instance after a click outside it. Passing through Handle
  // lets the loop in RunPopup end then too.
  void closeEvent(QCloseEvent* event) override {
    Handle("closing the menu", [&] { popup_.Cancel(); });
    QWidget::closeEvent(event);
  }

 private:
  // Every input to the menu passes here: after the action the loop is left if the menu is done,
  // otherwise the whole menu is repainted, as any input may have changed the lit item.
  template <typename F>
  void Handle(const char* doing, F&& f) {
    Guarded(doing, f);
    if (popup_.Done()) {
      loop_.quit();
    } else {
      update();
    }
  }

  PopupWindow& popup_;
  QEventLoop& loop_;
};

}  // namespace

ReaderWidget::ReaderWidget(QWidget* parent, CommandQueue* commands) : QWidget(parent), commands_(commands) {
  setFocusPolicy(Qt::StrongFocus);
  // The view paints every pixel itself; nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

// KeyMap keeps a plain pointer to the owner of the buttons, which would dangle after this. It is
// cleared only if it is this window's, so another owner keeps its grab.
ReaderWidget::~ReaderWidget() {
  if (KeyMap::ButtonOwner() == this) KeyMap::GrabButtons(nullptr);
}

// The picture still holds what the former view drew, so all of it is marked for the new view to
// paint over.
void ReaderWidget::SetView(ReaderView* view) {
  view_ = view;
  pending_ = ClientRect();
  update();
}

Rect ReaderWidget::ClientRect() const { return {0, 0, width(), height()}; }

// Null means the whole client area. pending_ is a single rectangle covering all that was
// invalidated, so two distant corners make everything between them stale too. A part wholly
// outside the window schedules nothing.
void ReaderWidget::Invalidate(const Rect* rect) {
  const Rect client = ClientRect();
  const Rect part = rect ? IntersectRects(*rect, client) : client;
  if (part.IsEmpty()) return;
  pending_ = UnionRects(pending_, part);
  update(ToQRect(part));
}

// While OnPaint runs this is the part being painted, since pending_ may already be cleared by then
// or be collecting areas for the next paint.
Rect ReaderWidget::UpdateRect() const { return painting_ ? paintRect_ : pending_; }

// An id in use is restarted, not doubled. Its old timer is gone even when the new one fails to
// start, which Qt reports as id 0. The interval is clamped because startTimer takes an int.
bool ReaderWidget::SetTimer(uint32_t id, uint32_t milliseconds) {
  KillTimer(id);
  const int qtId = startTimer(static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)));
  if (qtId == 0) return false;
  timers_[id] = qtId;
  timerIds_[qtId] = id;
  return true;
}

// Both maps change together: timers_ finds the Qt timer to stop, timerIds_ lets timerEvent name
// the view's id.
void ReaderWidget::KillTimer(uint32_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  killTimer(it->second);
  timerIds_.erase(it->second);
  timers_.erase(it);
}

void ReaderWidget::SetFocus() { setFocus(Qt::OtherFocusReason); }
bool ReaderWidget::HasFocus() const { return hasFocus(); }
void ReaderWidget::SetCapture() { grabMouse(); }
void ReaderWidget::ReleaseCapture() {
  if (HasCapture()) releaseMouse();
}
bool ReaderWidget::HasCapture() const { return QWidget::mouseGrabber() == this; }

// Sizes round up so that the picture covers a fractional last pixel: 101 wide at ratio 1.5 is
// 151.5, hence 152. The minimum of 1 keeps the image from being null, which could not be painted
// on. A new picture starts white and loses the old content, so everything becomes pending.
void ReaderWidget::FitPage() {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(std::max(1, int(std::ceil(width() * ratio))), std::max(1, int(std::ceil(height() * ratio))));
  if (page_.size() == pixels && page_.devicePixelRatio() == ratio) return;
  page_ = QImage(pixels, QImage::Format_RGB32);
  page_.setDevicePixelRatio(ratio);
  page_.fill(Qt::white);
  pending_ = ClientRect();
  update();
}

// The picture is fitted only when no context is open, as replacing page_ under an active painter
// would pull its target away. Outside a paint the context is given drawn_ to record the touched
// area; inside one, paintEvent shows the result itself.
DeviceContext* ReaderWidget::OpenDc() {
  if (!dc_) {
    FitPage();
    dc_ = CreatePaintDeviceDc(&page_, painting_ ? nullptr : &drawn_);
  }
  ++dcUsers_;
  return dc_.get();
}

// Qt lets nobody draw on a widget outside its paint event: what was drawn into the picture
// outside one is shown by a paint of its own, before the caller goes on.
void ReaderWidget::CloseDc() {
  // A count of 0 means paintEvent has already dropped the context, so a late release does nothing.
  if (dcUsers_ == 0 || --dcUsers_ > 0) return;
  // The painter on page_ must end before repaint, which enters paintEvent at once and reads the
  // picture.
  dc_.reset();
  if (painting_) return;
  // drawn_ is emptied before the repaint. That repaint can also call the view's OnPaint, if
  // something pending lies within the drawn area.
  const Rect drawn = IntersectRects(std::exchange(drawn_, Rect()), ClientRect());
  if (!drawn.IsEmpty()) repaint(ToQRect(drawn));
}

// Outside paintEvent the paint rectangle, and with it the clip, is empty; drawing at other times
// goes through GetDc.
DeviceContext* ReaderWidget::BeginPaint(PaintInfo* paint) {
  DeviceContext* dc = OpenDc();
  paint->dc = dc;
  paint->paintRect = painting_ ? paintRect_ : Rect();
  dc->SetClipRect(&paint->paintRect);
  return dc;
}

void ReaderWidget::EndPaint(PaintInfo* paint) {
  // The context may be shared with an outer user, who must not inherit this clip.
  if (paint->dc) paint->dc->SetClipRect(nullptr);
  paint->dc = nullptr;
  CloseDc();
}

DeviceContext* ReaderWidget::GetDc() { return OpenDc(); }

// The count decides when the context closes, not the pointer, so each GetDc needs exactly one
// release.
void ReaderWidget::ReleaseDc(DeviceContext* dc) {
  if (dc) CloseDc();
}

void ReaderWidget::QueueCommand(uint32_t command) {
  if (commands_) commands_->Push(command);
}

bool ReaderWidget::LastQueuedCommand(uint32_t* command) const { return commands_ && commands_->Last(command); }

void ReaderWidget::Beep() { QApplication::beep(); }

bool ReaderWidget::SetClipboardText(const std::u16string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(QString::fromStdU16String(text));
  return true;
}

// Only some platforms, X11 among them, have a selection clipboard apart from the ordinary one;
// elsewhere this returns false.
bool ReaderWidget::SetPrimarySelection(const std::u16string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || !clipboard->supportsSelection()) return false;
  clipboard->setText(QString::fromStdU16String(text), QClipboard::Selection);
  return true;
}

std::u16string ReaderWidget::ClipboardText() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text().toStdU16String() : std::u16string();
}

int ReaderWidget::MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) {
  return ShowMessageBox(window(), text, caption, style);
}

// Qt stacks override cursors, so a repeated request is ignored: two pushes and one restore would
// leave the wait cursor showing.
void ReaderWidget::SetWaitCursor(bool on) {
  if (on == waitCursor_) return;
  waitCursor_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void ReaderWidget::SetTitle(const std::u16string& title) { window()->setWindowTitle(QString::fromStdU16String(title)); }

void ReaderWidget::HoldOffScreenSaver(bool hold) {
  if (!screenSaver_) {
    if (!hold) return;
    screenSaver_ = std::make_unique<ScreenSaverHold>();
  }
  if (hold) {
    screenSaver_->Hold();
  } else {
    screenSaver_->Release();
  }
}

bool ReaderWidget::FindTextDialog(std::u16string* text, bool* matchCase) {
  return FindDialog::Run(window(), text, matchCase);
}

// Blocks until the menu is done, while timers, paints and other events go on being handled in the
// nested loop. The focus holder is kept in a QPointer because it may be destroyed meanwhile.
void ReaderWidget::RunPopup(PopupWindow& popup, const Rect& rect) {
  QPointer<QWidget> hadFocus = QApplication::focusWidget();
  QEventLoop loop;
  PopupWidget window(this, popup, loop);
  window.setGeometry(QRect(mapToGlobal(QPoint(rect.left, rect.top)), QSize(rect.Width(), rect.Height())));
  window.show();
  window.setFocus(Qt::PopupFocusReason);
  // Showing the window or moving the focus can already finish the menu, and a quit() before exec()
  // has no effect, so the loop would then wait with nothing left to end it.
  if (!popup.Done()) loop.exec();
  window.hide();
  if (window.mouseGrabber() == &window) window.releaseMouse();
  if (hadFocus) hadFocus->setFocus(Qt::OtherFocusReason);
}

void ReaderWidget::RegisterHotKey(uint32_t code) { hotKeys_.insert(code); }
void ReaderWidget::UnregisterHotKey(uint32_t code) { hotKeys_.erase(code); }

void ReaderWidget::paintEvent(QPaintEvent* event) {
  const QRect r = event->rect();
  const Rect area{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  dc_.reset();  // a context left open would keep the painter off the picture
  dcUsers_ = 0;
  FitPage();
  if (!view_) {
    QPainter(&page_).fillRect(r, Qt::white);
    pending_ = Rect();
  } else {
    // The view paints what was invalidated; the rest of the picture is still what it drew.
    paintRect_ = IntersectRects(pending_, area);
    // Cleared only when the paint covers all of it: with 0..100 pending and 0..50 painted, the
    // whole stays pending for a later paint. Doing this before OnPaint keeps whatever the view
    // invalidates while painting.
    if (UnionRects(pending_, area) == area) pending_ = Rect();
    if (!paintRect_.IsEmpty()) {
      painting_ = true;
      Guarded("painting the page", [&] { view_->OnPaint(); });
      painting_ = false;
      // Ends any context OnPaint left open, so that no painter is active on page_ when it is drawn
      // to the window.
      dc_.reset();
      dcUsers_ = 0;
    }
  }
  const qreal ratio = page_.devicePixelRatio();
  // The source is in the picture's own pixels, the target in widget units: at ratio 2, a part at
  // 10,20 sized 30x40 is read from 20,40 sized 60x80.
  const QRectF pixels(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
  QPainter(this).drawImage(QRectF(r), page_, pixels);
  ++paintCount_;
  if (paintObserver_) paintObserver_();
}

// Only the marking and the view's layout happen here; page_ itself is replaced by FitPage at the
// next paint or draw.
void ReaderWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pending_ = ClientRect();
  if (view_) Guarded("fitting the page to the window", [&] { view_->OnSize(kSizeRestored, width(), height()); });
}

void ReaderWidget::keyPressEvent(QKeyEvent* event) {
  if (!view_) return QWidget::keyPressEvent(event);
  const uint32_t code = VirtualKeyOf(event->key());
  // A key without a virtual-key code skips OnKeyDown, but its text still reaches OnChar below. A
  // held button returns early and yields no characters.
  if (code != 0) {
    // A held button arrives as a hot key; the window is the active one, or no key would reach it.
    if (KeyMap::IsButton(code) && HoldsHotKey(code)) {
      Guarded("handling a button", [&] { view_->OnHotKey(code); });
      return;
    }
    Guarded("handling a key", [&] { view_->OnKeyDown(code, event->isAutoRepeat()); });
  }
  // As a translated key message would, the characters follow the key press.
  const QString text = event->text();
  // Characters go over as UTF-16 units, so one beyond the basic plane arrives as two calls.
  Guarded("handling a typed character", [&] {
    for (QChar c : text) view_->OnChar(c.unicode());
  });
}

void ReaderWidget::InputHandled() {
  if (inputObserver_) inputObserver_();
}

void ReaderWidget::mousePressEvent(QMouseEvent* event) {
  // The mouse's side buttons step through the history, as they do in a browser.
  if (view_ && (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton)) {
    QueueCommand(event->button() == Qt::BackButton ? command::kBack : command::kForward);
    return;
  }
  if (!view_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  Guarded("handling the stylus", [&] { view_->OnLButtonDown(PointOf(event)); });
}

void ReaderWidget::mouseMoveEvent(QMouseEvent* event) {
  // A move has no button of its own, so the held ones are tested with buttons() where press and
  // release use button().
  if (!view_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  Guarded("handling the stylus", [&] { view_->OnMouseMove(PointOf(event)); });
}

void ReaderWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (view_ && event->button() == Qt::RightButton) {
    Guarded("opening the menu", [&] { view_->OnRButtonUp(PointOf(event)); });
    InputHandled();
    return;
  }
  if (!view_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  Guarded("handling the stylus", [&] { view_->OnLButtonUp(PointOf(event)); });
  InputHandled();
}

// Qt sends this in place of the second press, so the view gets no OnLButtonDown for it, though the
// release that follows still brings OnLButtonUp.
void ReaderWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!view_ || event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  Guarded("handling a double tap", [&] { view_->OnLButtonDblClk(PointOf(event)); });
  InputHandled();
}

void ReaderWidget::wheelEvent(QWheelEvent* event) {
  if (!view_) return QWidget::wheelEvent(event);
  // Fine-grained wheels and touchpads send less than a notch at a time, so the rest is carried
  // over: three turns of 50 make 150, which gives one notch, OnMouseWheel(-1), and leaves 30.
  // Division truncates toward zero, so the other direction works alike.
  wheelDelta_ += event->angleDelta().y();
  const int notches = wheelDelta_ / kWheelNotch;  // turned away from the reader: back
  wheelDelta_ -= notches * kWheelNotch;
  if (notches != 0) Guarded("handling the wheel", [&] { view_->OnMouseWheel(-notches); });
  event->accept();
}

// Qt timers repeat, so the view hears from one until it calls KillTimer. Ids not started by
// SetTimer go to the base class.
void ReaderWidget::timerEvent(QTimerEvent* event) {
  auto it = timerIds_.find(event->timerId());
  if (it == timerIds_.end()) return QWidget::timerEvent(event);
  if (view_) Guarded("handling a timer", [&] { view_->OnTimer(it->second); });
}

void ReaderWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (view_) Guarded("taking the focus", [&] { view_->OnSetFocus(); });
}

void ReaderWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (view_) Guarded("giving up the focus", [&] { view_->OnKillFocus(); });
}

// Tab is a key of the reader, not a way out of the page.
bool ReaderWidget::focusNextPrevChild(bool) { return false; }

}  // namespace korvo
