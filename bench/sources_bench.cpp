// Throughput of the packed streams as a document reads them: whole books through the
// BufferedStream, in bytes of unpacked text per second. The ZIP member is measured beside a
// bare zlib inflate of the same bytes, which is the ceiling a member stream can reach.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "sources/palm_doc_stream.h"
#include "sources/tcr_stream.h"
#include "sources/zip_archive.h"
#include "support/pdb_builder.h"
#include "support/tcr_builder.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace korvo {
namespace {

constexpr size_t kZipTextSize = 200u << 20;
constexpr size_t kBookTextSize = 100u << 20;
constexpr uint32_t kReadSize = 64u << 10;

// Prose-like text: words of a made-up language drawn with Zipf frequencies, in sentences
// and paragraphs, so that the packers see the repeats and spread of a real book.
std::string BookText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static const char* const syllables[] = {"ka", "lo", "mir", "te", "vos", "an", "dre", "su", "ni", "gor",
                                          "pa", "el", "shi", "ro", "tu", "ven", "ya", "zo", "bri", "ok"};
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) w += syllables[random() % 20];
    words.push_back(w);
  }
  std::vector<double> cumulative;
  double sum = 0;
  for (size_t i = 0; i < words.size(); ++i) cumulative.push_back(sum += 1.0 / (i + 1));
  std::uniform_real_distribution<double> pick(0, sum);

  std::string out;
  out.reserve(size + 256);
  while (out.size() < size) {
    for (int sentences = 3 + static_cast<int>(random() % 6); sentences > 0; --sentences) {
      for (int n = 4 + static_cast<int>(random() % 14), first = 1; n > 0; --n, first = 0) {
        std::string w = words[std::lower_bound(cumulative.begin(), cumulative.end(), pick(random)) - cumulative.begin()];
        if (first) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        out += w;
        out += n > 1 ? (random() % 9 == 0 ? ", " : " ") : ". ";
      }
    }
    out += "\r\n";
  }
  out.resize(size);
  return out;
}

struct Inputs {
  testing::TempDir dir;
  std::string zipPath;
  std::string zipPacked;  // the member's deflate data, for the bare inflate
  uint32_t zipSize = 0;
  std::string pdbPath;
  std::string tcrPath;
  uint32_t bookSize = 0;
};

Inputs& TheInputs() {
  static Inputs inputs;  // the folder goes when the process ends
  return inputs;
}

const Inputs& ZipInput() {
  Inputs& in = TheInputs();
  if (in.zipPath.empty()) {
    const std::string text = BookText(kZipTextSize, 1);
    testing::ZipWriter w;
    w.AddDeflated("book.txt", text);
    const auto& entry = w.Entries()[0];
    in.zipPacked = w.Body().substr(entry.dataOffset, entry.compressedSize);
    in.zipSize = entry.uncompressedSize;
    in.zipPath = in.dir.WriteFile("book.zip", w.Finish());
  }
  return in;
}

const Inputs& BookInputs() {
  Inputs& in = TheInputs();
  if (in.pdbPath.empty()) {
    const std::string text = BookText(kBookTextSize, 2);
    in.bookSize = static_cast<uint32_t>(text.size());
    in.pdbPath = in.dir.WriteFile("book.pdb", testing::BuildPdb(text).bytes);
    in.tcrPath = in.dir.WriteFile("book.tcr", testing::BuildTcrFile(text));
  }
  return in;
}

std::unique_ptr<File> OpenFile(const std::string& path) {
  auto file = std::make_unique<File>();
  if (!file->Open(FromUtf8(path))) return nullptr;
  return file;
}

// Reads the whole stream the way a document scan does; returns the bytes read.
uint64_t ReadThrough(BufferedStream& reader, std::vector<char>& buffer) {
  uint64_t total = 0;
  reader.Seek(0);
  for (uint32_t n; (n = reader.Read(buffer.data(), kReadSize)) > 0;) total += n;
  return total;
}

// The member's deflate data inflated straight from memory into a 64 KiB buffer.
uint64_t BareInflate(const Inputs& in, std::vector<unsigned char>& out) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.zipPacked.data()));
  z.avail_in = static_cast<uInt>(in.zipPacked.size());
  uint64_t total = 0;
  int rc;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    total += out.size() - z.avail_out;
  } while (rc == Z_OK);
  inflateEnd(&z);
  benchmark::DoNotOptimize(out.data());
  return total;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Besides its own rate, reports "vs_bare_inflate": the bare inflate's time over the
// stream's, both taken in the same iteration so that a busy machine slows both alike.
void BM_ZipMemberThroughBufferedStream(benchmark::State& state) {
  const Inputs& in = ZipInput();
  std::vector<char> buffer(kReadSize);
  std::vector<unsigned char> bare(kReadSize);
  double streamSeconds = 0;
  double bareSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ZipArchive archive(OpenFile(in.zipPath), kZipNamesByHost);
    std::unique_ptr<ZipMemberStream> member;
    if (!archive.ReadDirectory() || !(member = archive.OpenMember(u"book.txt", kDefaultBlockSize))) {
      state.SkipWithError("archive does not open");
      return;
    }
    BufferedStream reader(std::move(member));
    if (ReadThrough(reader, buffer) != in.zipSize) state.SkipWithError("short member");
    const auto streamEnd = std::chrono::steady_clock::now();
    state.PauseTiming();
    BareInflate(in, bare);
    bareSeconds += Seconds(std::chrono::steady_clock::now() - streamEnd);
    streamSeconds += Seconds(streamEnd - start);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * in.zipSize);
  state.counters["vs_bare_inflate"] = streamSeconds > 0 ? bareSeconds / streamSeconds : 0;
}
BENCHMARK(BM_ZipMemberThroughBufferedStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipMemberBareInflate(benchmark::State& state) {
  const Inputs& in = ZipInput();
  std::vector<unsigned char> out(kReadSize);
  for (auto _ : state) {
    if (BareInflate(in, out) != in.zipSize) state.SkipWithError("bad inflate");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * in.zipSize);
}
BENCHMARK(BM_ZipMemberBareInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

template <typename Stream>
void ReadBook(benchmark::State& state, const std::string& path, uint32_t size) {
  BufferedStream reader(std::make_unique<Stream>(std::make_unique<FileStream>(OpenFile(path))));
  std::vector<char> buffer(kReadSize);
  for (auto _ : state) {
    if (ReadThrough(reader, buffer) != size) state.SkipWithError("short book");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_PalmDocRead(benchmark::State& state) {
  const Inputs& in = BookInputs();
  ReadBook<PalmDocStream>(state, in.pdbPath, in.bookSize);
}
BENCHMARK(BM_PalmDocRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TcrRead(benchmark::State& state) {
  const Inputs& in = BookInputs();
  ReadBook<TcrStream>(state, in.tcrPath, in.bookSize);
}
BENCHMARK(BM_TcrRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening walks the whole file once to size every record or chunk; counted in unpacked bytes.
template <typename Stream>
void OpenBookStream(benchmark::State& state, const std::string& path, uint32_t size) {
  for (auto _ : state) {
    Stream stream(std::make_unique<FileStream>(OpenFile(path)));
    if (stream.Length() != size) state.SkipWithError("bad length");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_PalmDocOpen(benchmark::State& state) {
  const Inputs& in = BookInputs();
  OpenBookStream<PalmDocStream>(state, in.pdbPath, in.bookSize);
}
BENCHMARK(BM_PalmDocOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TcrOpen(benchmark::State& state) {
  const Inputs& in = BookInputs();
  OpenBookStream<TcrStream>(state, in.tcrPath, in.bookSize);
}
BENCHMARK(BM_TcrOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvo
