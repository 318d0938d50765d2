// The program's entry. The command-line modes that only read books, settings and dictionaries
// run here, without Qt: its libraries take longer to load than a look at a book takes. The
// window and --render each load their part of the program, built on Qt, from a module.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/console_modes.h"
#include "app/dictionary_modes.h"
#include "app/qt_modules.h"
#include "app/runtime_folder.h"
#include "platform/settings.h"
#include "platform/utf.h"

#ifndef KORVO_MODULE_DIR
#define KORVO_MODULE_DIR "../libexec/korvo-reader"
#endif
#ifndef KORVO_VERSION
#error "KORVO_VERSION names the program's version (the build sets it from the project's)"
#endif

namespace {

const char kUsage[] =
    "usage: korvo-reader [--registry PATH] [BOOK | -d]\n"
    "       korvo-reader [--registry PATH] MODE ...\n"
    "       korvo-reader --version | --help\n"
    "  --dump BOOK                 print the book's paragraphs, one per line\n"
    "  --info BOOK                 print the book's file report\n"
    "  --set SECTION NAME VALUE    write a setting (a decimal VALUE is a number)\n"
    "  --get SECTION NAME          print a setting\n"
    "  --render OUT.png [--size WxH] [--pages N] BOOK\n"
    "                              paint the page after N page turns into a PNG\n"
    "  --page-text [--size WxH] [--pages N] BOOK\n"
    "                              print the lines of that page as laid out, one per line\n"
    "  --make-dic OUT.dic [--locale NAME-or-LCID] SOURCE...\n"
    "                              compile a dictionary from dictd (.index), StarDict (.ifo)\n"
    "                              or tab-separated text (headword TAB article)\n"
    "  --define WORD [--dictionary PATH]\n"
    "                              print the article the look-up finds\n"
    "After --, every word is a book, a file or a value, even one that begins with '-'\n"
    "(a book named -d, say, is also reached as ./-d).\n";

// The modules sit beside the program in the build folder, and in a folder of their own in the
// installed tree.
int RunModule(const char* name, const char* entryName, int argc, char** argv) {
  // Qt wants a private runtime folder; without one it warns and makes its own.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) {
    const std::string folder = korvo::PrivateRuntimeFolder();
    if (!folder.empty()) setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  const std::string self = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(argv[0]);
  const std::string folder = self.substr(0, self.rfind('/') + 1);
  std::string tried;
  for (const std::string& path : {folder + name, folder + KORVO_MODULE_DIR "/" + name}) {
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
      tried += std::string("\n  ") + dlerror();
      continue;
    }
    auto* entry = reinterpret_cast<ModuleMain*>(dlsym(module, entryName));
    if (entry) return entry(argc, argv);
    tried += "\n  " + path + ": no " + entryName;
  }
  std::fprintf(stderr, "korvo-reader: a part of the program does not load:%s\n", tried.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  korvo::Settings::SetProgramName(korvo::FromUtf8(argv[0]));
  const korvo::CommandLine line = korvo::ParseCommandLine(argc, argv);
  if (line.help || line.version) {
    const std::string text = line.help ? std::string(kUsage) : "Korvo Reader v" KORVO_VERSION "\n";
    korvo::PrintOutput(text.data(), text.size());
    return korvo::OutputStatus();
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "korvo-reader: %s\n%s", korvo::TerminalName(line.error).c_str(), kUsage);
    return 2;
  }
  if (line.mode == "--dump") return korvo::RunDump(line.options);
  if (line.mode == "--info") return korvo::RunInfo(line.options);
  if (line.mode == "--set") return korvo::RunSet(line.options);
  if (line.mode == "--get") return korvo::RunGet(line.options);
  if (line.mode == "--make-dic") return korvo::RunMakeDictionary(line.options);
  if (line.mode == "--define") return korvo::RunDefine(line.options);
  if (line.mode == "--render" || line.mode == "--page-text") return RunModule(kRenderModule, kRenderMain, argc, argv);
  return RunModule(kWindowModule, kWindowMain, argc, argv);
}
