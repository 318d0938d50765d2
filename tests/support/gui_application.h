#pragma once
// Fonts and painting need a QGuiApplication. Tests and benchmarks call this before either;
// the application is made once, on the offscreen platform unless one is already chosen.
namespace korvo::testing {

void EnsureGuiApplication();

}  // namespace korvo::testing
