#pragma once
// The HTML named character references (made by tools/make_html_entities.py).
#include <cstdint>

namespace korvo {

struct HtmlEntityRecord {
  uint16_t name;    // where the name starts in kHtmlEntityNames, ended by a NUL
  uint16_t second;  // the second code point of the few names that stand for two, else 0
  uint32_t first;
};

extern const char kHtmlEntityNames[];
extern const HtmlEntityRecord kHtmlEntities[];  // sorted by name, bytewise
extern const uint32_t kHtmlEntityCount;

}  // namespace korvo
