#pragma once
// Dialogs run their own event loop: a test acts on one from inside it, once it is up.
#include <functional>

class QDialog;

namespace korvo::testing {

// The next modal dialog to come up gets `act` from inside its event loop, and is closed with
// Cancel when `act` left it open. Nothing happens when none comes up within five seconds.
void WhenDialogShown(std::function<void(QDialog& dialog)> act);

}  // namespace korvo::testing
