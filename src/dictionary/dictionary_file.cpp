/*
 * Opens a dictionary file, checks its header and block table once, and then finds words, articles
 * and lines by loading one block at a time. OpenDictionary picks the format by the first four
 * bytes and the constructor runs ReadHeader, whose result in valid_ decides whether the other
 * methods answer at all. Searches and article reads choose a block from the table and call
 * LoadBlock, which refills the shared buffer and offset tables. A pointer or offset into the
 * loaded block therefore holds until the next load of another block. Lookup puts the English stems
 * between an exact search and a nearest one.
 */
#include "dictionary/dictionary_file.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "sources/file_names.h"
#include "text/code_page.h"
#include "text/text_collation.h"

namespace korvo {

namespace {

// The four bytes of the magic and the sixteen that ReadHeader takes, so the first block begins at
// offset 20.
constexpr uint32_t kHeaderSize = 20;
// Five numbers of four bytes each.
constexpr uint32_t kBlockRecordSize = 20;
// No zlib stream inflates to more than 1032 times its size.
constexpr uint64_t kLargestInflation = 1032;

// Put together byte by byte, so the result depends on neither the machine's byte order nor
// alignment: 01 02 00 00 gives 1 + 2 * 256 = 513.
uint32_t Number(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Orders keys as unsigned bytes, and a key that is the beginning of another comes before it. This
// is also how std::string compares, which matters because Find searches the block table with that
// and the entries with this.
int CompareKeys(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength) {
  const int c = std::memcmp(a, b, std::min(aLength, bLength));
  if (c != 0) return c;
  return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

// Counts equal leading bytes of two collation keys, not letters of the words; Find uses it to
// choose between two neighbours.
size_t SharedPrefix(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Ties a magic to the function that builds its reader. The function takes over the open file.
struct DictionaryFormat {
  char magic[4];
  std::unique_ptr<DictionaryFile> (*create)(std::unique_ptr<File> file);
};

const DictionaryFormat kFormats[] = {
    {{'D', 'I', 'C', 'q'},
     [](std::unique_ptr<File> file) { return std::make_unique<DictionaryFile>(std::move(file)); }},
};

// Lowers A to Z and leaves every other character as it is: 'A' is 65 and becomes 97, 'a'.
inline char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// A read error ends in an object whose IsValid is false, not in an exception, so the caller has
// one thing to test.
DictionaryFile::DictionaryFile(std::unique_ptr<File> file) : file_(std::move(file)) {
  try {
    valid_ = ReadHeader();
  } catch (const FileException&) {
    valid_ = false;
  }
  // ReadHeader can fail with the table half filled, so what it built is dropped. entryCount_ may
  // keep its value, which is why the methods below test valid_ first.
  if (!valid_) {
    if (file_) file_->Close();
    blocks_.clear();
    buffer_.reset();
  }
}

DictionaryFile::~DictionaryFile() = default;

// Reads header, block records, block keys and the optional version in file order, checking each
// number before it is used for a size or an offset. True means that the blocks' entries add up to
// the entry count and that the buffers exist.
bool DictionaryFile::ReadHeader() {
  if (!file_ || !file_->IsOpen()) return false;
  const uint64_t length = file_->Length();
  uint8_t header[16];
  file_->Seek(4);
  if (file_->Read(header, sizeof header) != sizeof header) return false;
  const uint32_t locale = Number(header);
  entryCount_ = Number(header + 4);
  const uint32_t codePageNumber = Number(header + 8);
  const uint32_t tableOffset = Number(header + 12);
  if (locale == 0 || entryCount_ == 0 || codePageNumber == 0 || tableOffset == 0) return false;
  // Entry indexes are handed out as int32_t.
  if (entryCount_ > static_cast<uint32_t>(INT32_MAX)) return false;
  // The upper bound also keeps length - tableOffset from wrapping further down.
  if (tableOffset < kHeaderSize || tableOffset >= length) return false;
  // An id the collation does not know sorts by the user's locale, and is then taken for it.
  locale_ = locale;
  if (!IsKnownLocale(locale)) {
    const uint32_t user = UserLocale();
    if (user != 0) locale_ = user;
  }
  codePage_ = FindCodePage(codePageNumber);
  if (codePage_ < 0) codePage_ = DefaultCodePage();

  file_->Seek(tableOffset);
  uint8_t countBytes[4];
  if (file_->Read(countBytes, 4) != 4) return false;
  const uint32_t blockCount = Number(countBytes);
  // Each block holds at least one entry, so there cannot be more blocks than entries.
  if (blockCount == 0 || blockCount > entryCount_) return false;
  // The table must fit in the file before anything is allocated for it.
  const uint64_t tableBytes = static_cast<uint64_t>(blockCount) * kBlockRecordSize;
  if (tableBytes > length - tableOffset - 4) return false;
  std::vector<uint8_t> records(static_cast<size_t>(tableBytes));
  if (file_->Read(records.data(), static_cast<uint32_t>(tableBytes)) != tableBytes) return false;

  blocks_.resize(blockCount);
  uint64_t entries = 0;
  uint64_t stored = 0;
  uint64_t lines = 0;
  uint64_t keyBytes = 0;
  uint32_t largest = 0;
  uint32_t largestStored = 0;
  // The table stores sizes and counts but no positions; those come from running sums. Blocks of
  // 100 and 80 entries get firstEntry 0 and 100, and the second one's bytes begin where the first
  // one's stored bytes end.
  for (uint32_t k = 0; k < blockCount; ++k) {
    const uint8_t* r = &records[static_cast<size_t>(k) * kBlockRecordSize];
    DictionaryBlock& b = blocks_[k];
    b.size = Number(r);
    b.storedSize = Number(r + 4);
    const uint32_t keyLength = Number(r + 8);
    b.entryCount = Number(r + 12);
    const uint32_t lineExcess = Number(r + 16);
    if (b.size == 0 || b.storedSize == 0 || keyLength == 0 || b.entryCount == 0 || lineExcess == 0) return false;
    // What no block could hold: more entries than pairs of zeros, more lines than its bytes
    // make, a stream that could not inflate to its size or is longer than zlib ever makes it.
    if (b.entryCount > b.size / 2 || lineExcess > static_cast<uint64_t>(b.size) + b.entryCount) return false;
    // The product is 64-bit and cannot overflow: 100 stored bytes may stand for at most 103200.
    // Equal sizes skip the test because such a block is not compressed.
    if (b.storedSize != b.size && (b.size > b.storedSize * kLargestInflation || b.storedSize > compressBound(b.size)))
      return false;
    b.firstEntry = static_cast<uint32_t>(entries);
    b.fileOffset = kHeaderSize + stored;
    // The table keeps the lines less one per entry. An article of three lines takes four with its
    // blank one, so its excess is 3 and adding the entry gives 4 again.
    b.lineCount = lineExcess + b.entryCount;
    b.firstLine = static_cast<uint32_t>(lines);
    entries += b.entryCount;
    stored += b.storedSize;
    lines += static_cast<uint64_t>(lineExcess) + b.entryCount;
    keyBytes += keyLength;
    // Tested for each block, so that the next one's firstEntry and firstLine fit their 32 bits.
    // The 64-bit line sum also catches a lineCount that wrapped above.
    if (entries > entryCount_ || kHeaderSize + stored > tableOffset || lines > static_cast<uint64_t>(INT32_MAX))
      return false;
    // Comes before the resize, so a wrong key length cannot ask for more memory than the file has
    // bytes left.
    if (keyBytes > length - tableOffset - 4 - tableBytes) return false;
    b.key.resize(keyLength);
    largest = std::max(largest, b.size);
    largestStored = std::max(largestStored, b.storedSize);
  }
  if (entries != entryCount_) return false;
  // The keys follow the records directly, in block order, so reading goes on from the current
  // position without a seek.
  for (DictionaryBlock& b : blocks_) {
    const uint32_t n = static_cast<uint32_t>(b.key.size());
    if (file_->Read(&b.key[0], n) != n) return false;
  }
  // A file that ends here or goes on with other bytes is still valid; keepsCollationVersion_ then
  // stays false.
  uint8_t version[8];
  if (length - (tableOffset + 4 + tableBytes + keyBytes) >= sizeof version &&
      file_->Read(version, sizeof version) == sizeof version &&
      std::memcmp(version, kCollationMark, sizeof kCollationMark) == 0) {
    keepsCollationVersion_ = true;
    collationVersion_ = Number(version + 4);
  }
  lineTotal_ = static_cast<uint32_t>(lines);
  // One buffer of the largest block's size serves every load, and the reserve spares LoadBlock a
  // reallocation of packed_.
  try {
    buffer_.reset(new uint8_t[largest]);
    packed_.reserve(largestStored);
  } catch (const std::bad_alloc&) {
    return false;  // a block larger than this machine can hold is as good as damaged
  }
  return true;
}

// The version is asked for locale_, which is the user's locale when the file's own is unknown.
bool DictionaryFile::MadeWithThisCollation() const {
  return !keepsCollationVersion_ || collationVersion_ == CollationVersion(locale_);
}

int32_t DictionaryFile::EntryCount() { return valid_ ? static_cast<int32_t>(entryCount_) : 0; }
bool DictionaryFile::IsValid() { return valid_; }
int32_t DictionaryFile::LineCount() { return valid_ ? static_cast<int32_t>(lineTotal_) : 0; }

// Makes block k the current one: reads it, inflates it if needed and indexes its entries. Asking
// again for the loaded block costs nothing; after a failure no block is loaded.
bool DictionaryFile::LoadBlock(int32_t k) {
  if (k == loaded_) return true;
  // Forgotten before anything is overwritten, so a failure halfway cannot leave mixed tables that
  // pass for the old block.
  loaded_ = -1;
  if (!valid_ || k < 0 || k >= static_cast<int32_t>(blocks_.size())) return false;
  const DictionaryBlock& b = blocks_[static_cast<size_t>(k)];
  try {
    file_->Seek(static_cast<int64_t>(b.fileOffset));
    if (b.storedSize == b.size) {
      if (file_->Read(buffer_.get(), b.size) != b.size) return false;
    } else {
      packed_.resize(b.storedSize);
      if (file_->Read(packed_.data(), b.storedSize) != b.storedSize) return false;
      uLongf inflated = b.size;
      uLong consumed = b.storedSize;
      // A stream that ends early may still give Z_OK, so the inflated length is compared too.
      if (uncompress2(buffer_.get(), &inflated, packed_.data(), &consumed) != Z_OK || inflated != b.size) return false;
    }
  } catch (const FileException&) {
    return false;
  }
  keyStarts_.clear();
  articleStarts_.clear();
  lineStarts_.clear();
  const uint8_t* bytes = buffer_.get();
  uint32_t at = 0;
  uint64_t line = 0;
  // Each turn takes one key and one article, both ended by a zero. For "k", zero, "hi", zero the
  // key starts at 0, the article at 2 and the next key at 5.
  while (at < b.size) {
    // One more entry than the table promised makes the block unsound.
    if (keyStarts_.size() == b.entryCount) return false;
    const auto* keyEnd = static_cast<const uint8_t*>(std::memchr(bytes + at, 0, b.size - at));
    if (!keyEnd) return false;
    keyStarts_.push_back(at);
    at = static_cast<uint32_t>(keyEnd - bytes) + 1;
    const auto* articleEnd = static_cast<const uint8_t*>(std::memchr(bytes + at, 0, b.size - at));
    if (!articleEnd) return false;
    articleStarts_.push_back(at);
    lineStarts_.push_back(static_cast<uint32_t>(line));
    // One for the headword line and one for the blank line after the article; each LF below adds
    // another.
    line += 2;
    for (const uint8_t* p = bytes + at; (p = static_cast<const uint8_t*>(std::memchr(p, '\n', articleEnd - p))); ++p) {
      ++line;
    }
    at = static_cast<uint32_t>(articleEnd - bytes) + 1;
  }
  // The positions of all later blocks were summed from these counts, so a block that disagrees
  // with the table is refused.
  if (keyStarts_.size() != b.entryCount || line != b.lineCount) return false;
  // An end mark after the last entry, so that keyStarts_[i + 1] - 1 is the end of article i for
  // the last entry too.
  keyStarts_.push_back(b.size);
  lineStarts_.push_back(b.lineCount);
  loaded_ = k;
  return true;
}

// Tries the loaded block first, then searches the table. With blocks starting at entries 0, 100
// and 180, entry 100 stops the search at the third block, and one back is the second. The index
// must be below entryCount_; as the first block starts at 0, the result is then not negative.
int32_t DictionaryFile::BlockOfEntry(uint32_t index) const {
  if (loaded_ >= 0) {
    const DictionaryBlock& b = blocks_[static_cast<size_t>(loaded_)];
    if (index >= b.firstEntry && index - b.firstEntry < b.entryCount) return loaded_;
  }
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                [](uint32_t i, const DictionaryBlock& b) { return i < b.firstEntry; });
  return static_cast<int32_t>(after - blocks_.begin()) - 1;
}

// Here i counts from the start of the loaded block, not of the dictionary. The pointer goes into
// buffer_, and the length leaves out the zero before the article.
const uint8_t* DictionaryFile::EntryKey(uint32_t i, uint32_t* length) const {
  *length = articleStarts_[i] - 1 - keyStarts_[i];
  return buffer_.get() + keyStarts_[i];
}

// Copies the key because reading a neighbour in another block overwrites the buffer.
bool DictionaryFile::CopyEntryKey(uint32_t index, std::string* key) {
  const int32_t k = BlockOfEntry(index);
  if (!LoadBlock(k)) return false;
  uint32_t length = 0;
  const uint8_t* bytes = EntryKey(index - blocks_[static_cast<size_t>(k)].firstEntry, &length);
  key->assign(reinterpret_cast<const char*>(bytes), length);
  return true;
}

// Finds the block by its first key, then the entry by a binary search inside it. index and kind
// are set only when the result is true.
bool DictionaryFile::Find(const std::u16string& word, int32_t* index, int32_t* kind, bool approximate) {
  if (!valid_) return false;
  const std::string key = SortKey(locale_, word);
  // Steps past the blocks whose key is not above the word's, so the one before the result is the
  // block that could hold it. A word equal to a block's first key stays in that block.
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), key,
                                [](const std::string& k, const DictionaryBlock& b) { return k < b.key; });
  // The word sorts before the first block's key, so no block needs loading.
  if (after == blocks_.begin()) {
    if (!approximate) return false;
    *index = 0;
    *kind = kBeforeFirst;
    return true;
  }
  const int32_t k = static_cast<int32_t>(after - blocks_.begin()) - 1;
  if (!LoadBlock(k)) return false;
  const DictionaryBlock& b = blocks_[static_cast<size_t>(k)];
  // The first entry whose key is not below the word's.
  uint32_t low = 0;
  uint32_t high = b.entryCount;
  // Entries before low are below the word, those from high on are not. For keys b, d, f and the
  // word d, middle is 1, then 0, and low ends at 1. When all entries are below, low ends at
  // entryCount.
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    uint32_t length = 0;
    const uint8_t* entryKey = EntryKey(middle, &length);
    if (CompareKeys(entryKey, length, Bytes(key), key.size()) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < b.entryCount) {
    uint32_t length = 0;
    const uint8_t* entryKey = EntryKey(low, &length);
    if (CompareKeys(entryKey, length, Bytes(key), key.size()) == 0) {
      *index = static_cast<int32_t>(b.firstEntry + low);
      *kind = kExact;
      return true;
    }
  }
  if (!approximate) return false;
  // The last entry below the word, or the one after it when that shares more of the key.
  int64_t nearest = static_cast<int64_t>(b.firstEntry) + low - 1;
  // Reached when the very first entry is above the word although the block's key in the table is
  // not.
  if (nearest < 0) nearest = 0;
  // The entry after may lie in the next block, hence the copies. On a tie, or when a key cannot be
  // read, the lower entry stays.
  if (nearest + 1 < static_cast<int64_t>(entryCount_)) {
    std::string below;
    std::string above;
    if (CopyEntryKey(static_cast<uint32_t>(nearest), &below) &&
        CopyEntryKey(static_cast<uint32_t>(nearest + 1), &above) &&
        SharedPrefix(key, above) > SharedPrefix(key, below)) {
      ++nearest;
    }
  }
  *index = static_cast<int32_t>(nearest);
  *kind = kNearest;
  return true;
}

// The word itself goes first, so an entry for "books" wins over "book". A stem that is found is
// reported as kExact. When nothing matches, the nearest entry is sought for the whole word, not
// for a stem.
bool DictionaryFile::Lookup(const std::u16string& word, int32_t* index, int32_t* kind) {
  // Longer words skip the stems and go straight to the nearest search.
  if (IsEnglishLocale(locale_) && word.size() < 64) {
    if (Find(word, index, kind, false)) return true;
    for (const std::u16string& stem : EnglishStems(word)) {
      if (Find(stem, index, kind, false)) return true;
    }
  }
  return Find(word, index, kind, true);
}

std::u16string DictionaryFile::GetArticle(int32_t index) {
  if (!valid_ || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return std::u16string();
  const int32_t k = BlockOfEntry(static_cast<uint32_t>(index));
  if (!LoadBlock(k)) return std::u16string();
  const uint32_t i = static_cast<uint32_t>(index) - blocks_[static_cast<size_t>(k)].firstEntry;
  const uint32_t start = articleStarts_[i];
  // The end mark that LoadBlock adds makes this hold for the block's last entry as well.
  const uint32_t end = keyStarts_[i + 1] - 1;  // the article's zero
  SharedArray<char16_t> text = DecodeToText(codePage_, buffer_.get() + start, end - start);
  return std::u16string(text.Data() ? text.Data() : u"", text.Count());
}

// Adds the entry's line within its block to the block's first line. Entry 0 also gives 0, so the
// result alone does not tell a failure.
int32_t DictionaryFile::LineOfEntry(int32_t index) {
  if (!valid_ || index < 0 || static_cast<uint32_t>(index) >= entryCount_) return 0;
  const int32_t k = BlockOfEntry(static_cast<uint32_t>(index));
  if (!LoadBlock(k)) return 0;
  const DictionaryBlock& b = blocks_[static_cast<size_t>(k)];
  return static_cast<int32_t>(b.firstLine + lineStarts_[static_cast<uint32_t>(index) - b.firstEntry]);
}

int32_t DictionaryFile::EntryOfLine(int32_t line) {
  if (!valid_ || line < 0 || static_cast<uint32_t>(line) >= lineTotal_) return 0;
  const uint32_t wanted = static_cast<uint32_t>(line);
  int32_t k = loaded_;
  // Paging asks for neighbouring lines, so the loaded block is tried before the table. The order
  // of the tests keeps the subtraction from wrapping.
  if (k < 0 || wanted < blocks_[static_cast<size_t>(k)].firstLine ||
      wanted - blocks_[static_cast<size_t>(k)].firstLine >= blocks_[static_cast<size_t>(k)].lineCount) {
    auto after = std::upper_bound(blocks_.begin(), blocks_.end(), wanted,
                                  [](uint32_t l, const DictionaryBlock& b) { return l < b.firstLine; });
    k = static_cast<int32_t>(after - blocks_.begin()) - 1;
  }
  if (!LoadBlock(k)) return 0;
  const DictionaryBlock& b = blocks_[static_cast<size_t>(k)];
  auto first = lineStarts_.begin();
  auto after = std::upper_bound(first, first + b.entryCount, wanted - b.firstLine);
  return static_cast<int32_t>(b.firstEntry + static_cast<uint32_t>(after - first) - 1);
}

// Checks in the order open, magic, header, collation, and the first failure decides the message.
// errorText may be null.
std::unique_ptr<DictionaryFile> OpenDictionary(const std::u16string& path, std::u16string* errorText) {
  auto file = std::make_unique<File>();
  FileErrorCause cause = FileErrorCause::None;
  if (!file->Open(path, &cause)) {
    if (errorText) *errorText = FileErrorText(path, cause);
    return nullptr;
  }
  uint8_t magic[4];
  uint32_t n = 0;
  try {
    n = file->Read(magic, sizeof magic);
  } catch (const FileException& e) {
    if (errorText) *errorText = FileErrorText(path, e.Cause());
    return nullptr;
  }
  std::unique_ptr<DictionaryFile> dictionary;
  for (const DictionaryFormat& format : kFormats) {
    // A file shorter than four bytes matches no format.
    if (n == sizeof magic && std::memcmp(magic, format.magic, sizeof magic) == 0) {
      dictionary = format.create(std::move(file));
      // The file has been moved into the reader, so no other format may be tried.
      break;
    }
  }
  // An unknown magic and an unsound header give the same message.
  if (!dictionary || !dictionary->IsValid()) {
    if (errorText) *errorText = path + u": Invalid dictionary file";
    return nullptr;
  }
  if (!dictionary->MadeWithThisCollation()) {
    if (errorText) *errorText = path + u": made with another collation; make it again";
    return nullptr;
  }
  return dictionary;
}

// Every rule that fits adds a candidate, whether or not it is a word; Lookup finds out by
// searching. "tried" gives "tri", "trie" and "try", in that order.
std::vector<std::u16string> EnglishStems(const std::u16string& word) {
  // In the order they are tried. A doubled ending is the ending after two equal letters, of
  // which the stem keeps one: "stopped" -> "stop".
  struct Rule {
    const char16_t* ending;
    const char16_t* replacement;
    bool doubled;
  };
  static const Rule kRules[] = {
      {u"s", u"", false},    {u"es", u"", false},     {u"ies", u"y", false}, {u"ed", u"", false},
      {u"ed", u"e", false},  {u"ied", u"y", false},   {u"ed", u"", true},    {u"ing", u"", false},
      {u"ing", u"e", false}, {u"ying", u"ie", false}, {u"ing", u"", true},   {u"er", u"", false},
      {u"er", u"e", false},  {u"ier", u"y", false},   {u"er", u"", true},    {u"est", u"", false},
      {u"est", u"e", false}, {u"iest", u"y", false},  {u"est", u"", true},
  };
  std::vector<std::u16string> stems;
  const size_t n = word.size();
  for (const Rule& rule : kRules) {
    const size_t length = std::char_traits<char16_t>::length(rule.ending);
    // Something must be left of the word, though the doubled letters may be all of it.
    if (n < length + (rule.doubled ? 2 : 1)) continue;
    bool matches = true;
    // Only the word's letters are folded, so the endings in the table must be lower case.
    for (size_t i = 0; i < length && matches; ++i) matches = Folded(word[n - length + i]) == rule.ending[i];
    if (!matches) continue;
    if (rule.doubled) {
      if (Folded(word[n - length - 1]) != Folded(word[n - length - 2])) continue;
      // Cuts the ending and one of the two equal letters: "stopped" has 7 letters, and 7 - 2 - 1 =
      // 4 leaves "stop".
      stems.push_back(word.substr(0, n - length - 1));
    } else {
      // The letters kept are not folded: "Books" gives "Book".
      stems.push_back(word.substr(0, n - length) + rule.replacement);
    }
  }
  return stems;
}

}  // namespace korvo
