#pragma once
// The parts of the program built on Qt, each a module the program loads for its mode only: the
// window (Qt's widgets), and --render and --page-text (Qt's painting and fonts alone). Each
// entry takes the program's own command line.

constexpr char kWindowModule[] = "korvo-reader-window.so";
constexpr char kWindowMain[] = "KorvoWindowMain";
constexpr char kRenderModule[] = "korvo-reader-render.so";
constexpr char kRenderMain[] = "KorvoRenderMain";
using ModuleMain = int(int argc, char** argv);

extern "C" int KorvoWindowMain(int argc, char** argv);
extern "C" int KorvoRenderMain(int argc, char** argv);
