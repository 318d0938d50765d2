#pragma once
// File access the readers of dictionary sources share: lines of a text file with their offsets,
// whole small files, and the article data of dictd and StarDict dictionaries.
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace korvo {

class CompileProgress;

// What a gzip file unpacked whole into memory may unpack to.
constexpr uint64_t kLargestUnpacked = 1u << 30;

bool FileExists(const std::string& path);
bool EndsWith(const std::string& text, const std::string& end);
// "PATH: File not found" and the like, for a file that does not open.
std::string OpenErrorText(const std::string& path, FileErrorCause cause);
// UTF-8 text as it is; anything else read as ISO 8859-1, as old dictionaries were written.
std::string Utf8OrLatin1(const std::string& text);
bool IsUtf8(const std::string& text);

// A text file line by line, each with the offset of its first byte; a line longer than
// `longest` bytes stops the reading with an error.
class LineReader {
 public:
  LineReader(File& file, const std::string& name, size_t longest);
  // The next line without its LF (nor a CR before it); false at the end or on an error.
  bool Next(std::string* line, uint64_t* offset);
  uint64_t LineNumber() const { return lineNumber_; }
  uint64_t Position() const { return position_; }
  const std::string& Error() const { return error_; }

 private:
  File& file_;
  std::string name_;
  size_t longest_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  uint64_t bufferOffset_ = 0;  // of buffer_[0] in the file
  uint64_t position_ = 0;      // of the next line
  uint64_t lineNumber_ = 0;
  bool atEnd_ = false;
  std::string error_;
};

// The whole file, or with `gzipped` its unpacked content; false with the reason, and with
// `tooLarge` set when that is a size past `largest`. `out` never takes more than `largest`
// bytes of memory, so a small file that unpacks to gigabytes costs no more than the limit.
bool ReadWholeFile(const std::string& path, bool gzipped, uint64_t largest, std::string* out, std::string* error,
                   bool* tooLarge = nullptr);

// NAME.dict as it is, or NAME.dict.dz packed by dictzip: its table of chunks, each packed on
// its own, lets an article be unpacked without what lies before it. A gzip file without the
// table is unpacked whole into memory.
class DictData {
 public:
  DictData() = default;
  ~DictData();
  DictData(const DictData&) = delete;
  DictData& operator=(const DictData&) = delete;

  // A gzip file without the table is refused when it unpacks to more than `largestUnpacked`.
  bool Open(const std::string& path, std::string* error, uint64_t largestUnpacked = kLargestUnpacked);
  const std::string& Path() const { return path_; }
  uint64_t Size() const { return size_; }
  // The bytes offset .. offset + length - 1, which must lie within Size().
  bool Read(uint64_t offset, uint32_t length, std::string* out, std::string* error);

 private:
  bool OpenDictzip(std::string* error);
  bool LoadChunk(size_t k, std::string* error);

  std::string path_;
  File file_;
  uint64_t size_ = 0;
  bool packed_ = false;
  std::string whole_;  // a gzip file without a chunk table, unpacked
  uint32_t chunkLength_ = 0;
  std::vector<uint64_t> chunkStarts_;  // file offsets, and the end of the last chunk after them
  size_t loadedChunk_ = SIZE_MAX;
  std::vector<uint8_t> chunk_;
  std::vector<uint8_t> packedChunk_;
  z_stream stream_{};
  bool streamReady_ = false;
};

}  // namespace korvo
