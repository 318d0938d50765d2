// Opening (scanning) long plain texts, and fetching their paragraphs at random.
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

long ResidentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void OpenText(benchmark::State& state, const char* encoding) {
  const std::string& path = bench::RussianTextFile(encoding, kMegabytes);
  struct stat st;
  stat(path.c_str(), &st);
  long residentGrowth = 0;
  int32_t paragraphs = 0;
  for (auto _ : state) {
    long before = ResidentKilobytes();
    std::unique_ptr<Book> book = OpenBook(FromUtf8(path));
    residentGrowth = ResidentKilobytes() - before;
    if (!book) state.SkipWithError("the book did not open");
    paragraphs = book ? book->ParagraphCount(0) : 0;
    benchmark::DoNotOptimize(paragraphs);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * st.st_size);
  state.counters["paragraphs"] = paragraphs;
  state.counters["table_MB"] = paragraphs * 12.0 / (1 << 20);
  state.counters["resident_growth_MB"] = residentGrowth / 1024.0;
}

void BM_OpenPlainText1251(benchmark::State& state) { OpenText(state, "cp1251"); }
void BM_OpenPlainTextUtf8(benchmark::State& state) { OpenText(state, "utf8"); }
BENCHMARK(BM_OpenPlainText1251)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPlainTextUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);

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
