/*
 * Checks hyphenation from single words up to finished lines: break places against a hand-marked
 * table and against libhyphen, the choice of a hyphenation language, and the lines LineFormatter
 * makes of whole paragraphs. In the word table Unmarked splits a marked word into bare text and
 * offsets counted in UTF-16 units, and HyphenPatterns::Breaks and LibraryBreaks must both return
 * those offsets. The paragraph tests fill a FakeSource, set its language before layout, and read
 * the text and added hyphens of the resulting lines. The word test needs the hyphenation
 * dictionaries to be installed.
 */
#include <gtest/gtest.h>
#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "layout/hyphen_language.h"
#include "layout/hyphen_patterns.h"
#include "layout/layout_fixture.h"
#include "layout/line_formatter.h"
#include "platform/utf.h"

namespace korvo {
namespace {

using testing::FakeSource;

// "hy-phen-ation" → the word and the places it breaks before.
std::u16string Unmarked(const std::u16string& marked, std::vector<int32_t>* breaks) {
  std::u16string word;
  breaks->clear();
  for (char16_t c : marked) {
    if (c == u'-') {
      // The size so far is the index of the letter after the mark: "hy-phen-ation" gives 2 and 6.
      breaks->push_back(static_cast<int32_t>(word.size()));
    } else {
      word += c;
    }
  }
  return word;
}

// What libhyphen itself says: the odd places of hnj_hyphen_hyphenate2 for the word spelled in
// the dictionary's encoding and in small letters, kept where the minimum lengths allow.
std::vector<int32_t> LibraryBreaks(HyphenDict* dict, std::u16string word, int32_t left, int32_t right) {
  if (!dict) return {};
  // Lowering one code unit at a time keeps the length, so offsets into the word stay valid. The
  // word is a copy, and the caller's keeps its capitals.
  for (char16_t& c : word) c = static_cast<char16_t>(u_tolower(c));
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(dict->utf8 ? "UTF-8" : dict->cset, &status);
  char spelled[256];
  // The size is in bytes, not letters: "hyphénation" has 11 letters but takes 12 bytes in UTF-8.
  const int32_t size = ucnv_fromUChars(converter, spelled, sizeof spelled, reinterpret_cast<const UChar*>(word.data()),
                                       static_cast<int32_t>(word.size()), &status);
  ucnv_close(converter);
  // libhyphen wants a buffer at least five bytes longer than the word.
  std::vector<char> hyphens(static_cast<size_t>(size) + 5, 0);
  // The library allocates these three itself when a break would change the spelling, and leaves it
  // to the caller to free them.
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  hnj_hyphen_hyphenate2(dict, spelled, size, hyphens.data(), nullptr, &rep, &pos, &cut);
  std::vector<int32_t> breaks;
  // A UTF-8 word's places come back by letter, a single-byte one's by byte: letters either way.
  const int32_t n = static_cast<int32_t>(word.size());
  // Here j counts the letters before the break. With minimums 2 and 3 a word of 11 letters is
  // tried from 2 to 8.
  for (int32_t j = left; j <= n - right; ++j) {
    // Entry j - 1 speaks of the place after letter j - 1, which is the place before letter j. The
    // entries are digit characters, and since '0' has an even code the low bit still tells odd
    // from even. A place with a replacement text is left out, because a bare hyphen would misspell
    // the word there.
    if ((hyphens[static_cast<size_t>(j - 1)] & 1) && !(rep && rep[j - 1])) breaks.push_back(j);
  }
  if (rep) {
    // There is one entry per byte of the word, and free does nothing for the null ones.
    for (int32_t i = 0; i < size; ++i) free(rep[i]);
    free(rep);
  }
  free(pos);
  free(cut);
  return breaks;
}

TEST(HyphenPatterns, WordsBreakWhereTheirLanguagesPatternsSay) {
  struct Case {
    const char* language;
    std::vector<std::u16string> words;  // the breaks marked with "-"
  };
  // "cat" stands for words with no break: with minimums of at least 2 and 3, nothing shorter than
  // five letters has a place left.
  const Case cases[] = {
      {"en", {u"hy-phen-ation", u"in-for-ma-tion", u"Ty-pog-ra-phy", u"cat", u"com-puter"}},
      {"en-GB", {u"hy-phen-a-tion", u"col-our"}},
      {"de", {u"Sil-ben-tren-nung", u"Do-nau-dampf-schiff"}},
      {"fr", {u"hy-phé-na-tion", u"dic-tion-naire"}},
      {"es", {u"si-la-ba-ción", u"com-pu-ta-dora"}},
      {"it", {u"sil-la-ba-zione"}},
      {"pt-PT", {u"in-for-ma-ção"}},
      {"pt-BR", {u"com-pu-ta-dor"}},
      {"nl", {u"woord-af-bre-king"}},
      {"pl", {u"prze-no-sze-nie", u"wy-ra-zów"}},
      {"cs", {u"roz-dě-lování"}},
      {"uk", {u"сло-вами", u"пере-несе-ння"}},
      {"ru", {u"биб-лио-тека", u"программи-ро-ва-ние"}},
      {"sv", {u"av-stav-ning"}},
      {"hu", {u"szó-ta-go-lás", u"el-vá-lasz-tás"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const HyphenPatterns* patterns = HyphenPatterns::For(c.language);
    // An ASSERT, since patterns is dereferenced below. A missing dictionary therefore ends the
    // test, and the languages after it are not tried.
    ASSERT_NE(patterns, nullptr) << "the dictionary is installed by scripts/install-deps.sh";
    EXPECT_GE(patterns->LeftMin(), 2);
    EXPECT_GE(patterns->RightMin(), 3);
    HyphenDict* dict = patterns->Dictionary();
    for (const std::u16string& marked : c.words) {
      SCOPED_TRACE(ToUtf8(marked));
      std::vector<int32_t> expected;
      const std::u16string word = Unmarked(marked, &expected);
      std::vector<int32_t> breaks;
      // The word goes in as written, so "Typography" must find its patterns in spite of the
      // capital.
      patterns->Breaks(word.data(), static_cast<int32_t>(word.size()), &breaks);
      EXPECT_EQ(breaks, expected);
      // If both comparisons fail, the table disagrees with the installed dictionary. If just the
      // one above fails, Breaks has drifted from the library.
      EXPECT_EQ(LibraryBreaks(dict, word, patterns->LeftMin(), patterns->RightMin()), expected);
    }
  }
  EXPECT_EQ(HyphenPatterns::For("xx"), nullptr);
  EXPECT_EQ(HyphenPatterns::For("../etc"), nullptr) << "a tag names no path";
  EXPECT_EQ(HyphenPatterns::For("en-US"), HyphenPatterns::For("en_us")) << "one dictionary, loaded once";
}

// An empty book tag lets the text decide. The default is kept if it is written in the text's
// script, so Ukrainian text with "uk" does not turn into "ru"; otherwise a language standing for
// the script replaces it, as "el" replaces "en" for Greek.
TEST(HyphenPatterns, TheLanguageComesFromTheBookThenTheScriptThenTheDefault) {
  struct Case {
    const char* book;
    const char16_t* text;
    const char* fallback;
    const char* language;
  };
  const Case cases[] = {
      {"de", u"Привет мир", "en", "de"},     // the book's word is final
      {"", u"Привет, мир", "en", "ru"},      // Cyrillic letters, a Latin default
      {"", u"Привіт, світе", "uk", "uk"},    // the default is in the text's script
      {"", u"Hello world", "de", "de"},
      {"", u"Hello world", "ru", "en"},      // a Cyrillic default for Latin text
      {"", u"Καλημέρα κόσμε", "en", "el"},
      {"", u"1234 ...", "fr", "fr"},         // no letters: the default
  };
  for (const Case& c : cases) {
    const std::u16string text = c.text;
    EXPECT_EQ(HyphenLanguage(c.book, ScriptOf(text.data(), text.size()), c.fallback), c.language) << c.language;
  }
}

class HyphenatedParagraphs : public testing::LayoutTest {
 protected:
  // Lines of a paragraph laid out whole at the given width.
  LineArray Layout(FakeSource& source, size_t index, int32_t width, bool russianPatterns = false) {
    LineFormatter formatter(&source);
    formatter.SetGeometry(width, 0, 100000, 1, 0);
    formatter.SetHyphenate(true);
    formatter.SetJustify(true);
    // "en" is the fallback; the tests set source.language, which comes first. The flag chooses
    // between the dictionary and the built-in rule for Russian.
    formatter.SetHyphenLanguage("en", russianPatterns);
    LineArray lines;
    TextPosition p(static_cast<int32_t>(index), 0);
    formatter.LayoutParagraph(dc_, source.paragraphs[index], p, lines, 100000);
    return lines;
  }
  static bool EndsHyphenated(const LayoutLine& line) {
    // The length counts characters of the paragraph, so an added hyphen makes the text one longer.
    // A line ending in a dash of its own has equal counts and is not taken for hyphenated.
    return line.text.Count() > static_cast<uint32_t>(line.length) && line.text[line.text.Count() - 1] == u'-';
  }
};

// Paragraphs of long words from a small vocabulary, in a fixed pseudo-random order.
std::vector<std::u16string> GeneratedParagraphs(const std::vector<std::u16string>& vocabulary, int count) {
  std::vector<std::u16string> out;
  uint32_t seed = 12345;
  for (int k = 0; k < count; ++k) {
    std::u16string text;
    const int words = 6 + k % 40;
    for (int w = 0; w < words; ++w) {
      seed = seed * 1103515245u + 12345u;
      if (!text.empty()) text += u' ';
      // The high half of the seed is used because the low bits of such a generator repeat quickly:
      // with eight words, the lowest three bits would cycle every eight steps.
      text += vocabulary[(seed >> 16) % vocabulary.size()];
    }
    out.push_back(text + u".");
  }
  return out;
}

// Tries the rules as properties over 300 layouts per language, 60 paragraphs at five widths, and
// expects no exact lines.
TEST_F(HyphenatedParagraphs, NoShortLastPieceAndNoThirdHyphenInARow) {
  const std::vector<std::u16string> english = {u"characterisation", u"incomprehensibility", u"hyphenation",
                                               u"responsibilities", u"extraordinary", u"a", u"of", u"information",
                                               u"international", u"entertainment", u"typography", u"reading"};
  const std::vector<std::u16string> russian = {u"всегда", u"программирование", u"библиотека", u"достопримечательность",
                                               u"и", u"в", u"переосмысление", u"когда"};
  struct Language {
    const char* name;
    std::string tag;
    const std::vector<std::u16string>* words;
    bool russianPatterns;
  };
  const Language languages[] = {{"en", "en", &english, false},
                                {"ru built-in", "ru", &russian, false},
                                {"ru patterns", "ru", &russian, true}};
  for (const Language& language : languages) {
    SCOPED_TRACE(language.name);
    FakeSource source;
    source.language = language.tag;
    for (const std::u16string& text : GeneratedParagraphs(*language.words, 60)) source.Add(text);
    int hyphenated = 0;
    for (size_t i = 0; i < source.paragraphs.size(); ++i) {
      for (int32_t width : {120, 163, 210, 257, 333}) {
        const LineArray lines = Layout(source, i, width, language.russianPatterns);
        int32_t run = 0;
        for (size_t k = 0; k < lines.size(); ++k) {
          const LayoutLine& line = lines[k];
          const std::u16string text = TextOf(line);
          // The minimum holds for a last line that goes on with a broken word: "гда." has three
          // letters and would fail. A last line made of a whole short word, such as "и.", is
          // allowed.
          if (k + 1 == lines.size() && k > 0 && EndsHyphenated(lines[k - 1])) {
            int32_t letters = 0;
            for (char16_t c : text) letters += u_isalpha(c) ? 1 : 0;
            EXPECT_GE(letters, 4) << "paragraph " << i << " width " << width << ": " << ToUtf8(text);
          }
          if (run >= 2 && EndsHyphenated(line)) {
            // Only a line with no space nor dash to break at may be the third.
            EXPECT_EQ(text.find(u' '), std::u16string::npos) << ToUtf8(text);
          }
          // Updated after the check, so that above it run still counts the hyphenated lines
          // directly before this one.
          run = EndsHyphenated(line) ? run + 1 : 0;
          hyphenated += EndsHyphenated(line) ? 1 : 0;
        }
      }
    }
    EXPECT_GT(hyphenated, 100) << "the paragraphs must hyphenate for the rules to be tried";
  }
}

TEST_F(HyphenatedParagraphs, TheBuiltInRuleNeverLeavesATwoLetterLastLine) {
  FakeSource source;
  source.language = "ru";
  source.Add(u"Так было всегда.");
  // Room for "Так было всег-" but not for the whole of "всегда.".
  const int32_t width = Width(u"Так было всег-") + 1;
  // Guards the premise: if the whole word fitted, there would be one line and nothing to decide.
  ASSERT_LT(width, Width(u"Так было всегда."));
  const LineArray lines = Layout(source, 0, width);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(TextOf(lines[0]), u"Так было");
  EXPECT_EQ(TextOf(lines[1]), u"всегда.");
}

TEST_F(HyphenatedParagraphs, EnglishBreaksAtItsPatternsAndOnlyThere) {
  FakeSource source;
  source.language = "en-US";
  source.Add(u"Typography and hyphenation together.");
  const int32_t width = Width(u"Typography and hyphen-") + 1;
  const LineArray lines = Layout(source, 0, width);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(TextOf(lines[0]), u"Typography and hyphen-");
  EXPECT_EQ(TextOf(lines[1]).substr(0, 5), u"ation");
  // With one pixel less, the line ends at the break before: "hy-".
  const LineArray fewer = Layout(source, 0, width - 2);
  // The first width had a pixel to spare, so taking two away leaves it one short of "hyphen-".
  EXPECT_EQ(TextOf(fewer[0]), u"Typography and hy-");
}

}  // namespace
}  // namespace korvo
