/*
 * Reads fields from UTF-16 text by walking a format and the text side by side. Each conversion
 * first collects its numeric parameters, then its letter takes the next variadic pointer and
 * stores through it, so the arguments must match the conversions in order and type. The text
 * position moves only past what was matched, skipped or stored, which leaves it at the start of a
 * field that failed.
 */
#include "text/scan_format.h"

#include <cstdarg>
#include <string>

namespace korvo {

namespace {

inline bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int ScanFormat(const char16_t* text, uint32_t length, const char* format, uint32_t* position, int* count, ...) {
  va_list args;
  va_start(args, count);
  uint32_t at = 0;
  int stored = 0;
  int status = kScanDone;
  const char* f = format;
  // Text that runs out first also ends with kScanDone, so only the stored count tells a caller
  // that later fields were left unset.
  while (*f && at < length) {
    const char fc = *f;
    if (fc == ' ') {
      while (at < length && IsSpace(text[at])) ++at;
      ++f;
      continue;
    }
    if (fc != '%') {
      if (text[at] != static_cast<unsigned char>(fc)) {
        status = kScanMismatch;
        break;
      }
      ++at;
      ++f;
      continue;
    }
    ++f;
    while (*f == '+') ++f;
    int32_t params[8];
    int paramCount = 0;
    for (;;) {
      bool negative = false;
      if (*f == '-') {
        negative = true;
        ++f;
      }
      bool digits = false;
      int64_t value = 0;
      while (*f >= '0' && *f <= '9') {
        if (value < INT32_MAX) value = value * 10 + (*f - '0');
        digits = true;
        ++f;
      }
      if (value > INT32_MAX) value = INT32_MAX;
      // An empty parameter takes no slot: in "%,5d" the 5 becomes params[0].
      if (digits && paramCount < 8) params[paramCount++] = static_cast<int32_t>(negative ? -value : value);
      if (*f != ',') break;
      ++f;
    }
    const char letter = *f;
    if (letter == 0) {
      status = kScanBadFormat;
      break;
    }
    ++f;
    if (letter == 'S' || letter == 's' || letter == 'T' || letter == 't') {
      // S: up to white space; T: up to the stop character, which stays in the format and is then
      // matched as a literal. Upper case stores into a string, lower case into a buffer whose
      // size is the parameter.
      const bool word = letter == 'S' || letter == 's';
      // With the format at its end the stop is 0 and T takes all the remaining text.
      const char16_t stop = word ? 0 : static_cast<unsigned char>(*f);
      uint32_t end = at;
      while (end < length && (word ? !IsSpace(text[end]) : (stop == 0 || text[end] != stop))) ++end;
      if (letter == 'S' || letter == 'T') {
        va_arg(args, std::u16string*)->assign(text + at, end - at);
      } else {
        if (paramCount < 1 || params[0] < 1) {
          status = kScanBadFormat;
          break;
        }
        char16_t* out = va_arg(args, char16_t*);
        uint32_t n = end - at;
        // One unit is kept for the terminator. With a size of 4, "abcdef" is stored as "abc", yet
        // all six characters are consumed.
        if (n > static_cast<uint32_t>(params[0] - 1)) n = static_cast<uint32_t>(params[0] - 1);
        for (uint32_t i = 0; i < n; ++i) out[i] = text[at + i];
        out[n] = 0;
      }
      at = end;
      ++stored;
    } else if (letter == 'c') {
      *va_arg(args, char16_t*) = text[at++];
      ++stored;
    } else if (letter == 'd') {
      uint32_t p = at;
      bool negative = false;
      if (p < length && (text[p] == u'+' || text[p] == u'-')) negative = text[p++] == u'-';
      if (p >= length || !IsDigit(text[p])) {
        if (paramCount >= 3 && p < length && text[p] == u'*') {
          *va_arg(args, int32_t*) = params[2];
          at = p + 1;
          ++stored;
          continue;
        }
        status = kScanNoNumber;
        break;
      }
      int64_t value = 0;
      while (p < length && IsDigit(text[p])) {
        // Digits past the int32 range are consumed but no longer accumulated, so the int64 cannot
        // overflow.
        if (value <= INT32_MAX) value = value * 10 + (text[p] - u'0');
        ++p;
      }
      if (negative) value = -value;
      if (value > INT32_MAX) value = INT32_MAX;
      if (value < INT32_MIN) value = INT32_MIN;
      // A lone parameter is a lower bound only. Two that are not in rising order switch clamping
      // off: "%0,255d" turns 300 into 255, while "%0,0,7d" keeps 300 and reads "*" as 7.
      const bool clamp = paramCount < 2 || params[0] < params[1];
      if (clamp && paramCount >= 1 && value < params[0]) value = params[0];
      if (clamp && paramCount >= 2 && value > params[1]) value = params[1];
      *va_arg(args, int32_t*) = static_cast<int32_t>(value);
      at = p;
      ++stored;
    } else {
      status = kScanBadFormat;
      break;
    }
  }
  va_end(args);
  if (position) *position = at;
  if (count) *count = stored;
  return status;
}

}  // namespace korvo
