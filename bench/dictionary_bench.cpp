// Dictionaries: compiling a generated 100,000-entry tab-separated dictionary (the time, and the
// memory the compile adds at its peak), looking words up in it (exact, inflected and missing
// words, each with a block to load and within the loaded block), and paging through all of it
// as the reader lays it out. The peak of the whole program is best seen from outside:
// /usr/bin/time -v build/korvo-reader --make-dic OUT.dic --locale en SOURCE.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dictionary/dictionary_compiler.h"
#include "dictionary/dictionary_document.h"
#include "dictionary/dictionary_file.h"
#include "document/book.h"
#include "document/opener.h"
#include "generated_books.h"
#include "layout/draw_context.h"
#include "layout/font_cache.h"
#include "layout/line_formatter.h"
#include "layout/paragraph_source.h"
#include "platform/gdi.h"
#include "platform/utf.h"
#include "support/gui_application.h"

namespace korvo {
namespace {

constexpr int kEntries = 100000;
constexpr uint32_t kEnglish = 0x0409;

// Words of English-looking syllables, none ending in a letter the inflections take off.
std::string MakeWord(std::mt19937& random) {
  static const char* const kSyllables[] = {"ka",  "lo",  "mi",  "nu",  "ro",  "sa",  "ti",  "vo",
                                           "ban", "dal", "fen", "gor", "hin", "jul", "kem", "mor",
                                           "pan", "quo", "rat", "sol", "tun", "wok", "yal", "zim"};
  std::string word;
  const int n = 2 + static_cast<int>(random() % 3);
  for (int i = 0; i < n; ++i) word += kSyllables[random() % 24];
  return word;
}

struct Generated {
  std::string source;  // the tab-separated text
  size_t sourceBytes = 0;
  std::string dictionary;              // compiled from it
  std::vector<std::string> headwords;  // in the order of the dictionary
  std::set<std::string> known;
};

const Generated& Dictionary() {
  static Generated g = [] {
    Generated made;
    std::mt19937 random(12);
    std::vector<std::string> words;
    while (made.known.size() < kEntries) {
      const std::string word = MakeWord(random);
      if (made.known.insert(word).second) words.push_back(word);
    }
    std::string text;
    for (const std::string& word : words) {
      text += word + "\t" + word + "  [" + word.substr(0, 4) + "]";
      const int lines = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < lines; ++i)
        text += "\\n  " + MakeWord(random) + ", " + MakeWord(random) + " " + MakeWord(random);
      text += "\n";
    }
    made.source = bench::ScratchDir() + "/words.txt";
    made.sourceBytes = text.size();
    FILE* f = std::fopen(made.source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    made.dictionary = bench::ScratchDir() + "/words.dic";
    std::string error;
    std::unique_ptr<DictionarySource> source = OpenDictionarySource(made.source, nullptr, &error);
    CompileOptions options;
    options.locale = kEnglish;
    if (!source || !CompileDictionary({source.get()}, made.dictionary, options, nullptr, nullptr, &error)) {
      std::fprintf(stderr, "cannot compile the dictionary: %s\n", error.c_str());
    }
    std::u16string openError;
    auto file = OpenDictionary(FromUtf8(made.dictionary), &openError);
    for (int32_t i = 0; file && i < file->EntryCount(); ++i) {
      const std::u16string article = file->GetArticle(i);
      made.headwords.push_back(ToUtf8(article.substr(0, article.find(u"  "))));
    }
    return made;
  }();
  return g;
}

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in MB.
double StatusMegabytes(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  double value = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atof(line + n + 1) / 1024.0;
  }
  std::fclose(f);
  return value;
}

// Gives freed memory back to the system and starts the peak of resident memory afresh at what
// is resident then.
void ResetPeakMemory() {
  malloc_trim(0);
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return;
  std::fputs("5", f);
  std::fclose(f);
}

void BM_CompileDictionary(benchmark::State& state) {
  const Generated& g = Dictionary();
  const std::string out = bench::ScratchDir() + "/again.dic";
  CompileSummary summary;
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeakMemory();
    const double before = StatusMegabytes("VmRSS");
    state.ResumeTiming();
    std::string error;
    std::unique_ptr<DictionarySource> source = OpenDictionarySource(g.source, nullptr, &error);
    CompileOptions options;
    options.locale = kEnglish;
    if (!source || !CompileDictionary({source.get()}, out, options, nullptr, &summary, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    source.reset();
    peak = std::max(peak, StatusMegabytes("VmHWM") - before);
    state.ResumeTiming();
  }
  state.counters["entries"] = summary.entries;
  state.counters["blocks"] = summary.blocks;
  state.counters["dic_MB"] = static_cast<double>(summary.bytes) / (1 << 20);
  state.counters["source_MB"] = static_cast<double>(g.sourceBytes) / (1 << 20);
  // What the compile adds at its peak to what the process held before it.
  state.counters["peak_added_MB"] = peak;
}
BENCHMARK(BM_CompileDictionary)->Unit(benchmark::kMillisecond)->Iterations(3);

enum class WordKind { kExact, kInflected, kMissing };

// Words to look up, in an order that makes every look-up load a block (cold) or that keeps
// to the words of one block (warm).
std::vector<std::u16string> LookupWords(WordKind kind, bool cold, DictionaryFile& file) {
  const Generated& g = Dictionary();
  std::mt19937 random(3);
  std::vector<std::u16string> words;
  const size_t n = g.headwords.size();
  // Warm: words of the entries within the middle block, away from its first and last.
  const DictionaryBlock& b = file.Blocks()[file.Blocks().size() / 2];
  static const char* const kEndings[] = {"s", "ed", "ing", "er", "est"};
  for (size_t i = 0; words.size() < 1000 && i < 100000; ++i) {
    // Cold: each word from the other half of the dictionary than the one before it.
    const size_t at =
        cold ? (words.size() % 2 ? n / 2 : 0) + random() % (n / 2) : b.firstEntry + 1 + random() % (b.entryCount - 2);
    const std::string& headword = g.headwords[at];
    std::string word = headword;
    if (kind == WordKind::kInflected) {
      word += kEndings[random() % 5];
      if (g.known.count(word)) continue;
    } else if (kind == WordKind::kMissing) {
      word += "qu";
      if (g.known.count(word)) continue;
    }
    words.push_back(FromUtf8(word));
  }
  return words;
}

void Lookup(benchmark::State& state, WordKind kind, bool cold) {
  std::u16string error;
  std::unique_ptr<DictionaryFile> file = OpenDictionary(FromUtf8(Dictionary().dictionary), &error);
  if (!file) {
    state.SkipWithError("the dictionary did not open");
    return;
  }
  const std::vector<std::u16string> words = LookupWords(kind, cold, *file);
  int32_t index = 0;
  int32_t found = 0;
  size_t next = 0;
  int64_t exact = 0;
  for (auto _ : state) {
    found = 0;
    file->Lookup(words[next], &index, &found);
    exact += found == DictionaryFile::kExact;
    if (++next == words.size()) next = 0;
    benchmark::DoNotOptimize(index);
  }
  state.counters["exact_share"] = static_cast<double>(exact) / static_cast<double>(state.iterations());
}

void BM_LookupExactCold(benchmark::State& state) { Lookup(state, WordKind::kExact, true); }
void BM_LookupExactWarm(benchmark::State& state) { Lookup(state, WordKind::kExact, false); }
void BM_LookupInflectedCold(benchmark::State& state) { Lookup(state, WordKind::kInflected, true); }
void BM_LookupInflectedWarm(benchmark::State& state) { Lookup(state, WordKind::kInflected, false); }
void BM_LookupMissingCold(benchmark::State& state) { Lookup(state, WordKind::kMissing, true); }
void BM_LookupMissingWarm(benchmark::State& state) { Lookup(state, WordKind::kMissing, false); }
BENCHMARK(BM_LookupExactCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupExactWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupInflectedCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupInflectedWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupMissingCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupMissingWarm)->Unit(benchmark::kMicrosecond);

// The book's part -1 laid out as the only part.
class DictionaryPart : public ParagraphSource {
 public:
  explicit DictionaryPart(Book* book) : book_(book) {}
  int32_t PartCount() override { return 1; }
  int32_t ParagraphCount(int32_t) override { return book_->ParagraphCount(-1); }
  int32_t ParagraphLength(int32_t, int32_t index) override { return book_->ParagraphLength(-1, index); }
  Paragraph GetParagraph(int32_t, int32_t index) override { return book_->GetParagraph(-1, index); }
  bool GetPicture(const char16_t*, uint32_t, int32_t, int32_t, int32_t, PictureInfo*) override { return false; }

 private:
  Book* book_;
};

// Every page of the dictionary in a 460 x 620 column of DejaVu Sans at 16 pixels.
void BM_PageThroughDictionary(benchmark::State& state) {
  testing::EnsureGuiApplication();
  std::u16string error;
  std::unique_ptr<DictionaryDocument> document = OpenDictionaryDocument(FromUtf8(Dictionary().dictionary), &error);
  std::unique_ptr<Book> book = OpenBook(u"NUL");
  if (!document || !book) {
    state.SkipWithError("the dictionary did not open");
    return;
  }
  book->SetDictionaryDocument(document.get());
  DictionaryPart part(book.get());
  FontCache::Instance().SetParameters(u"DejaVu Sans", 16, false, false, 0);
  std::unique_ptr<DeviceContext> memory = CreateMemoryDc();
  DrawContext dc;
  dc.OpenOn(memory.get(), 0, 0xFFFFFF);
  LineFormatter formatter(&part);
  formatter.SetGeometry(460, 10, 620, 1, 0);
  int64_t pages = 0;
  for (auto _ : state) {
    formatter.LayoutFrom(dc, TextPosition());
    ++pages;
    while (formatter.NextPage(dc)) ++pages;
  }
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  state.counters["lines"] = document->ParagraphCount(0);
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageThroughDictionary)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace korvo
