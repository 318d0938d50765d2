/*
 * Converts file names between the system's bytes and UTF-16 without losing any byte. Decoding
 * tries a strict UTF-8 sequence at each position and, where that fails, carries a single byte as a
 * private use character; encoding turns those characters back into bytes before it treats the rest
 * as ordinary text. Both directions, and the two helpers for checking and showing a path, rely on
 * the same character range, so it must change for all of them together.
 */
#include "platform/path_bytes.h"

#include <cstdint>

#include "platform/utf.h"

namespace korvo {

namespace {

constexpr char32_t kByteBase = 0xF700;  // a foreign byte b travels as kByteBase + b
// Starts at 0x80 because bytes below that are ASCII and never need carrying.
constexpr char32_t kFirstByte = kByteBase + 0x80;
constexpr char32_t kLastByte = kByteBase + 0xFF;

bool IsByteCharacter(char32_t c) { return c >= kFirstByte && c <= kLastByte; }

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when the bytes there are
// not one (a stray or missing continuation byte, an overlong form, a surrogate, past U+10FFFF).
size_t ValidSequence(const unsigned char* s, size_t n, size_t i, char32_t* out) {
  const unsigned char lead = s[i];
  // Leads 0xC0 and 0xC1 could only begin overlong forms, and those from 0xF5 up would pass
  // U+10FFFF, so they get length 0 like a stray continuation byte.
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  // The caller keeps i below n, so the subtraction cannot wrap; a sequence cut off by the end of
  // the name is refused.
  if (length == 0 || n - i < length) return 0;
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};  // below: an overlong form
  const char32_t smallest = kSmallest[length];
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
  // gives 0x2, then 0x82, then 0x20AC.
  char32_t c = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *out = c;
  return length;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::u16string PathFromBytes(const std::string& bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  std::u16string path;
  path.reserve(n);
  size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      path += static_cast<char16_t>(s[i++]);
      continue;
    }
    char32_t c = 0;
    const size_t length = ValidSequence(s, n, i, &c);
    // Only one byte is consumed, so decoding resumes at the very next one. A genuine U+F7E9, bytes
    // EF 9F A9, becomes U+F7EF U+F79F U+F7A9; kept whole, it would come back as the lone byte E9.
    if (length == 0 || IsByteCharacter(c)) {
      path += static_cast<char16_t>(kByteBase + s[i++]);
      continue;
    }
    AppendUtf16(path, c);
    i += length;
  }
  return path;
}

std::string PathBytes(const std::u16string& path) {
  std::string bytes;
  bytes.reserve(path.size());
  const size_t n = path.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = path[i];
    // Must come before the UTF-8 step, which would write three bytes instead of the one carried.
    if (IsByteCharacter(c)) {
      bytes += static_cast<char>(c - kByteBase);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      // Joins the pair and steps over its low half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (path[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate names nothing the system could have listed
    }
    AppendUtf8(bytes, c);
  }
  return bytes;
}

bool HasForeignBytes(const std::u16string& path) {
  for (char16_t c : path) {
    if (IsByteCharacter(c)) return true;
  }
  return false;
}

// Works on a copy, one character for one. The original bytes are gone from the result, so it
// cannot be used to open the file.
std::u16string ShownPath(const std::u16string& path) {
  std::u16string shown = path;
  for (char16_t& c : shown) {
    if (IsByteCharacter(c)) c = u'\uFFFD';
  }
  return shown;
}

}  // namespace korvo
