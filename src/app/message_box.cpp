/*
 * Shows modal message boxes described by a numeric style and translates the pressed button back
 * into the program's own result ids. A replaceable handler, kept for the whole process, is
 * consulted first; while one is set, no Qt box is created.
 */
#include "app/message_box.h"

#include <QMessageBox>
#include <QString>

#include "platform/window.h"

namespace korvo {

namespace {

// The static inside the function is built on first use, so it is ready however early a caller
// comes.
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

QMessageBox::Icon IconOf(uint32_t style) {
  // The second hex digit of the style picks the icon and the lowest one the buttons, so the two
  // combine freely with |.
  switch (style & 0xF0) {
    case kMbIconError: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int ShowMessageBox(QWidget* owner, const std::u16string& text, const std::u16string& caption, uint32_t style) {
  if (Handler()) return Handler()(text, caption, style);
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (style & 0x0F) {
    case kMbOkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case kMbYesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case kMbYesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: break;
  }
  QMessageBox box(IconOf(style), QString::fromStdU16String(caption), QString::fromStdU16String(text), buttons,
                  owner);
  switch (box.exec()) {
    case QMessageBox::Cancel: return kIdCancel;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    // OK ends up here, as does any result not listed above; for a Yes/No box that becomes No, so
    // only pressing Yes counts as consent.
    default: return (style & 0x0F) == kMbYesNo ? kIdNo : kIdOk;
  }
}

void ShowErrorBox(QWidget* owner, const std::u16string& text) {
  ShowMessageBox(owner, text, u"Error", kMbOk | kMbIconError);
}

// Handing back the previous handler lets a caller put it back afterwards.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace korvo
