/*
 * Decodes Base64 text on demand. Read packs four characters into a 24-bit accumulator, fed by
 * NextCharacter, which fetches another run once the current one is used up. Their place is kept in
 * members, so a call can stop inside a group and the next call goes on from there.
 */
#include "fiction_book/base64_reader.h"

#include "fiction_book/fiction_book_document.h"

namespace korvo {

namespace {

int32_t Sextet(int32_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

int32_t Base64Reader::NextCharacter() {
  while (position_ >= length_) {
    if (ended_ || nextRun_ >= endRun_) return -1;
    const int32_t n = document_->RunText(nextRun_++, &text_);
    if (n <= 0) {
      ended_ = true;  // unreadable or empty: the text ends here
      return -1;
    }
    length_ = static_cast<uint32_t>(n);
    position_ = 0;
  }
  return text_[position_++];
}

uint32_t Base64Reader::Read(uint8_t* buffer, uint32_t count) {
  uint32_t delivered = 0;
  for (;;) {
    while (pending_ > 0 && delivered < count) {
      buffer[delivered++] = static_cast<uint8_t>(accumulator_ >> 16);
      accumulator_ = (accumulator_ << 8) & 0xFFFFFF;
      --pending_;
    }
    // Tested after the drain, so bytes decoded just before "=" still go out although ended_ is
    // already set.
    if (delivered == count || ended_) return delivered;
    accumulator_ = 0;
    int shift = 18;
    int characters = 0;
    while (characters < 4) {
      const int32_t c = NextCharacter();
      if (c < 0) {
        ended_ = true;  // an unfinished group is dropped
        return delivered;
      }
      if (c == '=') {
        // Two characters carry 12 bits, so one whole byte; three carry 18, so two. "TWE=" gives 2,
        // the bytes 4D 61.
        pending_ = characters == 2 ? 1 : characters == 3 ? 2 : 0;
        ended_ = true;
        break;
      }
      const int32_t value = Sextet(c);
      if (value < 0) continue;
      accumulator_ |= static_cast<uint32_t>(value) << shift;
      shift -= 6;
      ++characters;
    }
    if (characters == 4) pending_ = 3;
  }
}

}  // namespace korvo
