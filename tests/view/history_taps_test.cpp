/*
 * Checks how a reader gets about and back: the history of places, what taps do on links,
 * bookmarks, words, the page and the status strip, stepping through a folder of pictures, and
 * looking words up. The history is tested alone first, then through the view, where a jump pushes
 * the place it leaves and the back and forward commands move along those places. A place is a
 * paragraph, an offset and a part, with part -1 for the dictionary; leaving the dictionary relies
 * on the book's place having been pushed before the view went there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/utf.h"
#include "dictionary/dictionary_fixture.h"
#include "reading_fixture.h"
#include "support/picture_builder.h"
#include "layout/line_formatter.h"
#include "view/history.h"

namespace korvo {
namespace {

using testing::FictionBookOf;
using testing::NumberedLines;

TEST(HistoryTest, AHundredPlacesAreKeptAndBackWalksThemAll) {
  History history;
  // The loop pushes 101 places, 0 to 100, one more than are kept, so place 0 falls out and 1
  // becomes the oldest.
  for (int i = 0; i <= 100; ++i) history.Push(TextPosition(i, 0));
  ASSERT_EQ(history.Size(), 100u);
  EXPECT_EQ(history.Entries().front(), TextPosition(1, 0)) << "the oldest went";
  // The walk starts from a place that was not pushed. Back() is told where the reader stands so
  // that Forward() can return there; each target is therefore handed in as the next current place.
  TextPosition at(500, 0);
  TextPosition target;
  int backs = 0;
  while (history.Back(at, &target)) {
    ++backs;
    at = target;
  }
  EXPECT_EQ(backs, 100);
  EXPECT_EQ(at, TextPosition(1, 0));
  EXPECT_FALSE(history.CanBack());
  EXPECT_TRUE(history.CanForward());
}

TEST(HistoryTest, StepsKeepThePlaceTheyLeftAndAJumpForgetsWhatLayAhead) {
  struct Step {
    char action;  // 'p' push the current place, 'b' back, 'f' forward, 'm' move without a jump
    int32_t to;   // 'm': the new current paragraph
    int32_t expected;  // the current paragraph after the step
  };
  // The first case runs like this: 0 is pushed, the reader moves to 10 and on to 12, Back gives 0
  // and keeps 12, and Forward gives 12, not the 10 where the jump landed. The second list of each
  // case is what the history holds at the end: 12 is not in it once Forward has returned there.
  const std::vector<std::pair<std::vector<Step>, std::vector<int32_t>>> cases = {
      // Back then Forward returns to the place left, also when it was reached by page steps.
      {{{'p', 0, 0}, {'m', 10, 10}, {'m', 12, 12}, {'b', 0, 0}, {'f', 0, 12}}, {0}},
      // Back, Back, Forward, Forward retrace the jumps in order.
      {{{'p', 0, 0}, {'m', 10, 10}, {'p', 0, 10}, {'m', 20, 20}, {'b', 0, 10}, {'b', 0, 0}, {'f', 0, 10},
        {'f', 0, 20}, {'f', 0, 20}},
       {0, 10}},
      // Back, Back, then a jump: the places ahead are gone, Forward does nothing.
      {{{'p', 0, 0}, {'m', 10, 10}, {'p', 0, 10}, {'m', 20, 20}, {'b', 0, 10}, {'b', 0, 0}, {'p', 0, 0},
        {'m', 30, 30}, {'f', 0, 30}},
       {0}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    History history;
    TextPosition current;
    for (const Step& step : cases[n].first) {
      TextPosition target;
      switch (step.action) {
        case 'p': history.Push(current); break;
        case 'm': current = TextPosition(step.to, 0); break;
        // Back and Forward change the current place only when the history had one to give; a step
        // that fails leaves the reader where he was, which the last 'f' of the second and third
        // cases checks.
        case 'b':
          if (history.Back(current, &target)) current = target;
          break;
        case 'f':
          if (history.Forward(current, &target)) current = target;
          break;
      }
      EXPECT_EQ(current.paragraph, step.expected) << "case " << n;
    }
    std::vector<int32_t> entries;
    for (const TextPosition& p : history.Entries()) entries.push_back(p.paragraph);
    EXPECT_EQ(entries, cases[n].second) << "case " << n;
    EXPECT_FALSE(history.CanForward()) << "case " << n;
  }
}

TEST(HistoryTest, TheDictionaryIsLeftForTheLastPlaceInTheBook) {
  History history;
  history.Push(TextPosition(7, 0, 0));   // the book, when the first word was looked up
  history.Push(TextPosition(3, 0, -1));  // the dictionary, when the second was
  TextPosition inBook;
  ASSERT_TRUE(history.LastOutsideDictionary(&inBook));
  EXPECT_EQ(inBook, TextPosition(7, 0, 0));
  TextPosition target;
  // One call passes over the dictionary's entry and lands on the book's, at index 0, where a plain
  // Back() would have stopped at (3, 0, -1) first.
  ASSERT_TRUE(history.BackOutOfDictionary(TextPosition(9, 0, -1), &target));
  EXPECT_EQ(target, TextPosition(7, 0, 0));
  EXPECT_EQ(history.CursorIndex(), 0);
  EXPECT_TRUE(history.CanForward());

  // With no dictionary attached, a line formatter turns part -1 into part 0, so an entry left over
  // here would lead to an unrelated place in the book.
  history.ForgetDictionary();
  for (const TextPosition& p : history.Entries()) EXPECT_GE(p.part, 0);
  History empty;
  EXPECT_FALSE(empty.LastOutsideDictionary(&inBook));
  EXPECT_FALSE(empty.BackOutOfDictionary(TextPosition(), &target));
}

class TapTest : public testing::ReadingTest {
 protected:
  // Four links for four outcomes: a note with text, an anchor that is not there, an address
  // outside the book and a section without content. The thirty filler paragraphs give the main
  // text a further page to turn to.
  std::string LinkedBook() {
    std::string paragraphs;
    for (int i = 0; i < 30; ++i) paragraphs += "<p>Filler paragraph " + std::to_string(i) + " of the story.</p>";
    return FictionBookOf(
        "<body><section><p>See <a l:href=\"#note1\">the note</a>, <a l:href=\"#nowhere\">a lost one</a>, "
        "<a l:href=\"http://example.com/\">the web</a> and <a l:href=\"#empty\">an empty one</a>.</p>" +
        paragraphs +
        "</section></body><body name=\"notes\"><section id=\"note1\"><p>The first note.</p></section>"
        "<section id=\"empty\"></section></body>");
  }
  // A FictionBook section begins with an empty paragraph: the links are in the second.
  static Point OnLinks(ReaderView& view, int32_t offset) { return PointOf(view, TextPosition(1, offset)); }
};

TEST_F(TapTest, LinksJumpToTheirAnchorsAndTheRestOnlyBeep) {
  struct Case {
    int32_t offset;  // the character tapped in the first paragraph
    bool jumps;
    int beeps;
  };
  // "See the note, a lost one, the web and an empty one."
  const Case cases[] = {{4, true, 0}, {11, true, 0}, {14, false, 1}, {27, false, 1}, {0, false, 0}};
  // Offsets 4 and 11 are the first and last letters of "the note", 14 and 27 fall in the lost link
  // and the web link, and 0 is plain text, where nothing beeps because there is no link to fail.
  for (const Case& c : cases) {
    OffscreenHost host(400, 300);
    auto view = Show(host, Write("links.fb2", LinkedBook()));
    ASSERT_EQ(view->Formatter()->ColumnLines(0).Line(0).start, TextPosition());
    Tap(*view, OnLinks(*view, c.offset));
    EXPECT_EQ(host.BeepCount(), c.beeps) << c.offset;
    if (c.jumps) {
      EXPECT_EQ(Top(*view).part, 1) << c.offset;
      EXPECT_EQ(view->Jumps().Entries(), std::vector<TextPosition>{TextPosition()});
      bool enabled = false;
      view->OnCommandUpdate(command::kBack, &enabled, nullptr);
      EXPECT_TRUE(enabled);
      view->OnCommand(command::kBack);
      EXPECT_EQ(Top(*view), TextPosition());
      view->OnCommandUpdate(command::kForward, &enabled, nullptr);
      EXPECT_TRUE(enabled);
    } else {
      EXPECT_EQ(Top(*view).part, 0) << c.offset;
      EXPECT_TRUE(view->Jumps().Empty()) << c.offset;
    }
  }
  // A note whose body holds nothing: a beep or a jump, and the view goes on.
  OffscreenHost host(400, 300);
  auto view = Show(host, Write("links.fb2", LinkedBook()));
  Tap(*view, OnLinks(*view, 40));  // "an empty one"
  // Exactly one of the two must happen, and which one is left open. A tap without effect would
  // give 0, and a beep on top of a jump 2.
  EXPECT_EQ(host.BeepCount() + static_cast<int>(view->Jumps().Size()), 1);
  view->OnCommand(command::kPageForward);
  EXPECT_GT(Top(*view), TextPosition());
}

TEST_F(TapTest, ATapNearABookmarkShowsItsNoteAndTheNextTapClosesIt) {
  struct Case {
    int32_t offset;
    bool note;
  };
  const Case cases[] = {{4, true}, {5, true}, {6, true}, {7, false}, {3, false}};
  // The bookmark stands at offset 4 and answers to taps on 4, 5 and 6: in this line its reach goes
  // two characters past the place and none before it.
  for (const Case& c : cases) {
    OffscreenHost host(400, 300);
    auto view = Show(host, Write("marked.txt", "The marked paragraph of the text\n" + NumberedLines(100)));
    Store(*view)->AddBookmark(u"Remember this", TextPosition(0, 4));
    host.Invalidate(nullptr);
    view->OnPaint();
    Tap(*view, PointOf(*view, TextPosition(0, c.offset)));
    EXPECT_EQ(view->PopupVisible(), c.note) << c.offset;
    if (!c.note) continue;
    EXPECT_EQ(view->PopupText(), u"Remember this");
    const Rect note = view->PopupRect();
    EXPECT_TRUE(host.UpdateRect().IsEmpty()) << "drawn at once";
    // The same spot again, on the bookmark itself: an open note takes the tap first, so it closes
    // and is not opened anew.
    Tap(*view, PointOf(*view, TextPosition(0, c.offset)));
    EXPECT_FALSE(view->PopupVisible());
    EXPECT_EQ(host.UpdateRect(), note) << "its place is painted again";
    EXPECT_EQ(Top(*view), TextPosition()) << "the closing tap does nothing else";
  }
}

TEST_F(TapTest, WithoutADictionaryATapTurnsThePageByItsHalf) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("lines.txt", NumberedLines(300)));
  view->OnCommand(command::kPageForward);
  view->OnCommand(command::kPageForward);
  const TextPosition third = Top(*view);
  Tap(*view, Point{150, 40});  // the upper half
  EXPECT_LT(Top(*view), third);
  Tap(*view, Point{150, 150});
  EXPECT_EQ(Top(*view), third);
  Tap(*view, Point{150, 150});
  EXPECT_GT(Top(*view), third);
  EXPECT_TRUE(view->Jumps().Empty()) << "page turns are no jumps";
}

TEST_F(TapTest, WithADictionaryATapLooksTheWordUpAndTurnsNoPage) {
  Set(param::kDictionary, u"3?/nowhere/en.dic");
  OffscreenHost host(400, 300);
  auto view = Show(host, Write("words.txt", "Don't-stop  reading, Мир!\n" + NumberedLines(100)));
  ASSERT_EQ(view->CurrentDictionaryName(), u"/nowhere/en.dic");
  std::vector<std::u16string> words;
  // The hook receives the word in place of a real look-up, so the file named in the setting need
  // not exist.
  view->SetWordLookUp([&](const std::u16string& word) { words.push_back(word); });
  // The two spaces read as one: "Don't-stop reading, Мир!"
  for (int32_t offset : {0, 4, 9, 10, 13, 20, 22}) Tap(*view, PointOf(*view, TextPosition(0, offset)));
  // The taps fall on 0, 4, 9, 10, 13, 20 and 22. The first three are in "Don't-stop", which its
  // apostrophe and hyphen do not split; 10 is the space, which counts for the word after it, so it
  // gives "reading" as 13 does; 20 and 22 are the two ends of "Мир".
  EXPECT_EQ(words, (std::vector<std::u16string>{u"Don't-stop", u"Don't-stop", u"Don't-stop", u"reading",
                                                 u"reading", u"Мир", u"Мир"}));
  Tap(*view, PointOf(*view, TextPosition(0, 23)));  // "!", with nothing after it
  Tap(*view, Point{395, PointOf(*view, TextPosition(0, 0)).y});  // past the line's end: no character
  EXPECT_EQ(words.size(), 7u);
  EXPECT_EQ(Top(*view), TextPosition()) << "no page turns";
}

TEST_F(TapTest, TheDictionaryListNamesItsCurrentEntry) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"", u":Disable"},
      {u"1", u":SlovoEd"},
      {u"2?/a.dic", u":Lingvo"},
      {u"4?/a.dic?*/b.dic", u"/b.dic"},
      {u"9?/a.dic", u":Disable"},
      {u"x", u":Disable"},
      {u"99999999999999999999", u":Disable"},
  };
  // The number before the first ? picks the entry: 1 and 2 are built-in names and the paths count
  // from 3, so 4 is the second path. An empty value, a letter, a number beyond the list and one
  // too large to hold all fall back to ":Disable".
  for (const auto& [value, name] : cases) {
    Set(param::kDictionary, value);
    OffscreenHost host(400, 300);
    auto view = Show(host, Write("book.txt", NumberedLines(10)));
    EXPECT_EQ(view->CurrentDictionaryName(), name) << ToUtf8(value);
  }

  // The view keeps the name it took until it attaches a dictionary again: the list edited by
  // the dialog counts from the next look-up or menu choice.
  Set(param::kDictionary, u"1?/a.dic");
  OffscreenHost host(400, 300);
  auto view = Show(host, Write("book.txt", NumberedLines(10)));
  ASSERT_EQ(view->CurrentDictionaryName(), u":SlovoEd");
  Set(param::kDictionary, u"0?/a.dic");
  EXPECT_EQ(view->CurrentDictionaryName(), u":SlovoEd");
  // The command replaces just the number: the setting had been changed to 0?/a.dic behind the
  // view, and the value written keeps its list of paths.
  view->OnCommand(command::kDictionaryFirst + 2);
  EXPECT_EQ(view->CurrentDictionaryName(), u":Lingvo");
  EXPECT_EQ(Settings::GetString(param::kSection, param::kDictionary), u"2?/a.dic");
}

TEST_F(TapTest, TheStatusStripStepsSectionsAndJumpsAlongTheGauge) {
  Set(param::kShowProgress, 1);
  Set(param::kProgressBar, static_cast<int32_t>(kProgressPosition));
  std::string body;
  for (int s = 0; s < 8; ++s) {
    body += "<section><title><p>Chapter " + std::to_string(s) + "</p></title>";
    for (int p = 0; p < 20; ++p) body += "<p>Text of chapter " + std::to_string(s) + ", a line of it.</p>";
    body += "</section>";
  }
  OffscreenHost host(400, 300);
  auto view = Show(host, Write("chapters.fb2", FictionBookOf("<body>" + body + "</body>")));
  // Five pixels up from the bottom lies in the strip, and right is where the fields at its right
  // begin, so taps to the left of that meet the gauge and its two ends.
  const int32_t strip = view->PageHeight() - 5;
  const int32_t right = view->PageWidth() - view->Status().RightWidth();
  ASSERT_GT(view->Status().RightWidth(), 0);
  const BookmarkStore* store = Store(*view);
  ASSERT_EQ(store->EntryCount(), 8);

  Tap(*view, Point{right - 10, strip});  // the right end of the gauge
  // The reader stood at the start of the book, so the step forward ends at entry 1 and the step
  // back below returns to entry 0. Both count as jumps.
  EXPECT_EQ(Top(*view), store->Entries()[1].position);
  EXPECT_EQ(view->Jumps().Size(), 1u);
  Tap(*view, Point{5, strip});  // the left end
  EXPECT_EQ(Top(*view), store->Entries()[0].position);
  EXPECT_EQ(view->Jumps().Size(), 2u);

  // The gauge: the middle of it is the middle of the book.
  Tap(*view, Point{14 + (right - 28) / 2, strip});
  // The tap allows 14 pixels for each end: with right at 300 the gauge would be 272 wide and its
  // middle at 14 + 136 = 150.
  EXPECT_EQ(view->Jumps().Size(), 3u);
  const int32_t length = view->GetBook()->PartLength(0);
  const int32_t at = view->GetBook()->AbsoluteOffset(Top(*view));
  EXPECT_LE(at, length / 2);
  EXPECT_GE(view->GetBook()->AbsoluteOffset(view->Formatter()->End()), length / 2);

  // The fields: nothing outside the dictionary.
  const TextPosition before = Top(*view);
  Tap(*view, Point{view->PageWidth() - 2, strip});
  EXPECT_EQ(Top(*view), before);
  EXPECT_EQ(view->Jumps().Size(), 3u);
}

TEST_F(TapTest, DoubleTapsToggleFullScreenAboveTheStatusBarAndTheWheelTurnsPages) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("lines.txt", NumberedLines(300)));
  host.TakeCommands();
  view->OnLButtonDblClk(Point{100, 50});
  view->OnLButtonDblClk(Point{100, 199});  // the status bar's height counts while it is hidden
  EXPECT_EQ(host.TakeCommands(), std::vector<uint32_t>{command::kFullscreen});

  view->OnMouseWheel(1);
  view->OnMouseWheel(-1);
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{command::kPageForward, command::kPageBackward}));
  // A spin over a slow page leaves one turn waiting, as a held key does.
  view->OnMouseWheel(3);
  view->OnMouseWheel(2);
  // A turn by 3 and one by 2, with the queue not emptied between them, leave a single command: the
  // amount does not multiply the page turns, and a turn already waiting is not queued again.
  EXPECT_EQ(host.TakeCommands(), std::vector<uint32_t>{command::kPageForward});
}

class PictureStepTest : public testing::ReadingTest {
 protected:
  std::string Png(int width) {
    testing::PngPicture picture;
    picture.width = width;
    picture.height = 8;
    picture.samples.assign(static_cast<size_t>(width) * 8 * 3, 0x80);
    return testing::EncodePng(picture);
  }
};

TEST_F(PictureStepTest, BackAndForwardWalkTheFoldersPicturesInItsOrder) {
  const std::string jpeg = testing::EncodeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 0x40));
  const std::u16string folder = Write("pictures/a.jpg", jpeg);
  Write("pictures/b.PNG", Png(8));
  Write("pictures/c.txt", "not a picture");
  Write("pictures/d.jpeg", jpeg);
  // A name that does not open as a book at all: a pipe.
  const std::string pipe = ToUtf8(folder.substr(0, folder.rfind(u'/') + 1)) + "e.png";
  // Opening a pipe for reading normally waits for a writer, and nothing writes to this one, so
  // stepping onto it has to pass it over and not hang.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Write("pictures/sub.jpg/x.txt", "a folder that looks like a picture");
  // folder holds the path of a.jpg and not of the folder, so the name is cut off behind the last
  // slash, here and for the pipe above.
  const std::u16string dir = folder.substr(0, folder.rfind(u'/') + 1);
  // The order the folder lists them in, pictures only.
  std::vector<std::u16string> order;
  // The expected order is taken from FolderFiles() and not written down, so the test holds in
  // whatever order that returns the names.
  for (const std::u16string& name : FolderFiles(dir)) {
    const std::u16string lower = [&] {
      std::u16string l = name;
      for (char16_t& c : l) c = c >= u'A' && c <= u'Z' ? c + 32 : c;
      return l;
    }();
    if (lower != u"c.txt") order.push_back(name);
  }
  ASSERT_EQ(order.size(), 4u) << "sub.jpg is a folder";
  // The pictures that open, in order; e.png is passed over.
  std::vector<std::u16string> good;
  for (const std::u16string& name : order) {
    if (name != u"e.png") good.push_back(name);
  }

  OffscreenHost host(200, 200);
  auto view = Show(host, dir + good[0]);
  bool enabled = false;
  view->OnCommandUpdate(command::kBack, &enabled, nullptr);
  EXPECT_TRUE(enabled) << "always, in a picture document";
  view->OnCommand(command::kBack);
  EXPECT_EQ(view->GetBook()->Path(), dir + good[0]) << "backward stops at the first";
  std::vector<std::u16string> walk;
  for (int i = 0; i < 3; ++i) {
    view->OnCommand(command::kForward);
    walk.push_back(host.Title());
    EXPECT_EQ(view->GetBook()->Path(), dir + host.Title());
  }
  EXPECT_EQ(walk, (std::vector<std::u16string>{good[1], good[2], good[0]})) << "forward wraps round";
  // A history would lead back to good[2], from which the wrap came; the step goes by the folder's
  // order instead and finds nothing before the first picture.
  view->OnCommand(command::kBack);
  EXPECT_EQ(view->GetBook()->Path(), dir + good[0]);
  view->OnCommand(command::kForward);
  view->OnCommand(command::kForward);
  view->OnCommand(command::kBack);
  EXPECT_EQ(host.Title(), good[1]);
}

}  // namespace
}  // namespace korvo

namespace korvo {
namespace {

class NoteTest : public testing::ReadingTest {};

TEST_F(NoteTest, ANoteLargerThanThePageIsCutToItAndNoPageIsTooSmall) {
  std::u16string huge;
  for (int i = 0; i < 3000; ++i) huge += u"word ";
  huge += u"\r\n\r\nand a last paragraph";
  struct Case {
    int32_t width, height;
    Point at;
  };
  // One note in the middle, two in opposite corners, where it would hang over the edge if it were
  // not moved, and two pages so small that little or no room is left for it.
  const Case cases[] = {{300, 200, {150, 100}}, {300, 200, {0, 0}}, {300, 200, {299, 199}},
                        {40, 30, {20, 15}}, {8, 8, {4, 4}}};
  for (const Case& c : cases) {
    OffscreenHost host(c.width, c.height);
    auto view = Show(host, Write("lines.txt", testing::NumberedLines(50)));
    view->ShowNote(c.at, huge);
    ASSERT_TRUE(view->PopupVisible());
    const Rect r = view->PopupRect();
    // The height may be the text area less 21, with 0 as the floor, plus 4; the width goes the
    // same way from the column, with 400 as its ceiling, plus 6. On the 8 by 8 page the
    // differences are negative, so the limits come to 4 high and 6 wide.
    EXPECT_LE(r.Height(), std::max(view->TextHeight() - 21, 0) + 4) << c.width;
    EXPECT_LE(r.Width(), std::max(std::min(view->ColumnWidth() - 21, 400), 0) + 6) << c.width;
    // Pages narrower than 40 are checked for the note's size alone; there it need not lie between
    // the edges.
    if (c.width >= 40) {
      EXPECT_GE(r.left, 0);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.right, c.width);
      EXPECT_LE(r.bottom, c.height);
    }
    host.Invalidate(nullptr);
    view->OnPaint();
    Tap(*view, c.at);
    EXPECT_FALSE(view->PopupVisible());
  }
}

}  // namespace
}  // namespace korvo

namespace korvo {
namespace {

class DictionaryPartTest : public testing::ReadingTest {};

TEST_F(DictionaryPartTest, APageCanStartInTheDictionaryOnlyWhileTheBookHasOne) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("book.txt", testing::NumberedLines(300)));
  std::unique_ptr<Book> words = OpenBook(Write("words.txt", testing::NumberedLines(80)), bookOptions_);
  LineFormatter formatter(view->GetBook());
  formatter.SetTop(TextPosition(5, 0, -1));
  EXPECT_EQ(formatter.Top(), TextPosition(5, 0, 0)) << "no dictionary: the book's first part";

  view->GetBook()->SetDictionaryDocument(words->MainDocument());
  formatter.SetTop(TextPosition(5, 0, -1));
  EXPECT_EQ(formatter.Top(), TextPosition(5, 0, -1));
  formatter.SetTop(TextPosition(500, 0, -1));
  // Eighty lines are the paragraphs 0 to 79, so 500 is pulled back to the last one.
  EXPECT_EQ(formatter.Top(), TextPosition(79, 0, -1)) << "kept within the dictionary's lines";
  formatter.SetTop(TextPosition(5, 0, -2));
  EXPECT_EQ(formatter.Top().part, 0);
  view->GetBook()->SetDictionaryDocument(nullptr);
}

TEST_F(DictionaryPartTest, OkLeavesTheDictionaryForThePlaceItWasEnteredFrom) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("book.txt", testing::NumberedLines(300)));
  std::unique_ptr<Book> words = OpenBook(Write("words.txt", testing::NumberedLines(80)), bookOptions_);
  view->GetBook()->SetDictionaryDocument(words->MainDocument());
  EXPECT_FALSE(view->OnCommand(command::kLeaveDictionary)) << "only while the dictionary is shown";

  view->OnCommand(command::kPageForward);
  const TextPosition place = Top(*view);
  view->PushHistory();  // as a look-up does
  view->GoTo(TextPosition(10, 0, -1));
  // This push records (10, 0, -1), a place in the dictionary itself, which kLeaveDictionary has to
  // pass over to reach the place in the book beneath it.
  view->PushHistory();  // a second look-up, from within the dictionary
  view->GoTo(TextPosition(40, 0, -1));
  ASSERT_EQ(Top(*view).part, -1);
  EXPECT_EQ(view->ReadingPosition(), place) << "the dictionary is not where the reader is";

  EXPECT_TRUE(view->OnCommand(command::kLeaveDictionary));
  EXPECT_EQ(Top(*view), place);
  bool enabled = false;
  view->OnCommandUpdate(command::kForward, &enabled, nullptr);
  EXPECT_TRUE(enabled) << "the dictionary can be gone back to";
  view->GetBook()->SetDictionaryDocument(nullptr);
}

}  // namespace
}  // namespace korvo

namespace korvo {
namespace {

class LookUpTest : public testing::ReadingTest {
 protected:
  // The headword line at the top of the page.
  static std::u16string TopLine(ReaderView& view) {
    // The part is fixed at -1 and just the paragraph is taken from the top of the page, so the
    // tests assert that the dictionary is shown before they call this.
    const Paragraph line = view.GetBook()->GetParagraph(-1, Top(view).paragraph);
    return std::u16string(line.text.begin(), line.text.begin() + line.length);
  }
  testing::TempDir dictionaries_;
};

TEST_F(LookUpTest, ATapAndTheSelectionShowTheirWordsEntryAndOkGoesBack) {
  const std::string path = testing::CompileEntries(
      dictionaries_, {{"apple", "A fruit."}, {"read", "To look at words."}, {"zebra", "A striped horse."}});
  Set(param::kDictionary, (u"3?" + FromUtf8(path)).c_str());
  OffscreenHost host(400, 300);
  auto view = Show(host, Write("book.txt", "Apples reading\n" + testing::NumberedLines(100)));
  view->OnCommand(command::kPageForward);
  view->OnCommand(command::kPageBackward);
  const TextPosition place = Top(*view);

  // Offset 9 is inside "reading", which starts at 7. The dictionary has no such headword, so the
  // entry shown is that of "read", while the word remembered is the one in the text.
  Tap(*view, PointOf(*view, TextPosition(0, 9)));
  ASSERT_EQ(Top(*view).part, -1) << "the tapped word's entry is shown";
  EXPECT_EQ(TopLine(*view), u"read");
  EXPECT_EQ(view->LastLookedUpWord(), u"reading");
  EXPECT_TRUE(view->OnCommand(command::kLeaveDictionary));
  EXPECT_EQ(Top(*view), place);

  view->SetSelection(TextPosition(0, 0), 6);
  view->OnCommand(command::kLookUpInDictionary);
  ASSERT_EQ(Top(*view).part, -1);
  EXPECT_EQ(TopLine(*view), u"apple") << "the selection is looked up, its plural too";
  EXPECT_TRUE(view->OnCommand(command::kLeaveDictionary));
  EXPECT_EQ(Top(*view), place);
}

TEST_F(LookUpTest, ADictionaryThatDoesNotOpenSaysSoAndBuiltInsLeaveThePage) {
  const struct Case {
    const char16_t* value;
    size_t messages;
    const char16_t* clipboard;  // what the outside dictionary was handed
  } cases[] = {
      {u"3?/nowhere/en.dic", 1, u""},
      {u"1", 0, u"reading"},  // ":SlovoEd"
      {u"2", 0, u""},         // ":Lingvo"
  };
  // The three values end in three ways: a file that cannot be opened gives one error box, 1 puts
  // the word on the clipboard, and 2 does neither. In each case the page stays where it was and no
  // dictionary document is attached.
  for (const Case& c : cases) {
    Set(param::kDictionary, c.value);
    OffscreenHost host(400, 300);
    auto view = Show(host, Write("book.txt", "Apples reading\n" + testing::NumberedLines(100)));
    Tap(*view, PointOf(*view, TextPosition(0, 9)));
    EXPECT_EQ(Top(*view), TextPosition()) << ToUtf8(c.value);
    EXPECT_FALSE(view->GetBook()->DictionaryDocument()) << ToUtf8(c.value);
    ASSERT_EQ(host.Messages().size(), c.messages) << ToUtf8(c.value);
    if (c.messages) {
      EXPECT_EQ(host.Messages()[0].caption, u"Error");
    }
    EXPECT_EQ(host.ClipboardText(), c.clipboard) << ToUtf8(c.value);
  }
}

}  // namespace
}  // namespace korvo

namespace korvo {
namespace {

TEST_F(LookUpTest, ChoosingAnotherDictionaryShowsTheLastWordInIt) {
  const std::string first = testing::CompileEntries(dictionaries_, {{"read", "To look at words."}}, 0x0409,
                                                    65536, "first.dic");
  const std::string second = testing::CompileEntries(
      dictionaries_, {{"apple", "A fruit."}, {"read", "Again."}, {"zebra", "A horse."}}, 0x0409, 65536, "second.dic");
  const std::string third = testing::CompileEntries(dictionaries_, {{"bee", "An insect."}, {"cat", "A pet."}},
                                                    0x0409, 65536, "third.dic");
  Set(param::kDictionary, (u"3?" + FromUtf8(first) + u"?" + FromUtf8(second) + u"?" + FromUtf8(third)).c_str());
  OffscreenHost host(400, 300);
  auto view = Show(host, Write("book.txt", "Apples reading\n" + testing::NumberedLines(100)));
  Tap(*view, PointOf(*view, TextPosition(0, 9)));
  ASSERT_EQ(Top(*view).part, -1);

  // The menu counts as the setting does: 3 is the first file, so + 4 is the second and + 5 the
  // third. Choosing one while the dictionary is shown looks up the remembered "reading" again.
  EXPECT_TRUE(view->OnCommand(command::kDictionaryFirst + 4));
  EXPECT_EQ(view->CurrentDictionaryName(), FromUtf8(second));
  ASSERT_EQ(Top(*view).part, -1);
  EXPECT_EQ(TopLine(*view), u"read") << "the last word, in the new dictionary";

  // The third dictionary has no "read", yet the view stays in part -1 and does not drop back to
  // the book.
  view->OnCommand(command::kDictionaryFirst + 5);
  EXPECT_EQ(Top(*view).part, -1) << "still in the dictionary, now the third";
  EXPECT_EQ(view->GetBook()->DictionaryDocument()->ParagraphCount(-1), 6) << "two articles and their blank lines";
  EXPECT_EQ(Settings::GetString(param::kSection, param::kDictionary),
            u"5?" + FromUtf8(first) + u"?" + FromUtf8(second) + u"?" + FromUtf8(third));
}

}  // namespace
}  // namespace korvo

namespace korvo {
namespace {

// A dictionary whose keys another ICU collation made would find wrong entries: a look-up says
// so in the error box and leaves the page where it was.
TEST_F(LookUpTest, ADictionaryOfAnotherCollationSaysSoAndIsNotSearched) {
  const std::string path = testing::CompileEntries(dictionaries_, {{"read", "To look at words."}});
  // The file does hold "read", which the tapped "reading" would otherwise find; the stamp alone
  // makes the look-up refuse it.
  testing::StampOtherCollation(path);
  Set(param::kDictionary, (u"3?" + FromUtf8(path)).c_str());
  OffscreenHost host(400, 300);
  auto view = Show(host, Write("book.txt", "Apples reading\n" + testing::NumberedLines(100)));
  Tap(*view, PointOf(*view, TextPosition(0, 9)));
  EXPECT_EQ(Top(*view), TextPosition());
  EXPECT_FALSE(view->GetBook()->DictionaryDocument());
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(ToUtf8(host.Messages()[0].text), path + ": made with another collation; make it again");
  EXPECT_EQ(host.Messages()[0].caption, u"Error");
  EXPECT_EQ(host.Messages()[0].style, kMbIconError);
}

}  // namespace
}  // namespace korvo
