#pragma once
// Fonts and painting need a QGuiApplication. Tests and benchmarks call this before either;
// the application is made once, on the offscreen platform unless one is already chosen.
namespace korvo::testing {

void EnsureGuiApplication();
// Widgets need a QApplication: made here when no application exists yet; false when a lesser
// application object was made first.
bool EnsureWidgetApplication();

}  // namespace korvo::testing
