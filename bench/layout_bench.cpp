// Pages: page forward and page backward on a 480 x 640 window at base size 12 in one and two
// columns, over a long plain text and a long FictionBook book, as layout alone and as layout
// plus painting through the reader view offscreen; paging through a whole 1 MB book; and
// the real binary rendering the first page of a 5 MB book.
#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/book.h"
#include "document/opener.h"
#include "generated_books.h"
#include "layout/draw_context.h"
#include "layout/hyphen_patterns.h"
#include "layout/line_formatter.h"
#include "platform/parameters.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "support/gui_application.h"
#include "view/reader_view.h"

// Measures page turns by opening a generated book in a ReaderView over an offscreen host and
// driving its LineFormatter, directly or through the view. The formatter's current page is the
// state carried between iterations: each starts from the page the last one left, and a run off the
// end of the book wraps to the other end. Small wrappers fix the book and the direction, while
// registered arguments arrive through state.range. Two benchmarks stand apart: one loads
// hyphenation patterns straight through the hyphen library, the other spawns the reader as a child
// process, handing it this environment, and waits for it to finish.
extern char** environ;

namespace korvo {
namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 640;

const std::string& BookFile(bool fictionBook) {
  return fictionBook ? bench::RussianFictionBookFile(3) : bench::RussianTextFile("cp1251", 5);
}

// The reader view on an offscreen window, showing a book, with the default settings except
// for the column count.
struct Reader {
  // Must stay declared before the view, which keeps a pointer to it: members are destroyed in
  // reverse order, so the view goes first.
  OffscreenHost host{kWidth, kHeight};
  std::unique_ptr<ReaderView> view;

  // The column count is applied before the window is shown and the book set, so the book is never
  // laid out at the default count.
  Reader(const std::string& path, int32_t columns) {
    testing::EnsureGuiApplication();
    view = std::make_unique<ReaderView>(&host);
    DisplaySettings settings = view->Display();
    settings.columns = columns;
    view->ApplySettings(settings, view->Colors());
    view->FirstShow();
    view->SetBook(OpenBook(FromUtf8(path)));
  }
  // SetBook receives the result of OpenBook unchecked, so a failed open shows up here as a null
  // book. Callers test this before they use the formatter.
  bool Ready() const { return view->GetBook() != nullptr; }
};

// Times layout with no painting. A wrap to the other end of the book is itself one page of layout,
// so it stays inside the timing and counts as an item.
void PageLayout(benchmark::State& state, bool fictionBook, bool forward) {
  Reader reader(BookFile(fictionBook), static_cast<int32_t>(state.range(0)));
  if (!reader.Ready()) {
    state.SkipWithError("the book did not open");
    return;
  }
  LineFormatter& f = *reader.view->Formatter();
  DrawContext dc;
  dc.Open(&reader.host, nullptr, 0, 0xFFFFFF);
  // Backward paging needs a page to step back from, so it starts with the one that ends the
  // document. Forward needs no such step, because a failed NextPage falls back to the first page.
  if (!forward) f.LayoutEndingAt(dc, f.DocumentEnd(), TextPosition());
  for (auto _ : state) {
    if (forward) {
      if (!f.NextPage(dc)) f.LayoutFrom(dc, TextPosition());
    } else if (!f.LayoutEndingAt(dc, f.Top(), TextPosition())) {
      // A layout ending at Top() is the page before the current one. When there is none, the last
      // page of the document is laid out and the walk back begins again.
      f.LayoutEndingAt(dc, f.DocumentEnd(), TextPosition());
    }
    benchmark::DoNotOptimize(f.Lines().size());
  }
  // One page an iteration, so items per second reads as pages per second.
  state.SetItemsProcessed(state.iterations());
}

// Times the view's own page turn together with the paint that follows. Unlike in PageLayout, the
// layout after a wrap is done with the clock stopped.
void PagePaint(benchmark::State& state, bool fictionBook, bool forward) {
  Reader reader(BookFile(fictionBook), static_cast<int32_t>(state.range(0)));
  if (!reader.Ready()) {
    state.SkipWithError("the book did not open");
    return;
  }
  ReaderView& view = *reader.view;
  if (!forward) {
    DrawContext dc;
    dc.Open(&reader.host, nullptr, 0, 0xFFFFFF);
    view.Formatter()->LayoutEndingAt(dc, view.Formatter()->DocumentEnd(), TextPosition());
  }
  for (auto _ : state) {
    const bool moved = forward ? view.PageForward() : view.PageBackward();
    if (!moved) {
      state.PauseTiming();
      DrawContext dc;
      dc.Open(&reader.host, nullptr, 0, 0xFFFFFF);
      if (forward) {
        view.Formatter()->LayoutFrom(dc, TextPosition());
      } else {
        view.Formatter()->LayoutEndingAt(dc, view.Formatter()->DocumentEnd(), TextPosition());
      }
      state.ResumeTiming();
    }
    // Runs after a wrap too, so that iteration still paints a page, the one laid out while the
    // timing was paused.
    view.OnPaint();
  }
  state.SetItemsProcessed(state.iterations());
}

// The flags are fictionBook, then forward: (true, false) pages backward through the FictionBook
// book.
void BM_PageForwardLayoutText(benchmark::State& state) { PageLayout(state, false, true); }
void BM_PageBackwardLayoutText(benchmark::State& state) { PageLayout(state, false, false); }
void BM_PageForwardLayoutFb2(benchmark::State& state) { PageLayout(state, true, true); }
void BM_PageBackwardLayoutFb2(benchmark::State& state) { PageLayout(state, true, false); }
void BM_PageForwardPaintText(benchmark::State& state) { PagePaint(state, false, true); }
void BM_PageBackwardPaintText(benchmark::State& state) { PagePaint(state, false, false); }
void BM_PageForwardPaintFb2(benchmark::State& state) { PagePaint(state, true, true); }
void BM_PageBackwardPaintFb2(benchmark::State& state) { PagePaint(state, true, false); }
// Each Arg is a separate run, and its value becomes the column count through state.range(0).
BENCHMARK(BM_PageForwardLayoutText)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageBackwardLayoutText)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageForwardLayoutFb2)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageBackwardLayoutFb2)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageForwardPaintText)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageBackwardPaintText)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageForwardPaintFb2)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageBackwardPaintFb2)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Every page of a 1 MB windows-1251 text, from its start to its end.
void BM_PageThroughWholeBook(benchmark::State& state) {
  Reader reader(bench::RussianTextFile("cp1251", 1), 1);
  if (!reader.Ready()) {
    state.SkipWithError("the book did not open");
    return;
  }
  LineFormatter& f = *reader.view->Formatter();
  DrawContext dc;
  dc.Open(&reader.host, nullptr, 0, 0xFFFFFF);
  int64_t pages = 0;
  for (auto _ : state) {
    f.LayoutFrom(dc, TextPosition());
    // LayoutFrom has already produced the first page, so it is counted before the loop adds one
    // for each successful NextPage: a book of 300 pages gives 1 + 299.
    ++pages;
    while (f.NextPage(dc)) ++pages;
  }
  // The count runs on over all iterations: three passes of 300 pages make 900, and 900 / 3 gives
  // the pages of one book.
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageThroughWholeBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// An English text of about 1 MB in UTF-8, long words among short ones, from a fixed seed.
const std::string& EnglishTextFile() {
  // The static initialiser runs once, so the text is generated at the first call and later calls
  // in the process reuse the path.
  static const std::string path = [] {
    static const char* const kWords[] = {
        "the", "of", "and", "a", "to", "in", "was", "he", "that", "it", "his", "her", "with", "as", "had",
        "information", "international", "understanding", "extraordinary", "responsibility", "characterisation",
        "hyphenation", "typography", "reading", "mountains", "dungeons", "caverns", "misty", "beautiful",
        "conversation", "immediately", "development", "particularly", "government", "everything", "remember"};
    std::string text;
    uint32_t seed = 2027;
    while (text.size() < (1u << 20)) {
      // Unsigned arithmetic wraps at 32 bits by definition, which keeps the sequence the same on
      // every run. The draws use the bits from 16 up, since the low bits of such a generator
      // repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      // Gives 40 to 199 words a line. The size is checked only between lines, so the text can pass
      // 1 MB by part of a line.
      const int words = 40 + static_cast<int>((seed >> 16) % 160);
      for (int w = 0; w < words; ++w) {
        seed = seed * 1103515245u + 12345u;
        if (w) text += ' ';
        text += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
      }
      text += ".\n";
    }
    const std::string file = bench::ScratchDir() + "/english.txt";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    return file;
  }();
  return path;
}

// Page forward with hyphenation on: range(0) is the language (0 English by its patterns,
// 1 Russian by the built-in rule, 2 Russian by its patterns), range(1) the window (0 480 × 640,
// 1 1920 × 1080).
void BM_PageForwardHyphenated(benchmark::State& state) {
  const int language = static_cast<int>(state.range(0));
  const bool large = state.range(1) != 0;
  testing::EnsureGuiApplication();
  OffscreenHost host{large ? 1920 : 480, large ? 1080 : 640};
  ReaderView view(&host);
  DisplaySettings settings = view.Display();
  settings.hyphenate = true;
  // Only language 2 asks for the Russian patterns; with 1 the same Russian book is hyphenated by
  // the built-in rule.
  settings.russianPatterns = language == 2;
  view.ApplySettings(settings, view.Colors());
  view.FirstShow();
  view.SetBook(OpenBook(FromUtf8(language == 0 ? EnglishTextFile() : bench::RussianTextFile("cp1251", 5))));
  if (!view.GetBook()) {
    state.SkipWithError("the book did not open");
    return;
  }
  LineFormatter& f = *view.Formatter();
  DrawContext dc;
  dc.Open(&host, nullptr, 0, 0xFFFFFF);
  f.LayoutFrom(dc, TextPosition());  // the patterns load here, outside the timing
  for (auto _ : state) {
    if (!f.NextPage(dc)) f.LayoutFrom(dc, TextPosition());
    benchmark::DoNotOptimize(f.Lines().size());
  }
  // Read back from the formatter, not from the arguments, so a run meant to use patterns is
  // labelled "built-in" if none were loaded.
  state.SetLabel(f.HyphenationLanguage() + (f.Patterns() ? " patterns" : " built-in"));
  state.SetItemsProcessed(state.iterations());
}
// Pairs of language and window: {2, 1} is Russian by its patterns at 1920 × 1080.
BENCHMARK(BM_PageForwardHyphenated)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

// Reading one language's patterns, as the first hyphenated page of a book in it does.
void BM_HyphenPatternLoad(benchmark::State& state, const char* language) {
  const HyphenPatterns* patterns = HyphenPatterns::For(language);
  if (!patterns) {
    state.SkipWithError("no patterns installed");
    return;
  }
  for (auto _ : state) {
    // The dictionary belongs to the caller and is freed in the same iteration, so the time covers
    // both loading and freeing.
    HyphenDict* dict = hnj_hyphen_load(patterns->File().c_str());
    benchmark::DoNotOptimize(dict);
    hnj_hyphen_free(dict);
  }
  state.SetLabel(patterns->File());
}
BENCHMARK_CAPTURE(BM_HyphenPatternLoad, en, "en")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HyphenPatternLoad, ru, "ru")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HyphenPatternLoad, fr, "fr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HyphenPatternLoad, uk, "uk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HyphenPatternLoad, hu, "hu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HyphenPatternLoad, de, "de")->Unit(benchmark::kMillisecond)->Iterations(3);

// Looks for the reader in the folder of the running benchmark: /a/build/korvo_bench gives
// /a/build/korvo-reader. If the link cannot be read, the bare name is returned, which posix_spawn
// takes relative to the current directory, without searching PATH.
std::string ReaderBinary() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return "korvo-reader";
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "korvo-reader";
}

// One process, from start to the written PNG: the first page of a 5 MB book.
void RenderFirstPage(benchmark::State& state, const std::string& book) {
  const std::string binary = ReaderBinary();
  const std::string registry = bench::ScratchDir() + "/render-registry.sqlite3";
  const std::string out = bench::ScratchDir() + "/render.png";
  std::vector<std::string> args = {binary, "--registry", registry, "--render", out, book};
  // These pointers lead into the strings of args, which must stay alive and unchanged until the
  // last spawn. The closing null marks the end of the list.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  struct stat st;
  stat(book.c_str(), &st);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    // posix_spawn returns an error number directly, zero meaning success, and does not report
    // through errno.
    if (posix_spawn(&pid, binary.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the reader");
      break;
    }
    int status = 0;
    // Waiting puts the child's whole life inside the iteration, and reaps it so that no zombies
    // pile up.
    waitpid(pid, &status, 0);
    // The exit code has a meaning only after a normal exit, so that is tested first; a child
    // killed by a signal counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the render failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
  state.counters["book_MB"] = static_cast<double>(st.st_size) / (1 << 20);
}
void BM_RenderFirstPageFb2(benchmark::State& state) { RenderFirstPage(state, bench::RussianFictionBookFile(3)); }
void BM_RenderFirstPageText(benchmark::State& state) {
  RenderFirstPage(state, bench::RussianTextFile("cp1251", 5));
}
// Real time is needed because the work happens in the child, while this process spends almost no
// processor time waiting.
BENCHMARK(BM_RenderFirstPageFb2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RenderFirstPageText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace korvo
