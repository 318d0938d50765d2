// FictionBook books: opening a generated 20 MB book (UTF-8 and windows-1251) against a bare
// expat pass over the same bytes, the memory the open takes (and that of a book of ten
// million short paragraphs), rebuilding every paragraph, and the real binary dumping the
// whole book.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "document/book.h"
#include "document/document.h"
#include "document/opener.h"
#include "fiction_book/fiction_book_document.h"
#include "fiction_book/xml_text.h"
#include "generated_books.h"
#include "platform/file.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "sources/byte_stream.h"
#include "text/code_page.h"

extern char** environ;

namespace korvo {
namespace {

// Characters of text generated for each book, in MB of UTF-16: either file comes to about
// 20 MB with its markup (Russian letters take two bytes in UTF-8, one in windows-1251).
constexpr size_t kUtf8TextMegabytes = 11;
constexpr size_t kCp1251TextMegabytes = 18;

std::string Encode(const std::u16string& text, bool cp1251) {
  return cp1251 ? bench::Encode1251(text) : ToUtf8(text);
}

std::string Base64(size_t bytes, uint32_t seed) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(seed);
  std::string out;
  for (size_t i = 0; i < bytes / 3 * 4; ++i) {
    out += kAlphabet[random() % 64];
    if (i % 76 == 75) out += '\n';
  }
  return out;
}

// A novel-like book: sections with titles and epigraphs, emphasis and strong words, note
// references into a notes body, a few pictures with their Base64 binaries.
std::u16string GenerateBook(size_t megabytes) {
  const std::u16string source = bench::RussianText(megabytes);
  std::u16string body;
  std::u16string notes;
  body.reserve(source.size() + source.size() / 4);
  std::mt19937 random(7);
  int section = 0;
  int note = 0;
  int picture = 0;
  bool open = false;
  size_t at = 0;
  while (at < source.size()) {
    size_t end = source.find(u'\n', at);
    if (end == std::u16string::npos) end = source.size();
    std::u16string line = source.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (line.compare(0, 5, u"Глава") == 0) {
      if (open) body += u"</section>\n";
      body += u"<section id=\"s" + FromUtf8(std::to_string(++section)) + u"\">\n<title><p>" + line + u"</p></title>\n";
      if (section % 3 == 0) body += u"<epigraph><p>Всё течёт, всё меняется.</p><text-author>Гераклит</text-author></epigraph>\n";
      open = true;
      continue;
    }
    if (!open) {
      body += u"<section>\n";
      open = true;
    }
    // Now and then some words are set off, and a note is referred to.
    const uint32_t dice = random() % 20;
    if (dice < 6) {
      size_t space = line.find(u' ', line.size() / 3);
      size_t next = space == std::u16string::npos ? space : line.find(u' ', space + 1);
      if (next != std::u16string::npos) {
        const char16_t* tag = dice < 4 ? u"emphasis" : u"strong";
        line = line.substr(0, space + 1) + u"<" + tag + u">" + line.substr(space + 1, next - space - 1) + u"</" +
               tag + u">" + line.substr(next);
      }
    }
    if (dice == 7) {
      std::u16string id = FromUtf8(std::to_string(++note));
      line += u"<a l:href=\"#n" + id + u"\" type=\"note\">[" + id + u"]</a>";
      notes += u"<section id=\"n" + id + u"\"><title><p>" + id + u"</p></title><p>Примечание к тексту номер " + id +
               u".</p></section>\n";
    }
    body += u"<p>" + line + u"</p>\n";
    if (random() % 4000 == 0 && picture < 4) {
      body += u"<image l:href=\"#picture" + FromUtf8(std::to_string(++picture)) + u".png\"/>\n";
    }
  }
  if (open) body += u"</section>\n";
  std::u16string book =
      u"<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">\n"
      u"<description><title-info><genre>prose</genre><author><first-name>Иван</first-name>"
      u"<last-name>Петров</last-name></author><book-title>Длинная книга</book-title>"
      u"<annotation><p>Книга для измерений.</p></annotation><lang>ru</lang></title-info></description>\n"
      u"<body><title><p>Длинная книга</p></title>\n" +
      body + u"</body>\n<body name=\"notes\">\n" + notes + u"</body>\n";
  for (int i = 1; i <= 4; ++i) {
    book += u"<binary id=\"picture" + FromUtf8(std::to_string(i)) + u".png\" content-type=\"image/png\">\n" +
            FromUtf8(Base64(48 * 1024, static_cast<uint32_t>(i))) + u"\n</binary>\n";
  }
  book += u"</FictionBook>\n";
  return book;
}

const std::string& BookFile(bool cp1251) {
  static std::map<bool, std::string> files;
  auto it = files.find(cp1251);
  if (it != files.end()) return it->second;
  const std::u16string book = GenerateBook(cp1251 ? kCp1251TextMegabytes : kUtf8TextMegabytes);
  const std::string declaration =
      std::string("<?xml version=\"1.0\" encoding=\"") + (cp1251 ? "windows-1251" : "utf-8") + "\"?>\n";
  const std::string bytes = declaration + Encode(book, cp1251);
  const std::string path = bench::ScratchDir() + (cp1251 ? "/book-1251.fb2" : "/book-utf8.fb2");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return files[cp1251] = path;
}

int XMLCALL BareUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  char16_t table[256];
  const int index = FindCodePageByName(FromUtf8(name));
  if (index < 0 || !SingleByteTable(index, table)) return XML_STATUS_ERROR;
  for (int i = 0; i < 256; ++i) info->map[i] = table[i];
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// Expat alone, reading the file the way the document does, with no handlers but the one
// that makes a windows-1251 file readable at all.
bool BareExpatPass(const std::string& path) {
  auto file = std::make_unique<File>();
  if (!file->Open(FromUtf8(path))) return false;
  BufferedStream reader(std::make_unique<FileStream>(std::move(file)));
  const uint32_t blockSize = reader.BlockSize();
  XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
  XML_SetUnknownEncodingHandler(parser, BareUnknownEncoding, nullptr);
  bool ok = true;
  for (;;) {
    void* buffer = XML_GetBuffer(parser, static_cast<int>(blockSize));
    const uint32_t n = reader.Read(buffer, blockSize);
    if (XML_ParseBuffer(parser, static_cast<int>(n), n < blockSize) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    if (n < blockSize) break;
  }
  XML_ParserFree(parser);
  return ok;
}

// What the records of runs, paragraphs and links take, for each paragraph record of every part.
double RecordBytesPerParagraph(Book& book) {
  auto* document = dynamic_cast<FictionBookDocument*>(book.MainDocument());
  if (!document || document->Tables().paragraphs.Count() == 0) return 0;
  return double(document->Tables().Bytes()) / document->Tables().paragraphs.Count();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void OpenFictionBook(benchmark::State& state, bool cp1251) {
  const std::string& path = BookFile(cp1251);
  struct stat st;
  stat(path.c_str(), &st);
  const double megabytes = st.st_size / double(1 << 20);
  // Other work on the machine slows single passes down: the fastest pass of each kind,
  // taken in turn with the other, is the figure compared.
  double bare = 1e9;
  double open = 1e9;
  int32_t paragraphs = 0;
  double bytesPerParagraph = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!BareExpatPass(path)) state.SkipWithError("expat refused the book");
    bare = std::min(bare, Seconds(t0));
    auto t1 = std::chrono::steady_clock::now();
    std::unique_ptr<Book> book = OpenBook(FromUtf8(path));
    const double seconds = Seconds(t1);
    open = std::min(open, seconds);
    state.SetIterationTime(seconds);
    if (!book) {
      state.SkipWithError("the book did not open");
      break;
    }
    paragraphs = book->ParagraphCount(0);
    bytesPerParagraph = RecordBytesPerParagraph(*book);
  }
  state.counters["open_MBps"] = megabytes / open;
  state.counters["bare_expat_MBps"] = megabytes / bare;
  state.counters["ratio_to_bare"] = bare / open;
  state.counters["paragraphs"] = paragraphs;
  state.counters["file_MB"] = megabytes;
  state.counters["bytes_per_paragraph"] = bytesPerParagraph;
}

// The UTF-8 book's bytes, to be made into a damaged copy of it.
std::string WholeBookBytes() {
  FILE* in = std::fopen(BookFile(false).c_str(), "rb");
  std::string bytes;
  char chunk[65536];
  for (size_t n; in && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, n);
  if (in) std::fclose(in);
  return bytes;
}

// Opens the damaged copy `bytes` (written as `name` in the scratch folder) against the whole
// well-formed book; the copy's time is the iteration's, under the counter `counter`.
void OpenAgainstWholeBook(benchmark::State& state, const std::string& name, const std::string& bytes,
                          const char* counter) {
  const std::string& whole = BookFile(false);
  const std::string damaged = bench::ScratchDir() + "/" + name;
  FILE* out = std::fopen(damaged.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  double strict = 1e9;
  double mended = 1e9;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<Book> book = OpenBook(FromUtf8(whole));
    strict = std::min(strict, Seconds(t0));
    auto t1 = std::chrono::steady_clock::now();
    std::unique_ptr<Book> damagedBook = OpenBook(FromUtf8(damaged));
    const double seconds = Seconds(t1);
    mended = std::min(mended, seconds);
    state.SetIterationTime(seconds);
    if (!book || !damagedBook) {
      state.SkipWithError("the book did not open");
      break;
    }
  }
  state.counters["strict_ms"] = strict * 1000;
  state.counters[counter] = mended * 1000;
  state.counters["ratio_to_strict"] = mended / strict;
}

// The UTF-8 book cut short inside its last paragraph, as an interrupted download leaves it,
// against the whole book: the one that needs mending is opened without a second pass.
void BM_OpenCutFictionBook(benchmark::State& state) {
  const std::string bytes = WholeBookBytes();
  OpenAgainstWholeBook(state, "book-utf8-cut.fb2", bytes.substr(0, bytes.rfind("</p>") - 3), "cut_ms");
}
BENCHMARK(BM_OpenCutFictionBook)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The UTF-8 book with one raw "&" in its last paragraph, against the whole well-formed book:
// the strict pass fails near the end and the markup repair takes over from there. With
// `readAgain`, the book starts with an empty internal DTD subset, which makes the reader
// read the whole book again through the repair instead.
void OpenWithRawAmpersand(benchmark::State& state, bool readAgain) {
  std::string bytes = WholeBookBytes();
  bytes.insert(bytes.rfind("</p>"), " Tom & Jerry");
  if (readAgain) bytes.insert(bytes.find("?>") + 2, "<!DOCTYPE FictionBook [ ]>");
  OpenAgainstWholeBook(state, readAgain ? "book-utf8-ampersand-dtd.fb2" : "book-utf8-ampersand.fb2", bytes,
                       "repaired_ms");
}
void BM_OpenFictionBookWithRawAmpersand(benchmark::State& state) { OpenWithRawAmpersand(state, false); }
void BM_OpenFictionBookReadAgainThroughRepair(benchmark::State& state) { OpenWithRawAmpersand(state, true); }
BENCHMARK(BM_OpenFictionBookWithRawAmpersand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_OpenFictionBookReadAgainThroughRepair)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_OpenFictionBookUtf8(benchmark::State& state) { OpenFictionBook(state, false); }
void BM_OpenFictionBook1251(benchmark::State& state) { OpenFictionBook(state, true); }
BENCHMARK(BM_OpenFictionBookUtf8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_OpenFictionBook1251)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FictionBookGetParagraph(benchmark::State& state) {
  static std::unique_ptr<Book> book = OpenBook(FromUtf8(BookFile(false)));
  if (!book) {
    state.SkipWithError("the book did not open");
    return;
  }
  Document* document = book->MainDocument();
  int64_t paragraphs = 0;
  for (auto _ : state) {
    for (int32_t part = 0; part < document->PartCount(); ++part) {
      const int32_t count = document->ParagraphCount(part);
      for (int32_t i = 0; i < count; ++i) {
        Paragraph p = document->GetParagraph(part, i);
        benchmark::DoNotOptimize(p.text.Data());
      }
      paragraphs += count;
    }
  }
  state.SetItemsProcessed(paragraphs);
}
BENCHMARK(BM_FictionBookGetParagraph)->Unit(benchmark::kMillisecond);

// A million sections one inside the other: the open is refused at a depth no book reaches,
// before expat's record of open elements grows with the file.
void BM_FictionBookDeepNesting(benchmark::State& state) {
  const std::string path = bench::ScratchDir() + "/deep.fb2";
  static bool written = false;
  if (!written) {
    std::string bytes = "<?xml version=\"1.0\"?><FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body>";
    bytes.reserve(20 << 20);
    for (int i = 0; i < 1000000; ++i) bytes += "<section>";
    for (int i = 0; i < 1000000; ++i) bytes += "</section>";
    bytes += "</body></FictionBook>";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    written = true;
  }
  for (auto _ : state) {
    std::unique_ptr<Book> book = OpenBook(FromUtf8(path));
    if (book) state.SkipWithError("a million-deep book opened");
  }
}
BENCHMARK(BM_FictionBookDeepNesting)->Unit(benchmark::kMillisecond);

std::string ReaderBinary() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::string();
  self[n] = 0;
  std::string path(self);
  return path.substr(0, path.rfind('/') + 1) + "korvo-reader";
}

// Runs build/korvo-reader in `mode` on the book, output thrown away; false when it fails.
// The peak memory comes from /usr/bin/time: a child spawned straight from this large
// process would start from this process's peak.
bool RunReader(const char* mode, const std::string& book, double* seconds, long* peakKilobytes) {
  static const std::string binary = ReaderBinary();
  const std::string registry = bench::ScratchDir() + "/reader-registry.sqlite3";
  const std::string peakFile = bench::ScratchDir() + "/reader-peak.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<const char*> argv;
  if (peakKilobytes) argv = {"/usr/bin/time", "-f", "%M", "-o", peakFile.c_str()};
  for (const char* a : {binary.c_str(), "--registry", registry.c_str(), mode, book.c_str()}) argv.push_back(a);
  argv.push_back(nullptr);
  pid_t child = 0;
  auto t0 = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ);
  int status = 0;
  if (spawned == 0) waitpid(child, &status, 0);
  *seconds = Seconds(t0);
  posix_spawn_file_actions_destroy(&actions);
  if (peakKilobytes) {
    *peakKilobytes = -1;
    if (FILE* f = std::fopen(peakFile.c_str(), "r")) {
      if (std::fscanf(f, "%ld", peakKilobytes) != 1) *peakKilobytes = -1;
      std::fclose(f);
    }
  }
  return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The peak memory opening the book adds to the real program: "--info" of the book against
// "--info" of the empty book.
void BM_FictionBookPeakMemory(benchmark::State& state) {
  const std::string& path = BookFile(false);
  struct stat st;
  stat(path.c_str(), &st);
  long growth = 0;
  for (auto _ : state) {
    double seconds = 0;
    long empty = 0;
    long opened = 0;
    if (!RunReader("--info", "NUL", &seconds, &empty) || !RunReader("--info", path, &seconds, &opened)) {
      state.SkipWithError("the reader failed");
      break;
    }
    growth = opened - empty;
  }
  state.counters["peak_growth_MB"] = growth / 1024.0;
  state.counters["target_MB"] = 40 + st.st_size / double(1 << 20) / 4;
}
BENCHMARK(BM_FictionBookPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten million short paragraphs, lines of dialogue: the peak memory of the real program's
// "--info" of the book against its target of 40 MB and a quarter of the file, that peak less
// the empty book's for each paragraph, and what the document's records take a paragraph.
void BM_FictionBookShortParagraphsMemory(benchmark::State& state) {
  const std::string& path = bench::ShortParagraphFictionBookFile(10000000);
  struct stat st;
  stat(path.c_str(), &st);
  long peak = 0;
  long empty = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!RunReader("--info", "NUL", &seconds, &empty) || !RunReader("--info", path, &seconds, &peak)) {
      state.SkipWithError("the reader failed");
      return;
    }
  }
  std::unique_ptr<Book> book = OpenBook(FromUtf8(path));
  if (!book) {
    state.SkipWithError("the book did not open");
    return;
  }
  int64_t paragraphs = 0;
  for (int32_t part = 0; part < book->MainDocument()->PartCount(); ++part) {
    paragraphs += book->MainDocument()->ParagraphCount(part);
  }
  state.counters["paragraphs"] = double(paragraphs);
  state.counters["file_MB"] = st.st_size / double(1 << 20);
  state.counters["peak_MB"] = peak / 1024.0;
  state.counters["target_MB"] = 40 + st.st_size / double(1 << 20) / 4;
  state.counters["peak_bytes_per_paragraph"] = (peak - empty) * 1024.0 / double(paragraphs);
  state.counters["bytes_per_paragraph"] = RecordBytesPerParagraph(*book);
}
BENCHMARK(BM_FictionBookShortParagraphsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The real program: "korvo-reader --dump" of the 20 MB book.
void BM_FictionBookDumpBinary(benchmark::State& state) {
  const std::string& book = BookFile(false);
  for (auto _ : state) {
    double seconds = 0;
    if (!RunReader("--dump", book, &seconds, nullptr)) {
      state.SkipWithError("the dump failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_FictionBookDumpBinary)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace korvo
