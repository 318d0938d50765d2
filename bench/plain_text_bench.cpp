// Opening (scanning) long plain texts, and fetching their paragraphs at random. The scan
// keeps only the paragraph table (table_MB); the peak memory of a whole open is best seen
// from outside: /usr/bin/time -v build/korvo-reader --info BOOK.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "document/book.h"
#include "document/opener.h"
#include "generated_books.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"

namespace korvo {
namespace {

constexpr size_t kMegabytes = 200;

void OpenFile(benchmark::State& state, const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  int32_t paragraphs = 0;
  for (auto _ : state) {
    std::unique_ptr<Book> book = OpenBook(FromUtf8(path));
    if (!book) state.SkipWithError("the book did not open");
    paragraphs = book ? book->ParagraphCount(0) : 0;
    benchmark::DoNotOptimize(paragraphs);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * st.st_size);
  state.counters["paragraphs"] = paragraphs;
  state.counters["table_MB"] = paragraphs * 12.0 / (1 << 20);
}

void OpenText(benchmark::State& state, const char* encoding) {
  OpenFile(state, bench::RussianTextFile(encoding, kMegabytes));
}

void BM_OpenPlainText1251(benchmark::State& state) { OpenText(state, "cp1251"); }
void BM_OpenPlainTextUtf8(benchmark::State& state) { OpenText(state, "utf8"); }
// Decoded through the UTF-16 stream; the rate is of the file's bytes, two a character.
void BM_OpenPlainTextUtf16(benchmark::State& state) { OpenText(state, "utf16le"); }
BENCHMARK(BM_OpenPlainText1251)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPlainTextUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPlainTextUtf16)->Unit(benchmark::kMillisecond)->Iterations(3);

// A fortune file: a paragraph every 30 bytes or so, where the cost of each paragraph shows.
void BM_OpenPlainTextShortLines1251(benchmark::State& state) { OpenFile(state, bench::ShortLineTextFile(64)); }
BENCHMARK(BM_OpenPlainTextShortLines1251)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RandomGetParagraph(benchmark::State& state) {
  static std::unique_ptr<Book> book = OpenBook(FromUtf8(bench::RussianTextFile("cp1251", kMegabytes)));
  if (!book) {
    state.SkipWithError("the book did not open");
    return;
  }
  std::mt19937 random(7);
  const int32_t count = book->ParagraphCount(0);
  for (auto _ : state) {
    Paragraph p = book->GetParagraph(0, static_cast<int32_t>(random() % count));
    benchmark::DoNotOptimize(p.length);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomGetParagraph);

}  // namespace
}  // namespace korvo
