/*
 * Sorts the 256 bytes of a code page into classes once, then counts a text line by line through
 * CountToLineEnd, adding each line-end byte singly.
 */
#include "text/shown_bytes.h"

namespace korvo {

ShownBytes::ShownBytes(const char16_t table[256]) {
  uint32_t softBytes = 0;
  bool whiteIsLow = true;
  for (uint32_t b = 0; b < 256; ++b) {
    const char16_t c = table[b];
    const bool white = IsWhiteSpace(c);
    uint8_t cls = white ? kWhite : c == kSoftHyphen ? kSoft : kShown;
    if (b == 0x0A || b == 0x0D) cls |= kLineEnd;
    classes_[b] = cls;
    if (cls & kSoft) {
      ++softBytes;
      softByte_ = static_cast<uint8_t>(b);
    }
    whiteIsLow = whiteIsLow && white == IsWhiteSpace(b);
  }
  hasSoft_ = softBytes > 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // CountWords tests white space as bytes up to 0x20 and compares with a single soft-hyphen byte,
  // so other tables are counted byte by byte.
  wordwise_ = whiteIsLow && softBytes <= 1;
#endif
}

void ShownBytes::Add(const uint8_t* bytes, uint32_t n, Tally* tally) const {
  for (uint32_t j = 0; j < n;) {
    j = CountToLineEnd(bytes, j, n, tally);
    if (j < n) Add(bytes[j++], tally);
  }
}

uint32_t ShownBytes::Count(const uint8_t* bytes, uint32_t n) const {
  Tally tally;
  Add(bytes, n, &tally);
  return tally.Shown();
}

}  // namespace korvo
