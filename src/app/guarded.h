#pragma once
// No exception may leave a Qt event handler: a failed file read or exhausted memory ends the
// event or command it happened in, and the reader goes on. What ended it is not kept quiet:
// exhausted memory gets the error box, any other failure a line on standard error that says
// what was being done.
#include <cstdio>
#include <exception>
#include <new>

#include "platform/report_error.h"

namespace korvo {

// `doing` completes "Error while ...", e.g. "painting the page".
template <typename Action>
void Guarded(const char* doing, Action&& action) {
  try {
    action();
  } catch (const std::bad_alloc&) {
    ReportError(u"Out of memory.");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Error while %s: %s\n", doing, failure.what());
  }
}

}  // namespace korvo
