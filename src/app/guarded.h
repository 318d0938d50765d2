#pragma once
// No exception may leave a Qt event handler: a failed file read or exhausted memory ends the
// event or command it happened in, and the reader goes on.
#include <exception>
#include <new>

#include "platform/report_error.h"

namespace korvo {

template <typename Action>
void Guarded(Action&& action) {
  try {
    action();
  } catch (const std::bad_alloc&) {
    ReportError(u"Out of memory.");
  } catch (const std::exception&) {
  }
}

}  // namespace korvo
