/*
 * Reads a plain file on a fixed block grid; without a file it acts as an empty stream.
 */
#include "sources/byte_stream.h"

namespace korvo {

uint32_t FileStream::Length() {
  if (!file) return 0;
  uint64_t length = file->Length();
  return static_cast<uint32_t>(length > kLongestStream ? kLongestStream : length);
}

uint32_t FileStream::ReadBlock(uint8_t* buffer) {
  if (!file) return 0;
  // A file position at or past the capped length gives 0 here, where a bare subtraction would
  // wrap.
  uint64_t remaining = Length() > file->Position() ? Length() - file->Position() : 0;
  return file->Read(buffer, remaining < BlockSize() ? static_cast<uint32_t>(remaining) : BlockSize());
}

void FileStream::Seek(uint32_t position) {
  if (file) file->Seek(position & BlockMask());
}

}  // namespace korvo
