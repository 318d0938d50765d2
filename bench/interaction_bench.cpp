// Reading by hand, offscreen at 480 x 640: a search for a text that does not occur, from the
// start of a 200 MB plain text and of a 20 MB FictionBook book to their ends (MB of the file
// searched per second, with and without regard to case); one autoscroll tick; and one tap that
// follows a note link to another part of the book.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "document/book.h"
#include "document/opener.h"
#include "generated_books.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "support/gui_application.h"
#include "view/command_ids.h"
#include "view/reader_view.h"

namespace korvo {
namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 640;

struct Reader {
  OffscreenHost host{kWidth, kHeight};
  std::unique_ptr<ReaderView> view;

  explicit Reader(const std::string& path) {
    testing::EnsureGuiApplication();
    view = std::make_unique<ReaderView>(&host);
    view->FirstShow();
    view->SetBook(OpenBook(FromUtf8(path)));
    host.SetFocus();
    host.Invalidate(nullptr);
    view->OnPaint();
  }
  bool Ready() const { return view->GetBook() != nullptr; }
};

int64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

void FindMissing(benchmark::State& state, const std::string& path, bool matchCase) {
  Reader reader(path);
  if (!reader.Ready()) {
    state.SkipWithError("the book did not open");
    return;
  }
  // Russian words the generator never writes, in the case of its sentence starts.
  reader.host.SetFindAnswer({true, u"Непредвиденный поворот", matchCase});
  for (auto _ : state) {
    reader.view->OnCommand(command::kFind);
    reader.host.TakeCommands();
    reader.view->OnCommand(command::kRunSearch);
  }
  if (reader.host.BeepCount() != static_cast<int>(state.iterations())) state.SkipWithError("the text was found");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileSize(path));
  state.counters["book_MB"] = static_cast<double>(FileSize(path)) / (1 << 20);
}

void BM_FindMissingPlainText200MB_MatchCase(benchmark::State& state) {
  FindMissing(state, bench::RussianTextFile("cp1251", 200), true);
}
void BM_FindMissingPlainText200MB_IgnoreCase(benchmark::State& state) {
  FindMissing(state, bench::RussianTextFile("cp1251", 200), false);
}
void BM_FindMissingFictionBook20MB_MatchCase(benchmark::State& state) {
  FindMissing(state, bench::RussianFictionBookFile(11), true);
}
void BM_FindMissingFictionBook20MB_IgnoreCase(benchmark::State& state) {
  FindMissing(state, bench::RussianFictionBookFile(11), false);
}
BENCHMARK(BM_FindMissingPlainText200MB_MatchCase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindMissingPlainText200MB_IgnoreCase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindMissingFictionBook20MB_MatchCase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindMissingFictionBook20MB_IgnoreCase)->Unit(benchmark::kMillisecond)->Iterations(3);

// One tick: the line the marker leaves drawn again, the marker under the next one; a page
// turn every page's worth of ticks is part of the average (counted in page_turns).
void BM_AutoscrollTick(benchmark::State& state) {
  Reader reader(bench::RussianTextFile("cp1251", 5));
  if (!reader.Ready()) {
    state.SkipWithError("the book did not open");
    return;
  }
  ReaderView& view = *reader.view;
  view.OnCommand(command::kStartAutoscroll);
  int64_t turns = 0;
  for (auto _ : state) {
    const TextPosition top = view.Formatter()->Top();
    view.OnTimer(ReaderView::kAutoscrollTimer);
    if (view.Formatter()->Top() != top) ++turns;
    if (!view.AutoscrollRunning()) {
      state.PauseTiming();
      view.OnCommand(command::kStartOfFile);
      view.OnCommand(command::kStartAutoscroll);
      state.ResumeTiming();
    }
  }
  state.counters["page_turns"] = static_cast<double>(turns);
}
BENCHMARK(BM_AutoscrollTick)->Unit(benchmark::kMicrosecond);

// A page of paragraphs that each call a note; the note bodies come after the main one.
const std::string& NotedBook() {
  static std::string path;
  if (!path.empty()) return path;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
      "xmlns:l=\"http://www.w3.org/1999/xlink\"><description/><body><section>";
  for (int i = 0; i < 2000; ++i) {
    xml += "<p><a l:href=\"#n" + std::to_string(i) + "\" type=\"note\">[" + std::to_string(i) +
           "]</a> The road ran on through the hills, and the travellers walked it day after day.</p>";
  }
  xml += "</section></body><body name=\"notes\">";
  for (int i = 0; i < 2000; ++i) {
    xml += "<section id=\"n" + std::to_string(i) + "\"><title><p>" + std::to_string(i) +
           "</p></title><p>A note on the road, the hills and the weather of that year.</p></section>";
  }
  xml += "</body></FictionBook>";
  path = bench::ScratchDir() + "/noted.fb2";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(xml.data(), 1, xml.size(), f);
  std::fclose(f);
  return path;
}

// A tap on the first note call of the page: the jump to the note and its page laid out
// (painting is the next paint's); Back, untimed, returns for the next tap.
void BM_TapFollowsLink(benchmark::State& state) {
  Reader reader(NotedBook());
  if (!reader.Ready()) {
    state.SkipWithError("the book did not open");
    return;
  }
  ReaderView& view = *reader.view;
  // The first line with text: a section begins with an empty paragraph.
  const ColumnView lines = view.Formatter()->ColumnLines(0);
  int32_t y = 0;
  int32_t k = 0;
  while (k < lines.Count() && lines.Line(k).Size() < 3) y += lines.Line(k++).height;
  const LayoutLine& line = lines.Line(k);
  const Point at{view.Display().margins + line.x + line.Advance(1) + line.widths[1] / 2, y + line.height / 2};
  for (auto _ : state) {
    view.OnLButtonDown(at);
    view.OnLButtonUp(at);
    if (view.Formatter()->Top().part != 1) {
      state.SkipWithError("the link was not followed");
      break;
    }
    state.PauseTiming();
    view.OnCommand(command::kBack);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TapFollowsLink)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvo
