#include "support/gui_application.h"

#include <QApplication>
#include <cstdlib>

namespace korvo::testing {

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Never destroyed: fonts in process-wide caches are released at exit after main returns.
  static int argc = 1;
  static char name[] = "korvo_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

bool EnsureWidgetApplication() {
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "korvo_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // never destroyed, as above
  }
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace korvo::testing
