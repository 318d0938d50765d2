#pragma once
// What a reader does with a stream: every block from the start to the end, then seeks back and
// forth, as paging through a book does. Aborts when the stream delivers more than it said.
#include "sources/byte_stream.h"

namespace korvo::fuzz {

void WalkStream(ByteStream& stream, const char* target);

}  // namespace korvo::fuzz
