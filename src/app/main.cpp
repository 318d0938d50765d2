#include <cstdio>
#include <cstring>
#include <string>

#include "app/console_modes.h"
#include "platform/settings.h"
#include "platform/utf.h"

namespace {

const char kUsage[] =
    "usage: korvo-reader [--registry PATH] MODE ...\n"
    "  --dump BOOK                 print the book's paragraphs, one per line\n"
    "  --info BOOK                 print the book's file report\n"
    "  --set SECTION NAME VALUE    write a setting (a decimal VALUE is a number)\n"
    "  --get SECTION NAME          print a setting\n";

}  // namespace

int main(int argc, char** argv) {
  korvo::Settings::SetProgramName(korvo::FromUtf8(argv[0]));
  korvo::ConsoleOptions options;
  std::string mode;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--registry" && i + 1 < argc) {
      options.registryPath = argv[++i];
    } else if (mode.empty() && (arg == "--dump" || arg == "--info" || arg == "--set" || arg == "--get")) {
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
  std::fputs(kUsage, stderr);
  return 2;
}
