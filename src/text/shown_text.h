#pragma once
// What a paragraph shows of its source's characters, the same for every format. White space
// is every character up to U+0020: at either end of a text it shows nothing, and a run of it
// between two characters shown shows as one space. A soft hyphen (U+00AD) shows nothing; it
// lets a hyphenated line break come before the next character shown, unless white space comes
// between them.
//
// One walk serves counting and writing: a book's scan counts what each paragraph will show and
// the paragraph is written later by the same walk, so the two cannot disagree. Scans that count
// many bytes at a time are only faster ways to the walk's count; tests hold them to it.
#include <cstdint>

namespace korvo {

constexpr char16_t kSoftHyphen = 0x00AD;
constexpr bool IsWhiteSpace(uint32_t c) { return c <= 0x20; }

enum class SoftHyphens {
  kHidden,   // they show nothing, as above
  kCounted,  // they count as characters: the lengths a FictionBook's scan stores (and the
             // positions kept for its books) include them, the rebuilt paragraph pads for them
};

// How a text shows: its length and whether it begins or ends with white space, which the
// text next to it may have to stand for with a space of its own.
struct ShownText {
  uint32_t length = 0;  // characters shown, in UTF-16 units, the inner spaces included
  bool leadingWhite = false;
  bool trailingWhite = false;
};

// Where a walk's characters go. This one counts them; a writer declares the same members.
struct ShownCount {
  uint32_t length = 0;
  bool Full() const { return false; }  // the walk ends here
  void Show(char16_t) { ++length; }
  void Space() { ++length; }  // the one space of an inner run of white space
  void SoftHyphen() {}        // a hidden soft hyphen with no white space before it in this text
  void WhiteSpace() {}        // each character of white space
};

// The walk over one text, which may come in several pieces.
template <SoftHyphens kSoft, typename Out>
class ShownWalk {
 public:
  explicit ShownWalk(Out& out) : out_(out) {}

  // Walks on over n more characters, the i-th of them charAt(i).
  template <typename CharAt>
  void Walk(uint32_t n, CharAt charAt) {
    if (n == 0) return;
    if (!begun_) leadingWhite_ = IsWhiteSpace(charAt(0));
    begun_ = true;
    trailingWhite_ = IsWhiteSpace(charAt(n - 1));
    State state = state_;
    for (uint32_t i = 0; i < n && !out_.Full(); ++i) {
      const char16_t c = charAt(i);
      if (!IsWhiteSpace(c) && (kSoft == SoftHyphens::kCounted || c != kSoftHyphen)) {
        if (state != kInWord) {
          if (state == kAfterWord) {
            out_.Space();
            if (out_.Full()) break;
          }
          state = kInWord;
        }
        out_.Show(c);
      } else if (IsWhiteSpace(c)) {
        if (state == kInWord) {
          state = kAfterWord;
        } else if (state == kBefore) {
          state = kLeadingWhite;
        }
        out_.WhiteSpace();
      } else if (state == kBefore || state == kInWord) {
        out_.SoftHyphen();
      }
    }
    state_ = state;
  }
  void Walk(const char16_t* text, uint32_t n) {
    Walk(n, [text](uint32_t i) { return text[i]; });
  }

  bool LeadingWhite() const { return leadingWhite_; }
  bool TrailingWhite() const { return trailingWhite_; }

 private:
  // Where the walk is: before any character, in white space before any character shown, in
  // a word, in white space after one.
  enum State : uint8_t { kBefore, kLeadingWhite, kInWord, kAfterWord };
  Out& out_;
  State state_ = kBefore;
  bool begun_ = false;
  bool leadingWhite_ = false;
  bool trailingWhite_ = false;
};

template <SoftHyphens kSoft, typename Out>
void WalkShown(const char16_t* text, uint32_t n, Out& out) {
  ShownWalk<kSoft, Out> walk(out);
  walk.Walk(text, n);
}

template <SoftHyphens kSoft>
ShownText MeasureShown(const char16_t* text, uint32_t n) {
  ShownCount count;
  ShownWalk<kSoft, ShownCount> walk(count);
  walk.Walk(text, n);
  return ShownText{count.length, walk.LeadingWhite(), walk.TrailingWhite()};
}

}  // namespace korvo
