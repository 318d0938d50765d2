#pragma once
#include <cstdint>

namespace korvo {

// Milliseconds from a steady clock; wraps like a 32-bit tick count.
uint32_t TickCount();
// The local time as 100-nanosecond intervals since 1 January 1601, as stored in book records.
uint64_t LocalFileTime();

}  // namespace korvo
