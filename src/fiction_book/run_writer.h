#pragma once
// How a FictionBook paragraph is written from its runs, the walk over a file run's text
// included: here so that tests can hold the writer that decodes and walks at once to the walk.
#include <cstdint>

#include "document/paragraph.h"
#include "text/shown_text.h"

namespace korvo {

// Writes a paragraph's runs. A soft hyphen writes nothing and lets a line break before the next
// character, wherever it came from (the file's text, a character reference, a run of its own);
// white space or a picture after it cancels it.
struct RunWriter {
  char16_t* text;
  uint16_t* attrs;
  uint32_t length;
  uint32_t written = 0;
  uint16_t attrWord = 0;  // of the run being written
  bool hyphen = false;    // a soft hyphen waits for the next character

  void Put(char16_t c, uint16_t a) {
    if (written < length) {
      text[written] = c;
      const bool marked = hyphen && !IsWhiteSpace(c) && !(a & attr::kPicture);
      attrs[written] = marked ? static_cast<uint16_t>(a | attr::kHyphenPoint) : a;
      ++written;
    }
    hyphen = false;
  }
  // A run kept in memory holds its text as shown, but for the soft hyphens.
  void PutKept(char16_t c) {
    if (c == kSoftHyphen) {
      SoftHyphen();
    } else {
      Put(c, attrWord);
    }
  }

  // What the walk over a file run's text writes; it never writes to a full paragraph.
  bool Full() const { return written >= length; }
  void Show(char16_t c) {
    uint16_t a = attrWord;
    if (hyphen) {
      hyphen = false;
      if (!(a & attr::kPicture)) a |= attr::kHyphenPoint;
    }
    text[written] = c;
    attrs[written] = a;
    ++written;
  }
  void Space() { Put(u' ', attrWord); }
  void SoftHyphen() { hyphen = written > 0 && text[written - 1] != u' '; }
  void WhiteSpace() { hyphen = false; }
};

// Writes a file run's text as it is decoded: the walk of text/shown_text.h over the run, with
// RunWriter's marks. Tests hold it to the walk.
struct ShownRunWriter {
  RunWriter writer;
  // The walk's states, as bits: something shown (kInWord), white space last (kLeadingWhite).
  enum State : uint8_t { kBefore = 0, kInWord = 1, kLeadingWhite = 2, kAfterWord = 3 } state = kBefore;

  bool Room(uint32_t) const { return true; }  // a full paragraph still decodes the rest, to find a fault
  void Unit(char16_t c) {
    if (writer.Full()) return;
    if (!IsWhiteSpace(c) && c != kSoftHyphen) {
      if (state != kInWord) {
        if (state == kAfterWord) {
          writer.Space();
          if (writer.Full()) return;
        }
        state = kInWord;
      }
      writer.Show(c);
    } else if (IsWhiteSpace(c)) {
      state = static_cast<State>(state | kLeadingWhite);
      writer.WhiteSpace();
    } else if (state == kBefore || state == kInWord) {
      writer.SoftHyphen();
    }
  }

  // Nearly all of a UTF-8 text is ASCII letters, white space and two-byte letters, with no
  // soft hyphen about: these are walked here, from `p` on while there is room for a space and
  // a letter, with the writer in registers and without a branch on white space (it comes at
  // every word's end). A space is written in any case and kept only where one is due; units
  // past `written` are scratch. Returns where the walk stopped.
  static constexpr bool kPlainUtf8 = true;
  const uint8_t* PlainUtf8(const uint8_t* p, const uint8_t* end) {
    if (writer.hyphen) return p;
    char16_t* const text = writer.text;
    uint16_t* const attrs = writer.attrs;
    const uint16_t a = writer.attrWord;
    const uint32_t length = writer.length;
    uint32_t w = writer.written;
    uint32_t s = state;
    while (end - p >= 2 && w + 2 <= length) {
      const uint32_t b = p[0];
      const uint32_t next = p[1];
      const bool ascii = b < 0x80 && b != '&' && b != '<' && b != '\r';
      const bool two = (b & 0xE0) == 0xC0 && (next & 0xC0) == 0x80;
      if (!(ascii | two)) break;
      const char16_t c = static_cast<char16_t>(two ? (b & 0x1F) << 6 | (next & 0x3F) : b);
      if (c == kSoftHyphen) break;
      p += 1 + two;
      const bool white = IsWhiteSpace(c);
      text[w] = u' ';
      attrs[w] = a;
      w += !white & (s == kAfterWord);
      text[w] = c;
      attrs[w] = a;
      w += !white;
      s = white ? s | kLeadingWhite : uint32_t{kInWord};
    }
    writer.written = w;
    state = static_cast<State>(s);
    return p;
  }
};

}  // namespace korvo
