#include "platform/utf.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace korvo {

char* EncodeUtf8(const char16_t* text, size_t length, char* out) {
  size_t i = 0;
  while (i < length) {
    // Runs of ASCII, four units at a time: most markup, digits, spaces and Latin text.
    while (i + 4 <= length && ((text[i] | text[i + 1] | text[i + 2] | text[i + 3]) < 0x80)) {
      out[0] = static_cast<char>(text[i]);
      out[1] = static_cast<char>(text[i + 1]);
      out[2] = static_cast<char>(text[i + 2]);
      out[3] = static_cast<char>(text[i + 3]);
      out += 4;
      i += 4;
    }
    // Cyrillic, Greek or accented Latin words and the ASCII between them, without a branch on
    // which is which. The second byte written for an ASCII unit is overwritten by the next one;
    // it always falls within the room of kUtf8PerUnit bytes a unit.
    while (i < length && text[i] < 0x800) {
      const uint32_t c = text[i++];
      const bool two = c >= 0x80;
      out[0] = static_cast<char>(two ? 0xC0 | (c >> 6) : c);
      out[1] = static_cast<char>(0x80 | (c & 0x3F));
      out += 1 + two;
    }
    if (i == length) break;
    uint32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
      out[0] = static_cast<char>(0xF0 | (c >> 18));
      out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (c & 0x3F));
      out += 4;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    out += 3;
  }
  return out;
}

std::string ToUtf8(const char16_t* text, size_t length) {
  std::string out(kUtf8PerUnit * length, '\0');
  out.resize(static_cast<size_t>(EncodeUtf8(text, length, out.data()) - out.data()));
  return out;
}

std::string ToUtf8(const std::u16string& text) { return ToUtf8(text.data(), text.size()); }

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    uint32_t c = s[i];
    size_t extra = c < 0x80 ? 0 : c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 4;
    if (extra == 4 || i + extra >= n + (extra == 0)) {
      out += u'\uFFFD';  // a stray continuation byte, an invalid lead or a cut sequence
      ++i;
      continue;
    }
    c &= 0x7F >> extra;
    size_t k = 1;
    for (; k <= extra && (s[i + k] & 0xC0) == 0x80; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    if (k <= extra) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += extra + 1;
    AppendUtf16(out, c);
  }
  return out;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

std::u16string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vector<char> buffer(256);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(buffer.data(), buffer.size(), format, copy);
  va_end(copy);
  if (n >= static_cast<int>(buffer.size())) {
    buffer.resize(n + 1);
    vsnprintf(buffer.data(), buffer.size(), format, args);
  }
  va_end(args);
  return FromUtf8(n > 0 ? std::string(buffer.data(), n) : std::string());
}

}  // namespace korvo
