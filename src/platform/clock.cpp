/*
 * Two independent time sources: a millisecond count that changes of the wall clock do not disturb,
 * and the wall clock itself shifted to local time.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace korvo {

uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t LocalFileTime() {
  constexpr uint64_t kUnixEpochIn1601 = 11644473600ULL;  // seconds from 1601 to 1970
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  int64_t seconds = static_cast<int64_t>(now.tv_sec) + local.tm_gmtoff;
  // 1.5 seconds after the 1970 epoch, at offset zero, gives 11644473601 * 10000000 + 5000000.
  return (static_cast<uint64_t>(seconds) + kUnixEpochIn1601) * 10000000ULL + static_cast<uint64_t>(now.tv_nsec) / 100;
}

}  // namespace korvo
