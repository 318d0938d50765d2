#include "app/reader_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "app/guarded.h"
#include "app/message_box.h"
#include "app/virtual_key.h"
#include "view/command_queue.h"
#include "view/key_map.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr uint32_t kSizeRestored = 0;  // SIZE_RESTORED

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

ReaderWidget::ReaderWidget(QWidget* parent, CommandQueue* commands) : QWidget(parent), commands_(commands) {
  setFocusPolicy(Qt::StrongFocus);
  // The view paints every pixel itself; nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

ReaderWidget::~ReaderWidget() {
  if (KeyMap::ButtonOwner() == this) KeyMap::GrabButtons(nullptr);
}

void ReaderWidget::SetView(ReaderView* view) {
  view_ = view;
  pending_ = ClientRect();
  update();
}

Rect ReaderWidget::ClientRect() const { return {0, 0, width(), height()}; }

void ReaderWidget::Invalidate(const Rect* rect) {
  const Rect client = ClientRect();
  const Rect part = rect ? IntersectRects(*rect, client) : client;
  if (part.IsEmpty()) return;
  pending_ = UnionRects(pending_, part);
  update(ToQRect(part));
}

Rect ReaderWidget::UpdateRect() const { return painting_ ? paintRect_ : pending_; }

void ReaderWidget::SetTimer(uint32_t id, uint32_t milliseconds) {
  KillTimer(id);
  const int qtId = startTimer(static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)));
  if (qtId == 0) return;
  timers_[id] = qtId;
  timerIds_[qtId] = id;
}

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
  if (dcUsers_ == 0 || --dcUsers_ > 0) return;
  dc_.reset();
  if (painting_) return;
  const Rect drawn = IntersectRects(std::exchange(drawn_, Rect()), ClientRect());
  if (!drawn.IsEmpty()) repaint(ToQRect(drawn));
}

DeviceContext* ReaderWidget::BeginPaint(PaintInfo* paint) {
  DeviceContext* dc = OpenDc();
  paint->dc = dc;
  paint->paintRect = painting_ ? paintRect_ : Rect();
  dc->SetClipRect(&paint->paintRect);
  return dc;
}

void ReaderWidget::EndPaint(PaintInfo* paint) {
  if (paint->dc) paint->dc->SetClipRect(nullptr);
  paint->dc = nullptr;
  CloseDc();
}

DeviceContext* ReaderWidget::GetDc() { return OpenDc(); }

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

std::u16string ReaderWidget::ClipboardText() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text().toStdU16String() : std::u16string();
}

int ReaderWidget::MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) {
  return ShowMessageBox(window(), text, caption, style);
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
    if (UnionRects(pending_, area) == area) pending_ = Rect();
    if (!paintRect_.IsEmpty()) {
      painting_ = true;
      Guarded("painting the page", [&] { view_->OnPaint(); });
      painting_ = false;
      dc_.reset();
      dcUsers_ = 0;
    }
  }
  const qreal ratio = page_.devicePixelRatio();
  const QRectF pixels(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
  QPainter(this).drawImage(QRectF(r), page_, pixels);
  ++paintCount_;
  if (paintObserver_) paintObserver_();
}

void ReaderWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pending_ = ClientRect();
  if (view_) Guarded("fitting the page to the window", [&] { view_->OnSize(kSizeRestored, width(), height()); });
}

void ReaderWidget::keyPressEvent(QKeyEvent* event) {
  if (!view_) return QWidget::keyPressEvent(event);
  const uint32_t code = VirtualKeyOf(event->key());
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
  Guarded("handling a typed character", [&] {
    for (QChar c : text) view_->OnChar(c.unicode());
  });
}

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
