/*
 * Checks text search on two levels: the plain matcher, which returns an offset in one string or
 * -1, and the reader view's find commands. In the view, the find command asks the host's dialog,
 * keeps the pattern and queues a search; running the queued command selects the hit and records
 * its position, from which find next goes on. A miss beeps, clears the selection and leaves that
 * position at the end of the part, and find next is then disabled until another search hits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reading_fixture.h"
#include "view/text_search.h"

namespace korvo {
namespace {

using testing::FictionBookOf;
using testing::NumberedLines;

TEST(TextSearchTest, FirstOccurrenceAtOrAfterTheOffset) {
  struct Case {
    std::u16string pattern;
    std::u16string text;
    int32_t from;
    int32_t expected;
  };
  // Results count from the start of the text and not from the offset given: "ab" looked for from 1
  // in "ababab" is found at 2. From 5 a single unit is left, too short for a hit, and 4 lies past
  // the end of a text of 3; both give -1, as does an empty pattern.
  const Case cases[] = {
      {u"ab", u"ababab", 0, 0},
      {u"ab", u"ababab", 1, 2},
      {u"ab", u"ababab", 5, -1},
      {u"aab", u"aaab", 0, 1},
      {u"b", u"aaab", 0, 3},
      {u"abc", u"ab", 0, -1},
      {u"", u"abc", 0, -1},
      {u"abc", u"abc", 0, 0},
      {u"abc", u"abc", 4, -1},
      // Units that share a low byte must not let the search skip a hit: U+0461 and 'a' (0x61).
      {u"\u0461a", u"x\u0461\u0461a", 0, 2},
      {u"a\u0461", u"aa\u0461", 0, 1},
      {u"\u0442\u0435\u043a\u0441\u0442", u"\u044d\u0442\u043e \u0442\u0435\u043a\u0441\u0442", 0, 4},
  };
  for (const Case& c : cases) {
    const TextSearch search(c.pattern, false);
    EXPECT_EQ(search.Find(c.text.data(), static_cast<int32_t>(c.text.size()), c.from), c.expected)
        << std::string(c.pattern.begin(), c.pattern.end());
  }
  // Ignoring case, both sides are compared lower-cased, and an offset is one of the text.
  const std::pair<std::u16string, int32_t> folded[] = {
      {u"xx WORD", 3}, {u"word", 0}, {u"wOrD", 0}, {u"WOR", -1}, {u"İWORD", 1}};
  const TextSearch word(u"WoRd", true);
  EXPECT_EQ(word.Pattern(), u"word");
  // İ lower-cases to two units, an i and a combining dot, so in the folded text the word after it
  // would begin at 2. The expected 1 is its offset in the text as given.
  for (const auto& [text, expected] : folded) {
    EXPECT_EQ(word.Find(text.data(), static_cast<int32_t>(text.size()), 0), expected);
  }
}

class FindTest : public testing::ReadingTest {
 protected:
  // "Find..." answered with the text, and the search it queues run as the idle turn would.
  static void Find(OffscreenHost& host, ReaderView& view, const std::u16string& text, bool matchCase = false) {
    // The queue is emptied before the find command, so what runs afterwards is what that command
    // queued. A cancelled dialog or an empty text queues nothing, and the loop then does nothing.
    host.SetFindAnswer({true, text, matchCase});
    host.TakeCommands();
    view.OnCommand(command::kFind);
    for (uint32_t id : host.TakeCommands()) view.OnCommand(id);
  }
  static bool Enabled(ReaderView& view, uint32_t id) {
    // Both flags start out false, so a command whose state the view leaves untouched counts as
    // disabled.
    bool enabled = false;
    bool checked = false;
    view.OnCommandUpdate(id, &enabled, &checked);
    return enabled;
  }
};

TEST_F(FindTest, FindNextStepsOverEachHitAndBeepsAfterTheLast) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("ab.txt", "ababab\nnothing here\nab"));
  EXPECT_TRUE(Enabled(*view, command::kFind));
  EXPECT_FALSE(Enabled(*view, command::kFindNext)) << "nothing to go on from";
  Find(host, *view, u"ab");
  std::vector<TextPosition> hits = {view->FindPosition()};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Enabled(*view, command::kFindNext));
    view->OnCommand(command::kFindNext);
    hits.push_back(view->FindPosition());
  }
  // The search goes on behind each hit in the same paragraph, passes over paragraph 1, which has
  // none, and ends in paragraph 2.
  EXPECT_EQ(hits, (std::vector<TextPosition>{{0, 0}, {0, 2}, {0, 4}, {2, 0}}));
  EXPECT_EQ(view->SelectionStart(), TextPosition(2, 0));
  EXPECT_EQ(view->SelectionLength(), 2);
  EXPECT_EQ(host.BeepCount(), 0);
  EXPECT_TRUE(Enabled(*view, command::kFindNext));
  view->OnCommand(command::kFindNext);
  EXPECT_EQ(host.BeepCount(), 1) << "nothing after the last hit";
  EXPECT_EQ(view->SelectionLength(), 0) << "a miss clears the selection";
  // The text has paragraphs 0 to 2, so (3, 0) lies one past the last.
  EXPECT_EQ(view->FindPosition(), TextPosition(3, 0)) << "the part's end: no wrapping";
  EXPECT_FALSE(Enabled(*view, command::kFindNext));
  view->OnCommand(command::kFindNext);
  EXPECT_EQ(host.BeepCount(), 1) << "a disabled command does nothing";
  // One search by Find(), three find next that hit and one that missed make 5; the disabled
  // command started none.
  EXPECT_EQ(host.WaitCursorCount(), 5) << "one for each search";
  EXPECT_FALSE(host.WaitCursorShown());

  Find(host, *view, u"nothing here at all");
  EXPECT_EQ(host.BeepCount(), 2);
}

TEST_F(FindTest, LetterCaseIsIgnoredUnlessAskedForAndThePatternIsKeptLowerCased) {
  struct Case {
    std::u16string pattern;
    bool matchCase;
    std::vector<TextPosition> hits;
  };
  const Case cases[] = {
      {u"Word", false, {{0, 0}, {1, 0}, {2, 0}}},
      {u"Word", true, {{2, 0}}},
      {u"WORD", true, {{1, 0}}},
      {u"ПРИВЕТ", false, {{3, 0}, {3, 7}, {3, 14}}},
      {u"Ёж", false, {{4, 0}, {4, 3}}},
      {u"ёж", true, {{4, 3}}},
  };
  for (const Case& c : cases) {
    OffscreenHost host(300, 200);
    auto view = Show(host, Write("case.txt", "word\nWORD\nWord\nпривет Привет ПРИВЕТ\nЁЖ ёж"));
    Find(host, *view, c.pattern, c.matchCase);
    std::vector<TextPosition> hits;
    // A miss clears the selection, which ends the loop. The limit of 10 keeps a search that does
    // not advance from looping for ever and lets the comparison fail instead.
    while (view->SelectionLength() > 0 && hits.size() < 10) {
      hits.push_back(view->FindPosition());
      view->OnCommand(command::kFindNext);
    }
    EXPECT_EQ(hits, c.hits) << std::string(c.pattern.begin(), c.pattern.end()) << c.matchCase;
  }
  // The dialog opens next time with what is stored: the lower-cased pattern and the flag.
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("case.txt", "Some Words"));
  Find(host, *view, u"WoRdS");
  EXPECT_EQ(view->Pattern(), u"words");
  // The hit has left "Words" selected, and a selection would fill the dialog in place of the
  // stored pattern, so it is cleared first.
  view->SetSelection(TextPosition(), 0);
  host.SetFindAnswer({});
  view->OnCommand(command::kFind);
  EXPECT_EQ(host.FindPrefill(), u"words");
  EXPECT_FALSE(host.FindPrefillMatchCase());
  EXPECT_TRUE(host.TakeCommands().empty()) << "Cancel searches nothing";
}

TEST_F(FindTest, AHitOnThePageOnlyHighlightsAndOneFurtherOnIsAJumpBackCanUndo) {
  OffscreenHost host(300, 200);
  // The line put in front moves the 200 numbered ones to paragraphs 1 to 200, which leaves the
  // needle in paragraph 201.
  std::string text = NumberedLines(200) + "\nneedle in the hay";
  auto view = Show(host, Write("hay.txt", "Line with a pin\n" + text));
  Find(host, *view, u"pin");
  EXPECT_EQ(view->FindPosition(), TextPosition(0, 12));
  EXPECT_EQ(Top(*view), TextPosition()) << "already on screen";
  EXPECT_TRUE(view->Jumps().Empty());
  EXPECT_EQ(view->SelectionLength(), 3);

  Find(host, *view, u"needle");
  EXPECT_EQ(view->FindPosition(), TextPosition(201, 0));
  // Top at or before the hit and End() after it: the hit is on the page shown, wherever on that
  // page the view puts it.
  EXPECT_LE(Top(*view), view->FindPosition());
  EXPECT_GT(view->Formatter()->End(), view->FindPosition());
  // A single entry, the start of the book: the search for "pin" has pushed nothing.
  EXPECT_EQ(view->Jumps().Entries(), std::vector<TextPosition>{TextPosition()});
  // The highlight is painted on the page that shows it.
  host.Invalidate(nullptr);
  view->OnPaint();
  const ColorRef lit = view->Colors()[ColorTable::kHighlightedBackground];
  int litPixels = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) litPixels += host.Image().Pixel(x, y) == lit;
  EXPECT_GT(litPixels, 50);
  view->OnCommand(command::kBack);
  EXPECT_EQ(Top(*view), TextPosition());
}

TEST_F(FindTest, MatchesNeverSpanParagraphsAndEveryPatternIsSafe) {
  const std::string cp1251 = "end of one\nstart of the next\n\n\xcf\xf0\xe8\xe2\xe5\xf2 world";
  struct Case {
    std::u16string pattern;
    bool found;
    TextPosition hit;
  };
  const std::u16string longPattern(10000, u'x');
  const Case cases[] = {
      {u"one start", false, {}},  // across the paragraph break
      {u"one\r\nstart", false, {}},
      {u" ", true, {0, 3}},
      {u"   ", false, {}},
      {u"日本", false, {}},  // not in the book's code page at all
      {u"привет", true, {3, 0}},
      {longPattern, false, {}},
      {std::u16string(1, u'\0'), false, {}},
  };
  for (const Case& c : cases) {
    OffscreenHost host(300, 200);
    auto view = Show(host, Write("cp1251.txt", cp1251));
    Find(host, *view, c.pattern);
    // A hit is silent and a miss beeps once; the count is taken before the commands below, which
    // may beep themselves.
    EXPECT_EQ(host.BeepCount(), c.found ? 0 : 1) << c.pattern.size();
    if (c.found) {
      EXPECT_EQ(view->FindPosition(), c.hit);
    }
    // The view stays usable.
    view->OnCommand(command::kPageForward);
    view->OnCommand(command::kFindNext);
  }
  // An empty text from the dialog changes nothing.
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("cp1251.txt", cp1251));
  Find(host, *view, u"end");
  host.TakeCommands();
  host.SetFindAnswer({true, u"", false});
  // Accepting the dialog with an empty text works like Cancel: no search is queued and "end" stays
  // stored.
  view->OnCommand(command::kFind);
  EXPECT_TRUE(host.TakeCommands().empty());
  EXPECT_EQ(view->Pattern(), u"end");
}

TEST_F(FindTest, TheSelectionFillsTheDialogAndANewBookTurnsFindNextOff) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("one.txt", "alpha beta gamma\nbeta"));
  view->SetSelection(TextPosition(0, 6), 4);
  host.SetFindAnswer({});
  view->OnCommand(command::kFind);
  EXPECT_EQ(host.FindPrefill(), u"beta");
  Find(host, *view, u"beta");
  EXPECT_TRUE(Enabled(*view, command::kFindNext));
  view->SetBook(OpenBook(Write("two.txt", "beta beta beta"), bookOptions_));
  EXPECT_FALSE(Enabled(*view, command::kFindNext));
  EXPECT_EQ(view->Pattern(), u"beta") << "kept for the next Find...";
  // The new book starts with the find position at its end, as after a miss, so no place in the old
  // book is carried over into it.
  EXPECT_EQ(view->FindPosition(), view->Formatter()->DocumentEnd());
  // The same after the book has been read in another format or encoding.
  Find(host, *view, u"beta");
  ASSERT_TRUE(Enabled(*view, command::kFindNext));
  view->ForgetFindPosition();
  EXPECT_FALSE(Enabled(*view, command::kFindNext));
}

TEST_F(FindTest, ASearchInANotesBodyStaysInThatPart) {
  const std::string book = FictionBookOf(
      "<body><section><p>Main text with a <a l:href=\"#n1\" type=\"note\">[1]</a> note.</p></section></body>"
      "<body name=\"notes\"><section id=\"n1\"><p>The note says hello.</p><p>hello again</p></section></body>");
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("notes.fb2", book));
  Find(host, *view, u"hello");
  EXPECT_EQ(host.BeepCount(), 1) << "the main body has no hello";
  // The same search misses while part 0 is shown and hits once the page is in part 1: it covers
  // the part on screen, not the whole book.
  view->GoTo(TextPosition(0, 0, 1));
  Find(host, *view, u"hello");
  EXPECT_EQ(host.BeepCount(), 1);
  EXPECT_EQ(view->FindPosition().part, 1);
  view->OnCommand(command::kFindNext);
  EXPECT_EQ(view->FindPosition().part, 1);
  EXPECT_EQ(view->SelectionStart().part, 1);
}

}  // namespace
}  // namespace korvo
