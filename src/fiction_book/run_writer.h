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
// RunWriter's marks, all in one value that the decode keeps in registers (a walk that calls
// out to the writer for every character costs as much again). Tests hold it to the walk.
struct ShownRunWriter {
  RunWriter writer;
  enum State : uint8_t { kBefore, kLeadingWhite, kInWord, kAfterWord } state = kBefore;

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
      if (state == kInWord) {
        state = kAfterWord;
      } else if (state == kBefore) {
        state = kLeadingWhite;
      }
      writer.WhiteSpace();
    } else if (state == kBefore || state == kInWord) {
      writer.SoftHyphen();
    }
  }
};

}  // namespace korvo
