// TCR texts: the dictionary and chunk table read from a whole file, and the stream unpacked over it.
#include "fuzz_target.h"
#include "memory_file.h"
#include "sources/tcr_stream.h"
#include "stream_walk.h"

KORVO_FUZZ_TARGET(tcr) {
  korvo::fuzz::MemoryFile& input = korvo::fuzz::TheMemoryFile();
  input.Fill(data, size);
  std::unique_ptr<korvo::File> file = input.Open();
  korvo::TcrStream::IsTcr(*file);
  KORVO_CHECK("tcr", file->Position() == 0);
  korvo::TcrStream stream(std::make_unique<korvo::FileStream>(std::move(file), 8192));
  korvo::fuzz::WalkStream(stream, "tcr");
}
