#include "fiction_book/run_table.h"

#include <limits>
#include <new>

namespace korvo {

namespace {

// The header byte of a run: its kind in bits 0-1, its own flags, whether the attribute word
// follows; bits 6-7 say more of each kind.
enum : uint8_t {
  kFile = 0,
  kInline = 1,
  kPooled = 2,
  kPicture = 3,
  kKindMask = 3,
  kCdata = 0x04,
  kSpaceBefore = 0x08,
  kSpaceAfter = 0x10,
  kAttrs = 0x20,      // the attribute word follows, two bytes
  kBefore = 0x40,     // file run: it begins before the end of the file run before
  kNarrow = 0x40,     // pooled run: its characters are below U+0100, a byte each
  kSource = 0x40,     // picture run: its picture is not the one after the last
  kLength = 0x80,     // picture run: its length is not 1
  kInlineShift = 6,   // inline run: its length in bits 6-7, 3 when it follows
};

uint8_t Flags(uint32_t attrWord) {
  return static_cast<uint8_t>(((attrWord & run::kCdata) ? kCdata : 0) |
                              ((attrWord & run::kSpaceBefore) ? kSpaceBefore : 0) |
                              ((attrWord & run::kSpaceAfter) ? kSpaceAfter : 0));
}

uint32_t FlagsOf(uint8_t header) {
  return ((header & kCdata) ? run::kCdata : 0) | ((header & kSpaceBefore) ? run::kSpaceBefore : 0) |
         ((header & kSpaceAfter) ? run::kSpaceAfter : 0);
}

constexpr uint32_t kMostHead = 1 + 2 + 2 * kMaxVarint;  // header, attribute word, two numbers

}  // namespace

void RunTable::Init(PrivateHeap* heap) {
  bytes_.Init(heap);
  checkpoints_.Init(heap);
  state_ = State{};
  count_ = 0;
  lastHeader_ = nullptr;
  for (Block& block : blocks_) {
    block.first = kNone;
    block.read = 0;
  }
}

uint8_t* RunTable::Begin(uint32_t most) {
  uint8_t* p = bytes_.Reserve(most);
  if (count_ % kCheckpointEvery == 0) checkpoints_.Append(Checkpoint{bytes_.Reserved(), state_});
  return p;
}

uint8_t* RunTable::PutAttrs(uint8_t* header, uint8_t* p, uint32_t attrWord) {
  const uint16_t attrs = static_cast<uint16_t>(attrWord & run::kAttrMask);
  if (attrs == state_.attrs) return p;
  *header |= kAttrs;
  *p++ = static_cast<uint8_t>(attrs);
  *p++ = static_cast<uint8_t>(attrs >> 8);
  state_.attrs = attrs;
  return p;
}

void RunTable::Finish(uint8_t* header, uint8_t* end) {
  bytes_.Commit(end);
  lastHeader_ = header;
  ++count_;
}

void RunTable::Append(uint32_t source, uint32_t length, uint32_t attrWord) {
  uint8_t* const header = Begin(kMostHead);
  uint8_t* p = header + 1;
  if (attrWord & run::kPicture) {
    *header = static_cast<uint8_t>(kPicture | Flags(attrWord));
    p = PutAttrs(header, p, attrWord);
    if (source != state_.nextPicture) {
      *header |= kSource;
      p = PutVarint(p, source);
    }
    if (length != 1) {
      *header |= kLength;
      p = PutVarint(p, length);
    }
    state_.nextPicture = source + 1;
  } else {
    *header = static_cast<uint8_t>(kFile | Flags(attrWord));
    p = PutAttrs(header, p, attrWord);
    // Runs follow one another through the file: the distance from the run before is short.
    const bool before = source < state_.fileEnd;
    if (before) *header |= kBefore;
    p = PutVarint(p, before ? state_.fileEnd - source : source - state_.fileEnd);
    p = PutVarint(p, length);
    state_.fileEnd = source + length;
  }
  Finish(header, p);
}

void RunTable::AppendText(const char16_t* text, uint32_t length, uint32_t attrWord) {
  if (attrWord & run::kInline) {
    uint8_t* const header = Begin(kMostHead + 2 * 3);
    uint8_t* p = header + 1;
    *header = static_cast<uint8_t>(kInline | Flags(attrWord) | (length < 3 ? length : 3) << kInlineShift);
    p = PutAttrs(header, p, attrWord);
    if (length >= 3) p = PutVarint(p, length);
    for (uint32_t k = 0; k < length && k < 2; ++k) p = PutVarint(p, text[k]);
    Finish(header, p);
    return;
  }
  const uint64_t most = kMostHead + 2 * uint64_t(length);
  if (most > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  uint8_t* const header = Begin(static_cast<uint32_t>(most));
  uint8_t* p = header + 1;
  bool narrow = true;
  for (uint32_t k = 0; k < length && narrow; ++k) narrow = text[k] < 0x100;
  *header = static_cast<uint8_t>(kPooled | Flags(attrWord) | (narrow ? kNarrow : 0));
  p = PutAttrs(header, p, attrWord);
  p = PutVarint(p, length);
  for (uint32_t k = 0; k < length; ++k) {
    *p++ = static_cast<uint8_t>(text[k]);
    if (!narrow) *p++ = static_cast<uint8_t>(text[k] >> 8);
  }
  Finish(header, p);
}

TextRun RunTable::Read(Cursor* cursor) const {
  bytes_.Next(&cursor->bytes);
  const uint8_t* p = cursor->bytes.at;
  const uint8_t header = *p++;
  State& state = cursor->state;
  if (header & kAttrs) {
    state.attrs = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
  }
  TextRun run{0, 0, state.attrs | FlagsOf(header)};
  switch (header & kKindMask) {
    case kFile: {
      const uint32_t distance = GetVarint(&p);
      run.source = (header & kBefore) ? state.fileEnd - distance : state.fileEnd + distance;
      run.length = GetVarint(&p);
      state.fileEnd = run.source + run.length;
      break;
    }
    case kInline: {
      const uint32_t n = header >> kInlineShift;
      run.attrWord |= run::kInline;
      run.length = n < 3 ? n : GetVarint(&p);
      for (uint32_t k = 0; k < run.length && k < 2; ++k) run.source |= GetVarint(&p) << (16 * k);
      break;
    }
    case kPooled:
      run.attrWord |= run::kPooled;
      run.length = GetVarint(&p);
      run.narrow = (header & kNarrow) != 0;
      run.text = p;
      p += run.narrow ? run.length : 2 * uint64_t(run.length);
      break;
    default:
      run.attrWord |= run::kPicture;
      run.source = (header & kSource) ? GetVarint(&p) : state.nextPicture;
      run.length = (header & kLength) ? GetVarint(&p) : 1;
      state.nextPicture = run.source + 1;
      break;
  }
  cursor->bytes.at = p;
  return run;
}

RunTable::Cursor RunTable::AtCheckpoint(uint32_t i) const {
  const Checkpoint& c = checkpoints_[i / kCheckpointEvery];
  return Cursor{bytes_.At(c.place), c.state};
}

// Run i from one of the two blocks, which is read on as far as run i; when neither holds its
// stretch, the one read less lately starts again from the stretch's checkpoint.
TextRun RunTable::Fetch(uint32_t i) const {
  const uint32_t first = i / kCheckpointEvery * kCheckpointEvery;
  uint32_t b = newest_;
  if (blocks_[b].first != first) {
    b ^= 1;
    if (blocks_[b].first != first) {
      blocks_[b].first = first;
      blocks_[b].read = 0;
      blocks_[b].cursor = AtCheckpoint(i);
    }
  }
  newest_ = b;
  Block& block = blocks_[b];
  while (block.read <= i - first) {
    block.runs[block.read] = Read(&block.cursor);
    ++block.read;
  }
  return block.runs[i - first];
}

void RunTable::ClearSpaceAfter(uint32_t i) {
  uint8_t* header = lastHeader_;
  if (i + 1 != count_) {
    Cursor cursor = AtCheckpoint(i);
    for (uint32_t k = i / kCheckpointEvery * kCheckpointEvery; k < i; ++k) Read(&cursor);
    bytes_.Next(&cursor.bytes);
    header = const_cast<uint8_t*>(cursor.bytes.at);
  }
  *header &= static_cast<uint8_t>(~kSpaceAfter);
  // And in the runs already read.
  for (Block& block : blocks_) {
    if (i - block.first < block.read) block.runs[i - block.first].attrWord &= ~run::kSpaceAfter;
  }
}

uint64_t RunTable::Bytes() const {
  const uint64_t chunks = (checkpoints_.Count() + ChunkedArray::kChunkRecords - 1) / ChunkedArray::kChunkRecords;
  return bytes_.Bytes() + chunks * ChunkedArray::kChunkRecords * sizeof(Checkpoint);
}

}  // namespace korvo
