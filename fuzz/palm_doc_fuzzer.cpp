// PalmDOC: the record unpacker on raw bytes, and the stream over a whole database file.
#include <algorithm>
#include <vector>

#include "fuzz_target.h"
#include "memory_file.h"
#include "sources/palm_doc_stream.h"
#include "stream_walk.h"

namespace {
constexpr char kTarget[] = "palm_doc";
}  // namespace

KORVO_FUZZ_TARGET(palm_doc) {
  using korvo::PalmDocStream;
  // The input as one stored record, unpacked into room for all of it and into too little.
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(size, 1u << 20));
  const uint64_t unpacked = PalmDocStream::DecompressedSize(data, n);
  KORVO_CHECK(kTarget, unpacked <= 10ull * n);
  for (uint64_t capacity : {unpacked, unpacked / 2, uint64_t{1}}) {
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    const uint32_t written = PalmDocStream::Decompress(data, n, out.data(), static_cast<uint32_t>(capacity));
    KORVO_CHECK(kTarget, written <= capacity);
  }

  korvo::fuzz::MemoryFile& input = korvo::fuzz::TheMemoryFile();
  input.Fill(data, size);
  std::unique_ptr<korvo::File> file = input.Open();
  PalmDocStream::IsPalmDoc(*file);
  KORVO_CHECK(kTarget, file->Position() == 0);
  PalmDocStream stream(std::make_unique<korvo::FileStream>(std::move(file), 8192));
  korvo::fuzz::WalkStream(stream, kTarget);
}
