#include "app/render_mode.h"

#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/absolute_path.h"
#include "app/console_modes.h"
#include "app/reader_setup.h"
#include "document/book.h"
#include "document/paragraph.h"
#include "layout/line_formatter.h"
#include "platform/parameters.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr char kRenderUsage[] = "usage: korvo-reader --render OUT.png [--size WxH] [--pages N] BOOK\n";
constexpr char kPageTextUsage[] = "usage: korvo-reader --page-text [--size WxH] [--pages N] BOOK\n";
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
  // Anything after the digits fails, so "480px" is refused. On overflow strtol returns the largest
  // or smallest long, which lies outside the ranges asked for here.
  if (*end != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

// `withOut`: the first of the two names is the picture to write.
bool ParseRequest(const ConsoleOptions& options, bool withOut, RenderRequest* request) {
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
  if (positional.size() != (withOut ? 2u : 1u)) return false;
  if (withOut) request->out = positional.front();
  request->book = positional.back();
  return true;
}

// The page the reader shows after the request's page turns, laid out by the real view on an
// offscreen window, handed to `use`. 1, after a message, when the book does not open.
int ShowPage(const ConsoleOptions& options, const RenderRequest& request,
             const std::function<int(ReaderView&, OffscreenHost&)>& use) {
  // The page is laid out offscreen, its fonts measured by Qt; a display is never needed.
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
  ReaderView view(&host);
  view.FirstShow();
  view.SetBook(std::move(book));
  for (long i = 0; i < request.pages && view.PageForward(); ++i) {
  }
  return use(view, host);
}

// A line as --page-text prints it: its characters, the added hyphen among them, without the
// places of inline pictures and without control characters; a picture slice has no text.
void AppendLineText(const LayoutLine& line, std::string* out) {
  if (!line.IsPictureSlice()) {
    std::u16string shown;
    const int32_t n = std::min(line.Size(), static_cast<int32_t>(line.attrs.Count()));
    for (int32_t i = 0; i < n; ++i) {
      const char16_t c = line.text[i];
      if (!(line.attrs[i] & attr::kPicture) && !(c < 0x20 || (c >= 0x7F && c <= 0x9F))) shown += c;
    }
    *out += ToUtf8(shown);
  }
  *out += '\n';
}

}  // namespace

int RunRender(const ConsoleOptions& options) {
  RenderRequest request;
  if (!ParseRequest(options, true, &request)) {
    std::fputs(kRenderUsage, stderr);
    return 2;
  }
  return ShowPage(options, request, [&request](ReaderView& view, OffscreenHost& host) {
    host.Invalidate(nullptr);
    view.OnPaint();
    if (host.Image().SavePng(request.out)) return 0;
    std::fprintf(stderr, "Can't write '%s'\n", TerminalName(request.out).c_str());
    return 1;
  });
}

int RunPageText(const ConsoleOptions& options) {
  RenderRequest request;
  if (!ParseRequest(options, false, &request)) {
    std::fputs(kPageTextUsage, stderr);
    return 2;
  }
  return ShowPage(options, request, [](ReaderView& view, OffscreenHost&) {
    const LineFormatter* formatter = view.Formatter();
    if (formatter) {
      std::string text;
      for (int32_t c = 0; c < formatter->Columns(); ++c) {
        const ColumnView column = formatter->ColumnLines(c);
        for (int32_t k = 0; k < column.Count(); ++k) AppendLineText(column.Line(k), &text);
      }
      PrintOutput(text.data(), text.size());
    }
    return OutputStatus();
  });
}

}  // namespace korvo
