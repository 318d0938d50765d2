#pragma once
// The table of book formats. Each format folder registers a handler for every format id it
// reads; recognition, building and naming a format go through the table, so the model never
// includes a format.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"

namespace korvo {

// The format id the first bytes of a file show (`length` of them, at most 2048), or
// kFormatAuto when they are not of this format.
using SniffFunction = int32_t (*)(const uint8_t* bytes, uint32_t length);
// Builds the document; null when the file cannot be read as this format, with what there is
// to say about it added to `messages` (never null).
using CreateFunction = std::unique_ptr<Document> (*)(LoadProgress* progress, BufferedStream* reader,
                                                     std::unique_ptr<PrivateHeap> heap, int32_t format,
                                                     int32_t encoding, BookRecord* record,
                                                     std::vector<std::u16string>* messages);

struct FormatHandler {
  int32_t id;
  const char16_t* name;  // as the file report and the file format dialog show it
  SniffFunction sniff;   // null: recognised through another handler's sniff
  CreateFunction create;
};

// A format that recognises a file and still refuses it (a protected book) says why with
// RefuseBook among the build's messages; the opener takes it out as the reason the file does
// not open.
void RefuseBook(std::vector<std::u16string>* messages, const std::u16string& reason);
// The refusal among `messages`, taken out of them; false when there is none.
bool TakeRefusal(std::vector<std::u16string>* messages, std::u16string* reason);

// Adds a handler, or replaces the one of the same id. Recognition asks the handlers in the
// order they were first registered, so a format that takes any bytes (plain text) comes last.
void RegisterFormat(const FormatHandler& handler);
// Null for an id nobody registered.
const FormatHandler* FindFormat(int32_t id);
const std::vector<FormatHandler>& RegisteredFormats();

}  // namespace korvo
