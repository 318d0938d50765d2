/*
 * Polls every millisecond for an active modal dialog; call it before the blocking exec, whose
 * event loop then fires the timer.
 */
#include "support/modal_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>

namespace korvo::testing {

void WhenDialogShown(std::function<void(QDialog& dialog)> act) {
  auto* timer = new QTimer;
  timer->setInterval(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog && std::chrono::steady_clock::now() < deadline) return;
    // Stopped before act runs, so an event loop entered inside act cannot fire it again.
    timer->stop();
    timer->deleteLater();
    if (!dialog) return;
    act(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

}  // namespace korvo::testing
