#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/absolute_path.h"
#include "app/console_modes.h"
#include "app/dictionary_modes.h"
#include "app/reader_app.h"
#include "app/render_mode.h"
#include "app/single_instance.h"
#include "platform/settings.h"
#include "platform/utf.h"

namespace {

const char kUsage[] =
    "usage: korvo-reader [--registry PATH] [BOOK | -d]\n"
    "       korvo-reader [--registry PATH] MODE ...\n"
    "  --dump BOOK                 print the book's paragraphs, one per line\n"
    "  --info BOOK                 print the book's file report\n"
    "  --set SECTION NAME VALUE    write a setting (a decimal VALUE is a number)\n"
    "  --get SECTION NAME          print a setting\n"
    "  --render OUT.png [--size WxH] [--pages N] BOOK\n"
    "                              paint the page after N page turns into a PNG\n"
    "  --make-dic OUT.dic [--locale NAME-or-LCID] SOURCE...\n"
    "                              compile a dictionary from dictd (.index), StarDict (.ifo)\n"
    "                              or tab-separated text (headword TAB article)\n"
    "  --define WORD [--dictionary PATH]\n"
    "                              print the article the look-up finds\n";

const char kNoDisplay[] =
    "korvo-reader: no display to open the window on ($DISPLAY and $WAYLAND_DISPLAY are not set).\n"
    "To run without a screen: QT_QPA_PLATFORM=offscreen korvo-reader BOOK, or xvfb-run korvo-reader BOOK;\n"
    "--dump, --info and --render need no display.\n";

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The program file's full path names the single-instance lock and socket.
std::string ProgramPath(const char* argv0) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, static_cast<size_t>(n));
  return korvo::ToUtf8(korvo::AbsolutePath(argv0));
}

}  // namespace

int main(int argc, char** argv) {
  korvo::Settings::SetProgramName(korvo::FromUtf8(argv[0]));
  korvo::ConsoleOptions options;
  std::string mode;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--registry" && i + 1 < argc) {
      options.registryPath = argv[++i];
    } else if (mode.empty() && (arg == "--dump" || arg == "--info" || arg == "--set" || arg == "--get" ||
                               arg == "--render" || arg == "--make-dic" || arg == "--define")) {
      mode = arg;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      options.arguments.push_back(arg);
    }
  }
  if (mode == "--dump") return korvo::RunDump(options);
  if (mode == "--info") return korvo::RunInfo(options);
  if (mode == "--set") return korvo::RunSet(options);
  if (mode == "--get") return korvo::RunGet(options);
  if (mode == "--make-dic") return korvo::RunMakeDictionary(options);
  if (mode == "--define") return korvo::RunDefine(options);
  // Qt wants a private runtime folder; without one it warns and makes its own.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) {
    const std::string folder = korvo::SingleInstance::RuntimeFolder();
    if (!folder.empty()) setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  if (mode == "--render") return korvo::RunRender(options);
  if (!DisplayAvailable()) {
    std::fputs(kNoDisplay, stderr);
    return 2;
  }
  korvo::ReaderApp::Options app;
  app.registryPath = options.registryPath;
  app.arguments = options.arguments;
  app.programPath = ProgramPath(argv[0]);
  return korvo::ReaderApp::Main(argc, argv, app);
}
