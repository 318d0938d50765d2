/*
 * Reads the files a dictionary is compiled from: line by line, whole with a size limit, or as byte
 * ranges of an article file. Failures are reported as text that names the file, so file exceptions
 * do not leave the reading functions. DictData::Open settles on one of three ways, and Read
 * follows it: a plain file is read in place, a gzip file with a chunk table is unpacked chunk by
 * chunk, and other gzip data is held unpacked in memory. Open must have succeeded before Read is
 * called.
 */
#include "dictionary/source_files.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/utf.h"
#include "sources/file_names.h"
#include "text/utf8_decoder.h"

namespace korvo {

namespace {

constexpr size_t kReadSize = 1 << 20;
constexpr size_t kGzipHeaderRead = 1 << 17;  // room for the largest chunk table and a name

std::string IoError(const std::string& path) { return path + ": I/O Error"; }

// Appends the bytes, which must fit in `largest`, to text that grows by doubling from a block's
// size, but never past `largest`. A string left to grow by itself doubles past the limit: an
// unpacking refused at 1 GiB had taken 2 GiB by then.
void AppendWithin(std::string* text, const uint8_t* bytes, size_t n, uint64_t largest) {
  const size_t needed = text->size() + n;
  // Needing 2.5 MiB under a limit of 3 MiB, doubling arrives at 4 MiB and the limit brings the
  // reservation down to 3.
  if (needed > text->capacity()) {
    size_t capacity = kReadSize;
    while (capacity < needed) capacity *= 2;
    std::string larger;
    larger.reserve(static_cast<size_t>(std::min<uint64_t>(capacity, largest)));
    larger.append(*text);
    text->swap(larger);
  }
  text->append(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

// Tries to open the file, so one that is there but cannot be opened counts as missing.
bool FileExists(const std::string& path) {
  File file;
  return file.Open(FromUtf8(path));
}

// Compares case as well. The size test comes first because the subtraction would wrap for a text
// shorter than the ending.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string OpenErrorText(const std::string& path, FileErrorCause cause) {
  return ToUtf8(FileErrorText(FromUtf8(path), cause));
}

// Plain ASCII, the empty text included, is accepted without the decoder. The decoder takes a
// 32-bit length, so a longer text with other bytes in it counts as not UTF-8.
bool IsUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) return true;
  return text.size() <= UINT32_MAX && IsMultiByteUtf8(bytes, static_cast<uint32_t>(text.size()));
}

// Latin-1 bytes equal the first 256 code points, so each byte becomes one character: E9 turns into
// U+00E9, which is C3 A9 in UTF-8.
std::string Utf8OrLatin1(const std::string& text) {
  if (IsUtf8(text)) return text;
  std::u16string wide;
  wide.reserve(text.size());
  // Without the step through uint8_t a signed char would carry its sign along, and E9 would become
  // FFE9.
  for (char c : text) wide += static_cast<char16_t>(static_cast<uint8_t>(c));
  return ToUtf8(wide);
}

// The one byte beyond the longest line leaves room for its LF, or shows that the line is too long.
LineReader::LineReader(File& file, const std::string& name, size_t longest)
    : file_(file), name_(name), longest_(longest), buffer_(std::min(kReadSize, longest + 1)) {}

// The unread bytes lie between begin_ and end_ in the buffer, whose first byte is at bufferOffset_
// in the file. Takes a line from them or reads more until there is one. False with an empty error_
// is the end of the file; offset receives the place where the line begins.
bool LineReader::Next(std::string* line, uint64_t* offset) {
  // An error stays, and later calls fail with it.
  if (!error_.empty()) return false;
  for (;;) {
    const char* from = buffer_.data() + begin_;
    const auto* lineEnd = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
    // Text after the last LF is a line too: "a", LF, "b" gives two lines, while "a", LF gives one.
    if (lineEnd || (atEnd_ && begin_ < end_)) {
      const size_t length = lineEnd ? static_cast<size_t>(lineEnd - from) : end_ - begin_;
      if (length > longest_) break;
      line->assign(from, length);
      // The CR is dropped from the line but stays in length, so the positions still count the
      // file's bytes.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      *offset = bufferOffset_ + begin_;
      begin_ += length + (lineEnd ? 1 : 0);
      position_ = bufferOffset_ + begin_;
      ++lineNumber_;
      return true;
    }
    if (atEnd_) return false;
    // More than the longest line is waiting without an LF, so reading on could not help.
    if (end_ - begin_ > longest_) break;
    // The unread rest moves to the front to make room behind it. bufferOffset_ has to advance by
    // the same amount, or the offsets handed out would be wrong.
    std::memmove(buffer_.data(), from, end_ - begin_);
    bufferOffset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
    // Grows only when the rest fills the whole buffer. Since the rest is at most longest_ bytes,
    // at least one byte is free after this; a read of zero bytes would be taken for the end of the
    // file.
    if (end_ == buffer_.size()) buffer_.resize(std::min(buffer_.size() * 2, longest_ + 1));
    try {
      const uint32_t n = file_.Read(buffer_.data() + end_, static_cast<uint32_t>(buffer_.size() - end_));
      if (n == 0) atEnd_ = true;
      end_ += n;
    } catch (const FileException&) {
      error_ = IoError(name_);
      return false;
    }
  }
  // lineNumber_ counts the lines handed out, so the bad one is the next.
  error_ =
      name_ + ":" + std::to_string(lineNumber_ + 1) + ": a line longer than " + std::to_string(longest_) + " bytes";
  return false;
}

// The limit applies to the bytes as they end up in out. tooLarge may be null; it tells a file over
// the limit from one that is unreadable or damaged. After a failure out may hold part of the data.
bool ReadWholeFile(const std::string& path, bool gzipped, uint64_t largest, std::string* out, std::string* error,
                   bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  File file;
  FileErrorCause cause = FileErrorCause::None;
  if (!file.Open(FromUtf8(path), &cause)) {
    *error = OpenErrorText(path, cause);
    return false;
  }
  out->clear();
  try {
    if (!gzipped) {
      if (file.Length() > largest) {
        *error = path + ": larger than " + std::to_string(largest >> 20) + " MiB";
        if (tooLarge) *tooLarge = true;
        return false;
      }
      out->resize(static_cast<size_t>(file.Length()));
      if (file.Read(&(*out)[0], static_cast<uint32_t>(out->size())) != out->size()) {
        *error = IoError(path);
        return false;
      }
      return true;
    }
    z_stream z{};
    // 15 is the largest window, and adding 32 lets zlib recognise a gzip or zlib header by itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK) throw std::bad_alloc();
    std::vector<uint8_t> input(kReadSize);
    std::vector<uint8_t> output(kReadSize);
    int result = Z_OK;
    bool ended = false;
    // New input is read when the old is used up, and each turn unpacks at most one output block.
    // The loop ends at the end of the file or at an error.
    for (;;) {
      if (z.avail_in == 0) {
        const uint32_t n = file.Read(input.data(), static_cast<uint32_t>(input.size()));
        if (n == 0) break;
        z.next_in = input.data();
        z.avail_in = n;
      }
      // Reset waits until there is more input, so after the last member ended stays true and the
      // file counts as complete.
      if (ended) {
        // Another gzip member follows the one that ended.
        inflateReset(&z);
        ended = false;
      }
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      result = inflate(&z, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) break;
      const size_t produced = output.size() - z.avail_out;
      // Tested before the bytes are appended, so out does not grow past the limit.
      if (out->size() + produced > largest) {
        inflateEnd(&z);
        *error = path + ": unpacks to more than " + std::to_string(largest >> 20) + " MiB";
        if (tooLarge) *tooLarge = true;
        return false;
      }
      AppendWithin(out, output.data(), produced, largest);
      ended = result == Z_STREAM_END;
    }
    inflateEnd(&z);
    // Z_OK or Z_BUF_ERROR here means that the input ran out inside a member; other results mean
    // that the data itself is wrong.
    if (!ended) {
      *error = path + (result == Z_OK || result == Z_BUF_ERROR ? ": the compressed data is cut short"
                                                               : ": not gzip data, or damaged");
      return false;
    }
    return true;
  } catch (const FileException&) {
    *error = IoError(path);
    return false;
  }
}

// The stream exists only after OpenDictzip has succeeded, and inflateEnd must not be given one
// that was not set up.
DictData::~DictData() {
  if (streamReady_) inflateEnd(&stream_);
}

bool DictData::Open(const std::string& path, std::string* error, uint64_t largestUnpacked) {
  path_ = path;
  FileErrorCause cause = FileErrorCause::None;
  if (!file_.Open(FromUtf8(path), &cause)) {
    *error = OpenErrorText(path, cause);
    return false;
  }
  // The name alone decides: without ".dz" the bytes are taken as they are.
  if (!EndsWith(path, ".dz")) {
    size_ = file_.Length();
    return true;
  }
  packed_ = true;
  try {
    if (OpenDictzip(error)) return true;
  } catch (const FileException&) {
    *error = IoError(path);
    return false;
  }
  // A message means failure, an empty one means gzip without a usable chunk table. The caller must
  // therefore pass error in empty.
  if (!error->empty()) return false;
  // Plain gzip cannot be read from the middle, so it is unpacked whole, as far as memory allows.
  bool tooLarge = false;
  if (!ReadWholeFile(path, true, largestUnpacked, &whole_, error, &tooLarge)) {
    if (tooLarge) *error += "; unpack it first (gunzip) and name the unpacked file";
    // Swapping with an empty string gives the memory back, which clear would not have to do.
    std::string().swap(whole_);
    return false;
  }
  size_ = whole_.size();
  // All reads come from whole_ from now on.
  file_.Close();
  return true;
}

// Reads the gzip header's chunk table. False with an empty error when the file is gzip without
// one; false with the reason when it is not gzip or its table cannot be right.
bool DictData::OpenDictzip(std::string* error) {
  const uint64_t length = file_.Length();
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(length, kGzipHeaderRead)));
  file_.Seek(0);
  if (file_.Read(head.data(), static_cast<uint32_t>(head.size())) != head.size()) {
    *error = IoError(path_);
    return false;
  }
  const std::string notGzip = path_ + ": not gzip data";
  // 18 bytes are the fixed gzip header of 10 and the trailer of 8. After the two bytes of the gzip
  // mark, 8 stands for deflate.
  if (head.size() < 18 || head[0] != 0x1F || head[1] != 0x8B || head[2] != 8) {
    *error = notGzip;
    return false;
  }
  const uint8_t flags = head[3];
  size_t at = 10;
  std::vector<uint32_t> sizes;
  if (flags & 0x04) {
    const size_t extraLength = head[10] | head[11] << 8;
    at = 12;
    const size_t extraEnd = at + extraLength;
    if (extraEnd > head.size()) {
      *error = notGzip;
      return false;
    }
    // The extra field is a row of subfields, each with two identifying bytes, a two-byte length
    // and its data. The one marked "RA" holds dictzip's chunk length, chunk count and packed
    // sizes.
    while (at + 4 <= extraEnd) {
      const size_t fieldLength = head[at + 2] | head[at + 3] << 8;
      const size_t data = at + 4;
      if (data + fieldLength > extraEnd) break;
      if (head[at] == 'R' && head[at + 1] == 'A' && fieldLength >= 6) {
        chunkLength_ = head[data + 2] | head[data + 3] << 8;
        const size_t count = head[data + 4] | head[data + 5] << 8;
        // Ten chunks need 6 + 20 = 26 bytes; a shorter field is not used.
        if (6 + 2 * count > fieldLength) break;
        for (size_t k = 0; k < count; ++k) sizes.push_back(head[data + 6 + 2 * k] | head[data + 7 + 2 * k] << 8);
      }
      at = data + fieldLength;
    }
    // Goes by the declared length, even when the loop stopped early.
    at = extraEnd;
  }
  for (uint8_t flag : {uint8_t{0x08}, uint8_t{0x10}}) {  // the file name, the comment
    if (!(flags & flag)) continue;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(head.data() + at, 0, head.size() - at));
    if (!zero) {
      *error = notGzip;
      return false;
    }
    at = static_cast<size_t>(zero - head.data()) + 1;
  }
  // The header's own checksum takes two bytes.
  if (flags & 0x02) at += 2;
  if (sizes.empty() || chunkLength_ == 0) return false;
  // The chunks must end before the trailer (dictzip may end the stream with an empty block
  // after them), and the unpacked size in the trailer must be what the chunks make; otherwise
  // the file is read as plain gzip.
  uint64_t offset = at;
  // Holds one start more than there are chunks, so a chunk's packed size is the next start less
  // its own. Data at 50 with sizes 300 and 200 gives 50, 350 and 550.
  chunkStarts_.clear();
  for (uint32_t size : sizes) {
    chunkStarts_.push_back(offset);
    offset += size;
  }
  chunkStarts_.push_back(offset);
  uint8_t trailer[4];
  file_.Seek(static_cast<int64_t>(length - 4));
  if (offset + 8 > length || file_.Read(trailer, 4) != 4) return false;
  const uint64_t unpacked = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<uint64_t>(trailer[3]) << 24;
  // The last chunk must be needed and may be partly filled: three chunks of 1000 fit any size from
  // 2001 to 3000.
  if (unpacked > static_cast<uint64_t>(sizes.size()) * chunkLength_ ||
      unpacked <= static_cast<uint64_t>(sizes.size() - 1) * chunkLength_) {
    return false;
  }
  size_ = unpacked;
  // A negative window size means raw deflate, as a chunk has no gzip header of its own.
  if (inflateInit2(&stream_, -15) != Z_OK) throw std::bad_alloc();
  streamReady_ = true;
  chunk_.resize(chunkLength_);
  return true;
}

// Unpacks chunk k into chunk_ and keeps it, so articles that lie close together cost one
// unpacking. k must be below the number of chunks, which Read ensures by its range check.
bool DictData::LoadChunk(size_t k, std::string* error) {
  if (k == loadedChunk_) return true;
  // chunk_ is about to be overwritten, so until this succeeds no chunk counts as loaded.
  loadedChunk_ = SIZE_MAX;
  const uint64_t start = chunkStarts_[k];
  const uint32_t packedSize = static_cast<uint32_t>(chunkStarts_[k + 1] - start);
  packedChunk_.resize(packedSize);
  file_.Seek(static_cast<int64_t>(start));
  if (file_.Read(packedChunk_.data(), packedSize) != packedSize) {
    *error = IoError(path_);
    return false;
  }
  // Each chunk of a dictzip file can be inflated without the ones before it, so the stream starts
  // afresh here.
  inflateReset(&stream_);
  stream_.next_in = packedChunk_.data();
  stream_.avail_in = packedSize;
  stream_.next_out = chunk_.data();
  stream_.avail_out = chunkLength_;
  const int result = inflate(&stream_, Z_SYNC_FLUSH);
  // All chunks but the last are full: with 2500 bytes in chunks of 1000, chunk 2 must give 500.
  // Z_OK is usual, since the deflate stream need not end with the chunk.
  const uint64_t expected = std::min<uint64_t>(chunkLength_, size_ - static_cast<uint64_t>(k) * chunkLength_);
  if ((result != Z_OK && result != Z_STREAM_END) || chunkLength_ - stream_.avail_out != expected) {
    *error = path_ + ": damaged compressed data in chunk " + std::to_string(k);
    return false;
  }
  loadedChunk_ = k;
  return true;
}

// Gives length bytes from offset, both counted in the unpacked data. A length of zero gives an
// empty text.
bool DictData::Read(uint64_t offset, uint32_t length, std::string* out, std::string* error) {
  out->clear();
  // Subtracting avoids a sum that could overflow, and the first test keeps the difference from
  // wrapping.
  if (offset > size_ || length > size_ - offset) {
    *error = path_ + ": an article lies beyond the end of the file";
    return false;
  }
  try {
    if (!packed_) {
      out->resize(length);
      file_.Seek(static_cast<int64_t>(offset));
      if (length && file_.Read(&(*out)[0], length) != length) {
        *error = path_ + ": cut short";
        return false;
      }
      return true;
    }
    // Packed but without a stream means that Open unpacked the whole file into memory.
    if (!streamReady_) {
      out->assign(whole_, static_cast<size_t>(offset), length);
      return true;
    }
    // A range may cross chunks: with chunks of 1000, 300 bytes from 900 take 100 from chunk 0 and
    // 200 from chunk 1.
    while (length > 0) {
      const size_t k = static_cast<size_t>(offset / chunkLength_);
      if (!LoadChunk(k, error)) return false;
      const uint32_t within = static_cast<uint32_t>(offset % chunkLength_);
      const uint32_t n = std::min(length, chunkLength_ - within);
      out->append(reinterpret_cast<const char*>(chunk_.data()) + within, n);
      offset += n;
      length -= n;
    }
    return true;
  } catch (const FileException&) {
    *error = IoError(path_);
    return false;
  }
}

}  // namespace korvo
