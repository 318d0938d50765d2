#pragma once
// Dictionaries of the reader's own ".dic" format. The file holds the entries in the order of
// their headwords' collation keys, split into blocks that are compressed one by one; a small
// block table at the end of the file, kept in memory, leads a look-up to the one block it
// needs, and only that block is read and inflated.
//
// File layout (32-bit little-endian numbers):
//   0  "DICq"   4  locale id   8  entry count   12  code page number   16  block table offset
//   20 the blocks, each exactly its stored size
//   table: block count B, then B x {size, stored size, key length, entries, line excess},
//          then each block's key (the collation key of its first headword)
// A block whose stored size equals its size is stored as is, otherwise it is a zlib stream.
// Inflated, it holds per entry two zero-terminated strings: the headword's key and the
// article, whose lines are separated by LF and whose first line is the headword line. An
// entry takes its article's lines and one blank line after it.
// After the keys, where readers of the format look no further, a dictionary made here keeps the
// version of the ICU collation that made its keys: "ICUv" and the version as a number. Keys of
// another version may sort otherwise, so such a dictionary is not searched; one without the
// version is searched as it is.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace korvo {

// What begins the collation version after the block keys.
inline constexpr char kCollationMark[4] = {'I', 'C', 'U', 'v'};

struct DictionaryBlock {
  std::string key;  // of the block's first headword
  uint32_t firstEntry = 0;
  uint32_t entryCount = 0;
  uint32_t size = 0;  // inflated
  uint32_t storedSize = 0;
  uint64_t fileOffset = 0;
  uint32_t lineCount = 0;
  uint32_t firstLine = 0;
};

class DictionaryFile {
 public:
  enum LookupKind : int32_t { kBeforeFirst = 0, kExact = 1, kNearest = 2 };

  // Reads the header that follows the four bytes of the magic; IsValid says whether the header
  // and the block table were sound.
  explicit DictionaryFile(std::unique_ptr<File> file);
  virtual ~DictionaryFile();
  DictionaryFile(const DictionaryFile&) = delete;
  DictionaryFile& operator=(const DictionaryFile&) = delete;

  virtual int32_t EntryCount();
  // Empty for an index out of range or a block that cannot be read.
  virtual std::u16string GetArticle(int32_t index);
  // The entry of the word: exactly, in an English dictionary after taking an inflection off,
  // or else the nearest one (kind kBeforeFirst, entry 0, for a word before the first headword).
  virtual bool Lookup(const std::u16string& word, int32_t* index, int32_t* kind);
  virtual bool IsValid();
  // The entry's first line (its headword line); 0 when its block cannot be read.
  virtual int32_t LineOfEntry(int32_t index);
  // The entry whose lines (the blank one after it included) hold the line; 0 out of range.
  virtual int32_t EntryOfLine(int32_t line);
  virtual int32_t LineCount();

  // The search beneath Lookup, without the inflections: an entry of an equal key, or with
  // `approximate` the nearest one.
  bool Find(const std::u16string& word, int32_t* index, int32_t* kind, bool approximate);

  // False when the file keeps the version of its keys' collation and this ICU's differs.
  bool MadeWithThisCollation() const;

  uint32_t Locale() const { return locale_; }
  int CodePage() const { return codePage_; }
  const std::vector<DictionaryBlock>& Blocks() const { return blocks_; }

 private:
  bool ReadHeader();
  bool LoadBlock(int32_t k);
  int32_t BlockOfEntry(uint32_t index) const;
  // The key of an entry of the loaded block, as bytes up to its zero.
  const uint8_t* EntryKey(uint32_t i, uint32_t* length) const;
  bool CopyEntryKey(uint32_t index, std::string* key);

  std::unique_ptr<File> file_;
  uint32_t locale_ = 0;
  uint32_t entryCount_ = 0;
  int codePage_ = -1;
  std::vector<DictionaryBlock> blocks_;
  uint32_t lineTotal_ = 0;
  bool valid_ = false;
  bool keepsCollationVersion_ = false;
  uint32_t collationVersion_ = 0;

  // The loaded block: its bytes, and per entry where its key and article start and its first
  // line within the block, with the block's size and line count after the last entry.
  int32_t loaded_ = -1;
  std::unique_ptr<uint8_t[]> buffer_;
  std::vector<uint8_t> packed_;
  std::vector<uint32_t> keyStarts_;
  std::vector<uint32_t> articleStarts_;
  std::vector<uint32_t> lineStarts_;
};

// Opens a dictionary by its magic. Null, with the message in errorText, when the file does not
// open ("PATH: File not found", "PATH: I/O Error"), is not a sound dictionary
// ("PATH: Invalid dictionary file") or was made with another collation ("PATH: made with
// another collation; make it again").
std::unique_ptr<DictionaryFile> OpenDictionary(const std::u16string& path, std::u16string* errorText);

// The candidates an English word may be an inflection of, in the order they are tried:
// "books" -> "book", "tried" -> "try", "stopped" -> "stop", "making" -> "make" ...
std::vector<std::u16string> EnglishStems(const std::u16string& word);

}  // namespace korvo
