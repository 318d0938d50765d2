#include "support/gui_application.h"

#include <QGuiApplication>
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

}  // namespace korvo::testing
