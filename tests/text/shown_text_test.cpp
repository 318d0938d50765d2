/*
 * Checks the walk that reduces source text to what is shown: a run of white space becomes one
 * space, white space at the edges vanishes, and soft hyphens are either hidden break points or
 * counted characters. Recorder receives the walk's calls and turns them into a string to compare.
 * The first test pins text, length and edge flags on fixed cases; the second requires a ShownWalk
 * fed in pieces to end up where one walk over the whole text does.
 */
#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/utf.h"

namespace korvo {
namespace {

// Writes what a walk shows, with "-" where a soft hyphen lets the line break.
struct Recorder {
  std::u16string text;
  // Pending until the next call: a character writes it as "-", while a space or white space drops
  // it. Two soft hyphens in a row therefore leave a single "-".
  bool hyphen = false;
  // The string grows as needed, so the recorder never reports that it has enough.
  bool Full() const { return false; }
  void Show(char16_t c) {
    if (hyphen) text += u'-';
    hyphen = false;
    text += c;
  }
  void Space() {
    hyphen = false;
    text += u' ';
  }
  void SoftHyphen() { hyphen = true; }
  // Writes nothing, as the one visible blank comes through Space; only a pending break is
  // cancelled.
  void WhiteSpace() { hyphen = false; }
};

// Returns the recorded text and stores the separate count in measure, so one call gives both
// results for the same source. With kCounted a soft hyphen arrives in Show like any other
// character.
template <SoftHyphens kSoft>
std::u16string Shown(const std::u16string& source, ShownText* measure) {
  Recorder recorder;
  WalkShown<kSoft>(source.data(), static_cast<uint32_t>(source.size()), recorder);
  *measure = MeasureShown<kSoft>(source.data(), static_cast<uint32_t>(source.size()));
  return recorder.text;
}

TEST(ShownText, WhiteSpaceAndSoftHyphens) {
  struct Case {
    const char16_t* source;
    const char16_t* hidden;   // soft hyphens hidden, "-" for a break point
    const char16_t* counted;  // soft hyphens counted as characters
    bool leadingWhite;
    bool trailingWhite;
  } cases[] = {
      {u"", u"", u"", false, false},
      {u" \t\r\n\x01 ", u"", u"", true, true},
      {u" a  b\t\tc\n", u"a b c", u"a b c", true, true},
      {u"a\u00A0b!", u"a\u00A0b!", u"a\u00A0b!", false, false},  // only U+0000..U+0020 are white
      {u"un\u00ADder", u"un-der", u"un\u00ADder", false, false},
      {u"a\u00AD\u00ADb", u"a-b", u"a\u00AD\u00ADb", false, false},
      // Whether one at the start follows text is for the writer to know.
      {u"\u00ADab", u"-ab", u"\u00ADab", false, false},
      {u"ab \u00ADcd", u"ab cd", u"ab \u00ADcd", false, false},  // after white space it marks nothing
      {u" \u00ADab", u"ab", u"\u00ADab", true, false},
      {u"ab\u00AD cd", u"ab cd", u"ab\u00AD cd", false, false},  // and white space after it cancels it
      {u"ab \u00AD cd", u"ab cd", u"ab \u00AD cd", false, false},
      {u" \u00AD ", u"", u"\u00AD", true, true},
  };
  for (const Case& c : cases) {
    const std::u16string source = c.source;
    const std::string label = ToUtf8(source);
    ShownText hidden;
    ShownText counted;
    EXPECT_EQ(ToUtf8(Shown<SoftHyphens::kHidden>(source, &hidden)), ToUtf8(c.hidden)) << label;
    EXPECT_EQ(ToUtf8(Shown<SoftHyphens::kCounted>(source, &counted)), ToUtf8(c.counted)) << label;
    // The "-" marks are the recorder's own and have no part in the measured length: "a-b" stands
    // for two shown characters.
    std::u16string hiddenText = c.hidden;
    hiddenText.erase(std::remove(hiddenText.begin(), hiddenText.end(), u'-'), hiddenText.end());
    EXPECT_EQ(hidden.length, hiddenText.size()) << label;
    EXPECT_EQ(counted.length, std::u16string(c.counted).size()) << label;
    EXPECT_EQ(counted.leadingWhite, c.leadingWhite) << label;
    EXPECT_EQ(counted.trailingWhite, c.trailingWhite) << label;
  }
}

TEST(ShownText, AWalkInPiecesIsTheWalkOverTheWhole) {
  // Text decoded a block at a time is measured a block at a time.
  const char16_t alphabet[] = {u' ', u'\t', u'\n', u'a', u'b', u'\u00AD', u'\u0416'};
  std::mt19937 random(99);
  for (int round = 0; round < 2000; ++round) {
    std::u16string source(random() % 20, u' ');
    for (char16_t& c : source) c = alphabet[random() % (sizeof alphabet / sizeof alphabet[0])];
    std::vector<uint32_t> pieces;
    for (size_t at = 0; at < source.size(); at += pieces.back()) {
      // A piece has 0 to 4 characters. An empty one leaves the position where it was, so the walk
      // also meets calls with no text.
      pieces.push_back(static_cast<uint32_t>(std::min<size_t>(source.size() - at, random() % 5)));
    }
    Recorder whole;
    WalkShown<SoftHyphens::kHidden>(source.data(), static_cast<uint32_t>(source.size()), whole);
    // These walks live across the pieces and must carry pending white space and soft hyphens over
    // a cut: "a " followed by " b" has to give "a b".
    Recorder recorder;
    ShownWalk<SoftHyphens::kHidden, Recorder> written(recorder);
    ShownCount count;
    ShownWalk<SoftHyphens::kCounted, ShownCount> counted(count);
    for (size_t at = 0, k = 0; k < pieces.size(); at += pieces[k++]) {
      written.Walk(source.data() + at, pieces[k]);
      counted.Walk(source.data() + at, pieces[k]);
    }
    const ShownText expected = MeasureShown<SoftHyphens::kCounted>(source.data(), static_cast<uint32_t>(source.size()));
    const std::string label = "round " + std::to_string(round) + ": " + ToUtf8(source);
    EXPECT_EQ(ToUtf8(recorder.text), ToUtf8(whole.text)) << label;
    EXPECT_EQ(count.length, expected.length) << label;
    EXPECT_EQ(counted.LeadingWhite(), expected.leadingWhite) << label;
    EXPECT_EQ(counted.TrailingWhite(), expected.trailingWhite) << label;
  }
}

}  // namespace
}  // namespace korvo
