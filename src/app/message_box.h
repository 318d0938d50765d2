#pragma once
// Every message box of the program goes through here, so the error boxes of start-up, of the
// document readers and of the view look alike and a test can answer them without a screen.
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace korvo {

using MessageBoxHandler =
    std::function<int(const std::u16string& text, const std::u16string& caption, uint32_t style)>;

// Shows a modal box owned by `owner` (none: without owner) with the style's buttons and icon
// (the kMb... values of platform/window.h); returns kIdOk, kIdCancel, kIdYes or kIdNo.
int ShowMessageBox(QWidget* owner, const std::u16string& text, const std::u16string& caption, uint32_t style);
// The "Error" box with the error icon.
void ShowErrorBox(QWidget* owner, const std::u16string& text);

// Replaces the boxes by a handler (tests); an empty handler brings the boxes back.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace korvo
