/*
 * Keeps the format handlers in one list for the whole process, and carries a book's refusal
 * through the ordinary message list as a string with a marked first character.
 */
#include "document/format_table.h"

namespace korvo {

namespace {
std::vector<FormatHandler>& Handlers() {
  static std::vector<FormatHandler> handlers;
  return handlers;
}
}  // namespace

void RegisterFormat(const FormatHandler& handler) {
  for (FormatHandler& h : Handlers()) {
    if (h.id == handler.id) {
      // Replaced in place, so the handler keeps its turn in recognition.
      h = handler;
      return;
    }
  }
  Handlers().push_back(handler);
}

const FormatHandler* FindFormat(int32_t id) {
  for (const FormatHandler& h : Handlers()) {
    // Points into the vector: registering a new id later may move the elements and leave it
    // dangling.
    if (h.id == id) return &h;
  }
  return nullptr;
}

const std::vector<FormatHandler>& RegisteredFormats() { return Handlers(); }

namespace {
// A refusal is marked by a noncharacter, which no message of a book's own text begins with.
constexpr char16_t kRefusalMark = u'\uFFFF';
}  // namespace

void RefuseBook(std::vector<std::u16string>* messages, const std::u16string& reason) {
  messages->push_back(kRefusalMark + reason);
}

bool TakeRefusal(std::vector<std::u16string>* messages, std::u16string* reason) {
  for (auto m = messages->begin(); m != messages->end(); ++m) {
    if (m->empty() || (*m)[0] != kRefusalMark) continue;
    *reason = m->substr(1);
    messages->erase(m);
    return true;
  }
  return false;
}

}  // namespace korvo
