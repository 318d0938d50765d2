/*
 * Keeps one handler per format id in a process-wide list, searched linearly.
 */
#include "document/format_table.h"

namespace korvo {

namespace {
std::vector<FormatHandler>& Handlers() {
  // Constructed on first use, so registration works during static initialisation too.
  static std::vector<FormatHandler> handlers;
  return handlers;
}
}  // namespace

void RegisterFormat(const FormatHandler& handler) {
  for (FormatHandler& h : Handlers()) {
    if (h.id == handler.id) {
      h = handler;
      return;
    }
  }
  // Growth may move the handlers, invalidating pointers FindFormat gave out.
  Handlers().push_back(handler);
}

const FormatHandler* FindFormat(int32_t id) {
  for (const FormatHandler& h : Handlers()) {
    if (h.id == id) return &h;
  }
  return nullptr;
}

const std::vector<FormatHandler>& RegisteredFormats() { return Handlers(); }

}  // namespace korvo
