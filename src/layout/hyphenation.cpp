/*
 * Finds runs of Cyrillic letters in a paragraph and marks the letters before which a line may
 * break. MarkHyphenation uses a flag on the paragraph to do this once, splits the text into words
 * and hands those that are long enough to MarkWord. That one sorts letters into vowels, signs and
 * consonants, and looks for a break after each vowel that has another vowel later in the word.
 */
#include "layout/hyphenation.h"

#include <cstdint>

namespace korvo {

namespace {

enum LetterClass { kConsonant, kVowel, kSign };

constexpr char16_t kFirstCyrillic = 0x0401;
constexpr char16_t kLastCyrillic = 0x0491;

bool IsCyrillic(char16_t c) { return c >= kFirstCyrillic && c <= kLastCyrillic; }

LetterClass ClassOf(char16_t c) {
  switch (c) {
    case u'А': case u'Е': case u'И': case u'О': case u'У': case u'Ы': case u'Э': case u'Ю': case u'Я':
    case u'Ё': case u'Є': case u'І': case u'Ї': case u'Ў':
    case u'а': case u'е': case u'и': case u'о': case u'у': case u'ы': case u'э': case u'ю': case u'я':
    case u'ё': case u'є': case u'і': case u'ї': case u'ў':
      return kVowel;
    case u'Ъ': case u'ъ': case u'Ь': case u'ь':
      return kSign;
    default:
      return kConsonant;
  }
}

// The word occupies [ws, we) of the text.
void MarkWord(const char16_t* text, uint16_t* attrs, int32_t ws, int32_t we) {
  // lastVowel lets the "a later vowel follows" test run in constant time.
  int32_t lastVowel = -1;
  for (int32_t k = we - 1; k >= ws; --k) {
    if (ClassOf(text[k]) == kVowel) {
      lastVowel = k;
      break;
    }
  }
  int32_t i = ws;
  // Stopping here keeps text[i + 2] and attrs[b + 1] inside the word, since b is at most i + 2.
  while (i < we - 3) {
    if (ClassOf(text[i]) == kVowel && lastVowel > i) {
      int32_t b = i;
      if (ClassOf(text[i + 1]) == kConsonant) {
        LetterClass after = ClassOf(text[i + 2]);
        if (after == kConsonant) {
          b = i + 1;
        } else if (after == kSign) {
          b = i + 2;
        }
      }
      // At least three letters stay before the break and two go after it. In "картина" (ws 0, we
      // 7) two consonants follow the vowel at 1, so b is 2 and index 3 is marked: кар-тина.
      if (b - ws >= 2 && we - b >= 3) attrs[b + 1] |= attr::kHyphenPoint;
      i = b + 1;
    } else {
      ++i;
    }
  }
}

}  // namespace

void MarkHyphenation(Paragraph& paragraph) {
  if (paragraph.flags & para::kHyphenated) return;
  paragraph.flags |= para::kHyphenated;
  const char16_t* text = paragraph.text.Data();
  uint16_t* attrs = paragraph.attrs.Data();
  if (!text || !attrs) return;
  const int32_t n = static_cast<int32_t>(paragraph.text.Count() < paragraph.attrs.Count() ? paragraph.text.Count()
                                                                                          : paragraph.attrs.Count());
  int32_t i = 0;
  while (i < n) {
    if (!IsCyrillic(text[i])) {
      ++i;
      continue;
    }
    int32_t ws = i;
    while (i < n && IsCyrillic(text[i])) ++i;
    if (i - ws >= 4) MarkWord(text, attrs, ws, i);
  }
}

}  // namespace korvo
