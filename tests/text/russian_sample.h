#pragma once
// Russian prose for the text tests, and its encoding into any of the built-in tables.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace korvo {

inline const std::u16string kRussianProse =
    u"Вечером над рекой поднялся туман, и старый паромщик долго сидел на берегу, глядя, как "
    u"медленно гаснут огни деревни. Он думал о том, что завтра снова придётся переправлять "
    u"людей, телеги и скот, а лодка давно просит починки. Но ветер стих, вода стала совсем "
    u"тихой, и ему казалось, что ночь будет тёплой и спокойной.";

// Encodes the text through the inverse of the table; a character the table lacks fails the test.
inline std::vector<uint8_t> EncodeWith(const BuiltinTable& table, const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t ch : text) {
    int found = -1;
    for (int b = 0; b < 256 && found < 0; ++b)
      if (table.unicode[b] == ch) found = b;
    EXPECT_GE(found, 0) << "code page " << table.id << " lacks U+" << std::hex << int(ch);
    bytes.push_back(static_cast<uint8_t>(found < 0 ? '?' : found));
  }
  return bytes;
}

inline const BuiltinTable& TableOf(uint32_t id) {
  const BuiltinTable* table = GetBuiltinTable(FindCodePage(id));
  if (!table) throw std::runtime_error("no built-in table");
  return *table;
}

}  // namespace korvo
