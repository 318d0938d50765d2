#include "app/render_mode.h"

#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/absolute_path.h"
#include "app/console_modes.h"
#include "app/reader_setup.h"
#include "document/book.h"
#include "platform/parameters.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr char kRenderUsage[] = "usage: korvo-reader --render OUT.png [--size WxH] [--pages N] BOOK\n";
constexpr long kLargestSide = 16384;

struct RenderRequest {
  std::string out;
  std::string book;
  int32_t width = 480;
  int32_t height = 640;
  long pages = 0;
};

bool ParseNumber(const std::string& text, long low, long high, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

bool ParseRequest(const ConsoleOptions& options, RenderRequest* request) {
  std::vector<std::string> positional;
  const std::vector<std::string>& args = options.arguments;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size" && i + 1 < args.size()) {
      const std::string& size = args[++i];
      size_t x = size.find_first_of("xX");
      long w = 0;
      long h = 0;
      if (x == std::string::npos || !ParseNumber(size.substr(0, x), 1, kLargestSide, &w) ||
          !ParseNumber(size.substr(x + 1), 1, kLargestSide, &h)) {
        return false;
      }
      request->width = static_cast<int32_t>(w);
      request->height = static_cast<int32_t>(h);
    } else if (args[i] == "--pages" && i + 1 < args.size()) {
      if (!ParseNumber(args[++i], 0, 1L << 30, &request->pages)) return false;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return false;
  request->out = positional[0];
  request->book = positional[1];
  return true;
}

}  // namespace

int RunRender(const ConsoleOptions& options) {
  RenderRequest request;
  if (!ParseRequest(options, &request)) {
    std::fputs(kRenderUsage, stderr);
    return 2;
  }
  // The page is painted offscreen; a display is never needed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "korvo-reader";
  static char* argv[] = {name, nullptr};
  // Left alive to the end: the process-wide font cache gives its fonts back after main returns.
  new QGuiApplication(argc, argv);

  ReportErrorsOnTerminal();
  if (!OpenSettingsStore(options.registryPath)) {
    std::fprintf(stderr, "%s\n", SettingsStoreError(options.registryPath).c_str());
  }
  PrepareBooks(RecordAccess::ReadOnly);
  std::u16string path = AbsolutePath(request.book);
  std::unique_ptr<Book> book = OpenConsoleBook(&path);
  if (!book) return 1;

  OffscreenHost host(request.width, request.height);
  bool written = false;
  {
    ReaderView view(&host);
    view.FirstShow();
    view.SetBook(std::move(book));
    for (long i = 0; i < request.pages && view.PageForward(); ++i) {
    }
    host.Invalidate(nullptr);
    view.OnPaint();
    written = host.Image().SavePng(request.out);
  }
  if (!written) {
    std::fprintf(stderr, "Can't write '%s'\n", TerminalName(request.out).c_str());
    return 1;
  }
  return 0;
}

}  // namespace korvo
