/*
 * Compiles headwords and articles from several sources into one sorted, block-compressed
 * dictionary file. It first turns every headword into a collation key and sorts those, then reads
 * the articles in batches, merges the ones that share a key and hands each entry to BlockWriter,
 * which packs entries and collects the table describing its blocks. The file is laid out as
 * header, blocks, table and collation version. The header needs the table's offset, so zeros hold
 * its place until the end, and only the final commit puts the file at its path.
 */
#include "dictionary/dictionary_compiler.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_set>

#include "dictionary/dictionary_file.h"
#include "platform/replacing_file.h"
#include "platform/utf.h"
#include "text/text_collation.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

constexpr uint32_t kUtf8CodePage = 65001;
// Four bytes of file mark and four 32-bit numbers: 4 + 4 * 4 = 20. It has to match the header
// built at the end of CompileDictionary, which is written over the placeholder of this size.
constexpr uint32_t kHeaderSize = 20;
// An entry larger than this is surely not an article.
constexpr size_t kLargestEntry = 256u << 20;
// Tested before an article is added, so a batch may pass it by the size of its last articles.
constexpr uint64_t kBatchBytes = 32u << 20;

// Lowest byte first, whatever the machine's own order: 0x12345678 is written as 78 56 34 12.
void PutNumber(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) *out += static_cast<char>((value >> shift) & 0xFF);
}

// Text that is not UTF-8 keeps what it can, with a replacement character for each bad byte.
std::string AsUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX));
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  return ascii || IsMultiByteUtf8(bytes, n) ? text : ToUtf8(FromUtf8(text));
}

// LF line ends, no NULs (they end an article in the file), tabs as spaces, and no blank lines
// at either end (the dictionary shows one after every article).
std::string Normalise(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      // The LF that follows will be copied, so CR LF yields one line end; a CR on its own becomes
      // an LF.
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += '\n';
    } else if (c == '\t') {
      out += ' ';
    } else if (c != '\0') {
      out += c;
    }
  }
  const size_t last = out.find_last_not_of(" \n");
  // Text made only of blanks has no last character to keep and ends up empty.
  out.erase(last == std::string::npos ? 0 : last + 1);
  // Finds the start of the first line with text, so that blank lines go but that line's indent
  // stays: two spaces, LF, two spaces and "a" leave two spaces and "a".
  size_t first = 0;
  for (size_t at = 0; at < out.size(); ++at) {
    if (out[at] == '\n') {
      first = at + 1;
    } else if (out[at] != ' ') {
      break;
    }
  }
  out.erase(0, first);
  return out;
}

// A headword to write; its key lies in the one string that holds all keys, so that a headword
// costs its key's bytes and these few numbers.
struct Item {
  // An offset and not a pointer, because the string of keys moves in memory as it grows.
  uint64_t key;
  uint32_t keyLength;
  uint32_t source;
  uint32_t index;
};

// Gathers entries into blocks and writes each block when the next entry would make it larger
// than the block size.
class BlockWriter {
 public:
  // Holds a reference to the file, which has to outlive the writer. After the last Add the caller
  // has to call Flush before Table, or the last block is missing from both the file and the table.
  BlockWriter(ReplacingFile& file, uint32_t blockSize) : file_(file), blockSize_(blockSize) {}

  bool Add(const std::string& key, const std::string& article) {
    // The 2 is for the NUL after the key and the NUL after the article.
    const size_t bytes = key.size() + article.size() + 2;
    // With a limit of 32768, a block of 32700 bytes is written out before an entry of 100 is
    // added. An entry larger than the limit goes into an empty block and has it to itself.
    if (entries_ > 0 && block_.size() + bytes > blockSize_ && !Flush()) return false;
    if (entries_ == 0) firstKey_ = key;
    block_ += key;
    block_ += '\0';
    block_ += article;
    block_ += '\0';
    ++entries_;
    lineFeeds_ += static_cast<uint64_t>(std::count(article.begin(), article.end(), '\n'));
    return true;
  }

  bool Flush() {
    if (entries_ == 0) return true;
    // The size fits 32 bits: a block is either within the block size or a single entry, which
    // CompileDictionary keeps to 256 MiB plus its two NULs.
    const uint32_t size = static_cast<uint32_t>(block_.size());
    uLongf packedSize = compressBound(size);
    packed_.resize(packedSize);
    const auto* bytes = reinterpret_cast<const Bytef*>(block_.data());
    // Data that zlib cannot shrink is stored as it is. The two sizes in the block's record are
    // then equal, which no compressed block has.
    const bool smaller =
        compress2(packed_.data(), &packedSize, bytes, size, Z_DEFAULT_COMPRESSION) == Z_OK && packedSize < size;
    const uint32_t stored = smaller ? static_cast<uint32_t>(packedSize) : size;
    if (!file_.Write(smaller ? static_cast<const void*>(packed_.data()) : bytes, stored)) return false;
    PutNumber(&records_, size);
    PutNumber(&records_, stored);
    // The first keys are joined without separators, so this length is what cuts them apart again.
    PutNumber(&records_, static_cast<uint32_t>(firstKey_.size()));
    PutNumber(&records_, entries_);
    // An article with n line feeds has n + 1 lines, so this sum is the number of text lines.
    // Articles of 3 and 1 lines give 2 + 2 = 4 here, and 6 in lines_ below, which also counts the
    // blank line after each.
    PutNumber(&records_, static_cast<uint32_t>(entries_ + lineFeeds_));
    keys_ += firstKey_;
    lines_ += 2 * static_cast<uint64_t>(entries_) + lineFeeds_;
    ++blocks_;
    block_.clear();
    entries_ = 0;
    lineFeeds_ = 0;
    return true;
  }

  uint32_t Blocks() const { return blocks_; }
  uint64_t Lines() const { return lines_; }
  // The block count, the five numbers of every block and the blocks' keys.
  std::string Table() const {
    std::string table;
    PutNumber(&table, blocks_);
    return table + records_ + keys_;
  }

 private:
  ReplacingFile& file_;
  uint32_t blockSize_;
  std::string block_;
  std::string firstKey_;
  uint32_t entries_ = 0;
  uint64_t lineFeeds_ = 0;
  std::vector<Bytef> packed_;
  std::string records_;
  std::string keys_;
  uint32_t blocks_ = 0;
  uint64_t lines_ = 0;
};

}  // namespace

// One line, single spaces: two spaces in a row end the bold headword.
std::string NormaliseHeadword(const std::string& headword) {
  std::string out;
  for (char c : Normalise(AsUtf8(headword))) {
    if (c == '\n') c = ' ';
    // Also drops the indent that Normalise leaves on the first line, so that "  New", LF, " York"
    // becomes "New York".
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string ComposeArticle(const std::string& headword, const std::string& text) {
  const std::string head = NormaliseHeadword(headword);
  const std::string body = Normalise(AsUtf8(text));
  const size_t lineEnd = body.find('\n');
  // Compared as UTF-16, so that the headword's length can be used directly as an offset into the
  // line.
  const std::u16string first = FromUtf8(body.substr(0, lineEnd));
  const std::u16string word = FromUtf8(head);
  if (!word.empty() && first.size() >= word.size() && LowerCase(first.substr(0, word.size())) == LowerCase(word)) {
    if (first.size() == word.size()) return body;
    // The headword has to end at a space: for "cat", a first line "cats and dogs" does not count,
    // and the headword gets a line of its own above it.
    if (first[word.size()] == u' ') {
      const size_t rest = first.find_first_not_of(u' ', word.size());
      // Keeps the spelling of the article and not that of the headword: "Cat /kat/" under "cat"
      // becomes "Cat  /kat/".
      std::string line = ToUtf8(first.substr(0, word.size()));
      if (rest != std::u16string::npos) line += "  " + ToUtf8(first.substr(rest));
      return lineEnd == std::string::npos ? line : line + body.substr(lineEnd);
    }
  }
  return body.empty() ? head : head + "\n" + body;
}

// Works in one pass over the sorted items, and a failure returns before the commit. The error
// string is required, while progress and summary may be null; the summary is filled only on
// success.
bool CompileDictionary(const std::vector<DictionarySource*>& sources, const std::string& path,
                       const CompileOptions& options, CompileProgress* progress, CompileSummary* summary,
                       std::string* error) {
  CompileSummary done;
  uint64_t headwords = 0;
  for (DictionarySource* source : sources) headwords += source->Count();
  std::vector<Item> items;
  items.reserve(static_cast<size_t>(std::min<uint64_t>(headwords, UINT32_MAX)));
  std::string keys;
  const std::string sorting = "Sorting " + std::to_string(headwords) + " headwords";
  uint64_t seen = 0;
  for (uint32_t s = 0; s < sources.size(); ++s) {
    const size_t count = sources[s]->Count();
    for (size_t i = 0; i < count; ++i, ++seen) {
      if (progress && seen % 4096 == 0) progress->Report(sorting, seen, headwords);
      const std::string head = NormaliseHeadword(sources[s]->Headword(i));
      const std::string key = head.empty() ? std::string() : SortKey(options.locale, FromUtf8(head));
      // Covers both a headword that is empty after normalising and one for which the collation
      // yields no key; neither could be placed in the order.
      if (key.empty()) {
        ++done.skipped;
        continue;
      }
      items.push_back({keys.size(), static_cast<uint32_t>(key.size()), s, static_cast<uint32_t>(i)});
      keys += key;
    }
  }
  // The views point into the string of keys, which must not grow from here on.
  auto keyOf = [&keys](const Item& item) { return std::string_view(keys.data() + item.key, item.keyLength); };
  std::sort(items.begin(), items.end(), [&keyOf](const Item& a, const Item& b) {
    const int order = keyOf(a).compare(keyOf(b));
    if (order != 0) return order < 0;
    // Equal keys follow the order of the sources and then of their headwords, which decides whose
    // article leads a merged entry and makes the result repeatable.
    return a.source != b.source ? a.source < b.source : a.index < b.index;
  });
  if (progress) progress->Report(sorting, headwords, headwords);
  // Checked before the output is opened, so that nothing is created for an empty dictionary.
  if (items.empty()) {
    *error = "no headwords to write";
    return false;
  }

  ReplacingFile file;
  if (!file.Open(path)) {
    *error = file.Error();
    return false;
  }
  std::string header(kHeaderSize, '\0');
  file.Write(header.data(), header.size());
  // A block size of 0 is raised to 1, which puts each entry in a block of its own.
  BlockWriter blocks(file, std::max<uint32_t>(options.blockSize, 1));
  const std::string writing = "Writing " + path;
  // The articles are read a batch at a time in the order they lie in their sources, then
  // written in the order of their keys; a batch never splits the headwords of one key.
  const size_t batchEntries = std::max<uint32_t>(options.batchEntries, 1);
  std::vector<std::string> texts;
  std::vector<size_t> order;
  for (size_t batch = 0; batch < items.size();) {
    size_t batchEnd = batch;
    uint64_t bytes = 0;
    // The limits always admit the first item, so every batch makes progress and items[batchEnd -
    // 1] is not read at index 0. With a limit of 2 and keys a, b, b, c, the first batch takes a,
    // b, b and the second c.
    while (batchEnd < items.size() && ((batchEnd - batch < batchEntries && bytes < kBatchBytes) ||
                                       keyOf(items[batchEnd]) == keyOf(items[batchEnd - 1]))) {
      bytes += sources[items[batchEnd].source]->ArticleSize(items[batchEnd].index);
      ++batchEnd;
    }
    order.resize(batchEnd - batch);
    // These are positions in the whole item list; subtracting batch gives the slot in texts, which
    // stays in key order although the reading follows the sources.
    for (size_t k = 0; k < order.size(); ++k) order[k] = batch + k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (items[a].source != items[b].source) return items[a].source < items[b].source;
      const DictionarySource* source = sources[items[a].source];
      return source->ArticlePlace(items[a].index) < source->ArticlePlace(items[b].index);
    });
    texts.resize(order.size());
    for (size_t k : order) {
      if (!sources[items[k].source]->Article(items[k].index, &texts[k - batch], error)) return false;
    }
    for (size_t at = batch; at < batchEnd;) {
      if (progress && done.entries % 1024 == 0) progress->Report(writing, at, items.size());
      const std::string key(keyOf(items[at]));
      size_t end = at + 1;
      while (end < batchEnd && keyOf(items[end]) == key) ++end;
      std::string article;
      std::string firstLine;
      // An index may list one article under several spellings of its headword ("cat", "Cat"):
      // it is shown once.
      std::unordered_set<std::string_view> taken;
      for (size_t k = at; k < end; ++k) {
        // Each headword after the first of its key counts as merged, including one whose text is a
        // repeat and adds nothing.
        if (k > at) ++done.merged;
        // The set holds views of the texts, which stay unchanged until the next batch. The first
        // text is always new, so article and firstLine are set before anything is merged.
        if (!taken.insert(texts[k - batch]).second) continue;
        const std::string part = ComposeArticle(sources[items[k].source]->Headword(items[k].index), texts[k - batch]);
        const size_t lineEnd = part.find('\n');
        if (k == at) {
          article = part;
          firstLine = part.substr(0, lineEnd);
          continue;
        }
        // The same headword line again adds only what follows it.
        const std::string rest = part.compare(0, lineEnd, firstLine) != 0 ? part
                                 : lineEnd == std::string::npos           ? ""
                                                                          : part.substr(lineEnd + 1);
        // "cat", LF, "animal" followed by "cat", LF, "tool" gives the lines cat, animal, tool.
        if (!rest.empty()) article += "\n" + rest;
        // Stops the growth early; the test after the loop then reports the error.
        if (article.size() > kLargestEntry) break;
      }
      if (article.size() + key.size() > kLargestEntry) {
        *error = "the article of '" + NormaliseHeadword(sources[items[at].source]->Headword(items[at].index)) +
                 "' is longer than 256 MiB";
        return false;
      }
      // A false result means that a block could not be written. This leaves the inner loop, and
      // the check of the file's error ends the outer one.
      if (!blocks.Add(key, article)) break;
      ++done.entries;
      at = end;
    }
    if (!file.Error().empty()) break;
    batch = batchEnd;
  }
  blocks.Flush();
  // Taken after the last block is flushed and before the table is written, so it is exactly where
  // the table starts.
  const uint64_t tableOffset = file.Size();
  std::string table = blocks.Table();
  table.append(kCollationMark, sizeof kCollationMark);
  PutNumber(&table, CollationVersion(options.locale));
  file.Write(table.data(), table.size());
  if (!file.Error().empty()) {
    *error = file.Error();
    return false;
  }
  // The header keeps the offset in 32 bits, and entries and lines have to fit signed 32-bit
  // numbers. Testing before the commit keeps a file with cut-off numbers from being put in place.
  if (tableOffset > UINT32_MAX || done.entries > static_cast<uint32_t>(INT32_MAX) ||
      blocks.Lines() > static_cast<uint64_t>(INT32_MAX)) {
    *error = "the dictionary is larger than a .dic file can be (4 GiB, 2^31 lines)";
    return false;
  }
  header = "DICq";
  PutNumber(&header, options.locale);
  PutNumber(&header, done.entries);
  PutNumber(&header, kUtf8CodePage);
  PutNumber(&header, static_cast<uint32_t>(tableOffset));
  // The header goes in last, over the zeros at the start, and the commit follows only if that
  // succeeded.
  if (!file.WriteAt(0, header.data(), header.size()) || !file.Commit()) {
    *error = file.Error();
    return false;
  }
  if (progress) progress->Report(writing, items.size(), items.size());
  done.blocks = blocks.Blocks();
  done.bytes = tableOffset + table.size();
  if (summary) *summary = done;
  return true;
}

}  // namespace korvo
