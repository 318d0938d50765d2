#pragma once
// The part of the program built on Qt, loaded by the entry for the window and --render only.

// The module's file and its entry, which takes the program's own command line.
constexpr char kQtModuleName[] = "korvo-reader-qt.so";
constexpr char kQtMainName[] = "KorvoQtMain";
using QtMainFunction = int(int argc, char** argv);

extern "C" int KorvoQtMain(int argc, char** argv);
