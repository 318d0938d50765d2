#include "fiction_book/paragraph_table.h"

namespace korvo {

namespace {

// The header byte of a record: its kind in bits 0-1. For a text paragraph its run count in
// bits 2-4 (7 when it follows), then whether its links, its formatting and the distances of
// its first run and link from where the record before leaves them follow. A short text
// paragraph is one of one run, no links, nothing unexpected and a distance from the record
// before below 64, which bits 2-7 hold; an empty paragraph holds that distance plus 1 there
// when it is below 63, else 0.
enum : uint8_t {
  kText = 0,
  kEmpty = 1,
  kPicture = 2,
  kShortText = 3,
  kKindMask = 3,
  kRunShift = 2,
  kRunMask = 7,
  kLinks = 0x20,
  kFormat = 0x40,  // also for a picture paragraph
  kSkips = 0x80,
  kShift = 2,  // of the distance in a short text or an empty paragraph
};

constexpr uint32_t kMostRecord = 1 + 6 * kMaxVarint + 1;

}  // namespace

void ParagraphTable::Init(PrivateHeap* heap) {
  bytes_.Init(heap);
  checkpoints_.Init(heap);
  state_ = State{};
  count_ = 0;
  for (Block& block : blocks_) {
    block.first = kNone;
    block.read = 0;
  }
}

void ParagraphTable::Append(const ParagraphRecord& r) {
  uint8_t* const header = bytes_.Reserve(kMostRecord);
  if (count_ % kCheckpointEvery == 0) checkpoints_.Append(Checkpoint{bytes_.Reserved(), state_});
  uint8_t* p = header + 1;
  // Offsets restart with every part: the distance back to 0 wraps around.
  const uint32_t distance = r.offset - state_.offset;
  state_.offset = r.offset;
  const bool expected = r.firstRun == state_.nextRun && r.firstLink == state_.nextLink;
  const bool sameFormat = r.indents == state_.indents && r.alignment == state_.alignment;
  if (r.kind == ParagraphRecord::kText && r.runCount == 1 && r.linkCount == 0 && expected && sameFormat &&
      distance < 64) {
    *header = static_cast<uint8_t>(kShortText | distance << kShift);
    state_.nextRun = r.firstRun + 1;
  } else if (r.kind == ParagraphRecord::kEmpty) {
    *header = static_cast<uint8_t>(kEmpty | (distance < 63 ? distance + 1 : 0) << kShift);
    if (distance >= 63) p = PutVarint(p, distance);
  } else {
    *header = r.kind == ParagraphRecord::kText ? kText : kPicture;
    p = PutVarint(p, distance);
    if (r.kind == ParagraphRecord::kText) {
      if (r.runCount < kRunMask) {
        *header |= static_cast<uint8_t>(r.runCount << kRunShift);
      } else {
        *header |= kRunMask << kRunShift;
        p = PutVarint(p, r.runCount);
      }
      if (r.linkCount > 0) {
        *header |= kLinks;
        p = PutVarint(p, r.linkCount);
      }
    }
    if (!sameFormat) {
      *header |= kFormat;
      p = PutVarint(p, r.indents);
      *p++ = r.alignment;
      state_.indents = r.indents;
      state_.alignment = r.alignment;
    }
    if (r.kind == ParagraphRecord::kText) {
      if (!expected) {
        *header |= kSkips;
        p = PutVarint(p, r.firstRun - state_.nextRun);
        p = PutVarint(p, r.firstLink - state_.nextLink);
      }
      state_.nextRun = r.firstRun + r.runCount;
      state_.nextLink = r.firstLink + r.linkCount;
    } else {
      p = PutVarint(p, r.picture);
    }
  }
  bytes_.Commit(p);
  ++count_;
}

ParagraphRecord ParagraphTable::Read(Cursor* cursor) const {
  bytes_.Next(&cursor->bytes);
  const uint8_t* p = cursor->bytes.at;
  const uint8_t header = *p++;
  State& state = cursor->state;
  ParagraphRecord r;
  switch (header & kKindMask) {
    case kShortText:
      r.kind = ParagraphRecord::kText;
      state.offset += header >> kShift;
      r.runCount = 1;
      break;
    case kEmpty:
      state.offset += header >> kShift ? (header >> kShift) - 1u : GetVarint(&p);
      r.offset = state.offset;
      cursor->bytes.at = p;
      return r;
    default:
      r.kind = (header & kKindMask) == kText ? ParagraphRecord::kText : ParagraphRecord::kPicture;
      state.offset += GetVarint(&p);
      if (r.kind == ParagraphRecord::kText) {
        const uint32_t runs = header >> kRunShift & kRunMask;
        r.runCount = runs < kRunMask ? runs : GetVarint(&p);
        if (header & kLinks) r.linkCount = GetVarint(&p);
      }
      if (header & kFormat) {
        state.indents = GetVarint(&p);
        state.alignment = *p++;
      }
      break;
  }
  r.offset = state.offset;
  r.indents = state.indents;
  r.alignment = state.alignment;
  if (r.kind == ParagraphRecord::kText) {
    r.firstRun = state.nextRun;
    r.firstLink = state.nextLink;
    if ((header & kSkips) && (header & kKindMask) == kText) {
      r.firstRun += GetVarint(&p);
      r.firstLink += GetVarint(&p);
    }
    state.nextRun = r.firstRun + r.runCount;
    state.nextLink = r.firstLink + r.linkCount;
  } else {
    r.picture = GetVarint(&p);
  }
  cursor->bytes.at = p;
  return r;
}

// Record i from one of the two blocks, which is read on as far as record i; when neither holds
// its stretch, the one read less lately starts again from the stretch's checkpoint.
ParagraphRecord ParagraphTable::Fetch(uint32_t i) const {
  const uint32_t first = i / kCheckpointEvery * kCheckpointEvery;
  uint32_t b = newest_;
  if (blocks_[b].first != first) {
    b ^= 1;
    if (blocks_[b].first != first) {
      const Checkpoint& c = checkpoints_[i / kCheckpointEvery];
      blocks_[b].first = first;
      blocks_[b].read = 0;
      blocks_[b].cursor = Cursor{bytes_.At(c.place), c.state};
    }
  }
  newest_ = b;
  Block& block = blocks_[b];
  while (block.read <= i - first) {
    block.records[block.read] = Read(&block.cursor);
    ++block.read;
  }
  return block.records[i - first];
}

uint64_t ParagraphTable::Bytes() const {
  const uint64_t chunks = (checkpoints_.Count() + ChunkedArray::kChunkRecords - 1) / ChunkedArray::kChunkRecords;
  return bytes_.Bytes() + chunks * ChunkedArray::kChunkRecords * sizeof(Checkpoint);
}

}  // namespace korvo
