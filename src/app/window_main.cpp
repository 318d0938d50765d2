/*
 * Starts the windowed reader: parses the command line, turns back with exit code 2 when the
 * environment names no display, and otherwise hands the registry path, the arguments and the
 * program's own path to ReaderApp::Main.
 */
#include "app/qt_modules.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/absolute_path.h"
#include "app/console_modes.h"
#include "app/reader_app.h"
#include "platform/path_bytes.h"
#include "platform/settings.h"
#include "platform/utf.h"

namespace {

const char kNoDisplay[] =
    "korvo-reader: no display to open the window on ($DISPLAY and $WAYLAND_DISPLAY are not set).\n"
    "To run without a screen: QT_QPA_PLATFORM=offscreen korvo-reader BOOK, or xvfb-run korvo-reader BOOK;\n"
    "--dump, --info and --render need no display.\n";

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset. QT_QPA_PLATFORM is enough by itself, since a platform
    // such as offscreen needs no screen.
    if (value && *value) return true;
  }
  return false;
}

// The program file's full path names the single-instance lock and socket.
std::string ProgramPath(const char* argv0) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no terminator, so the string is built from the returned length. When the link
  // cannot be read, argv[0] made absolute takes its place.
  if (n > 0) return std::string(buffer, static_cast<size_t>(n));
  return korvo::PathBytes(korvo::AbsolutePath(argv0));
}

}  // namespace

extern "C" int KorvoWindowMain(int argc, char** argv) {
  // The module has the program's settings code of its own.
  korvo::Settings::SetProgramName(korvo::FromUtf8(argv[0]));
  const korvo::CommandLine line = korvo::ParseCommandLine(argc, argv);
  if (!DisplayAvailable()) {
    std::fputs(kNoDisplay, stderr);
    return 2;
  }
  korvo::ReaderApp::Options app;
  app.registryPath = line.options.registryPath;
  app.arguments = line.options.arguments;
  app.programPath = ProgramPath(argv[0]);
  return korvo::ReaderApp::Main(argc, argv, app);
}
