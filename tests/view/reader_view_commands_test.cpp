/*
 * Drives a ReaderView on an OffscreenHost through commands, typed characters, key presses, hot
 * keys and timers, and checks where the page ends up and what was saved. OnCommand acts on the
 * view at once, while keys and some characters put a command in the host's queue, which a test
 * reads and empties with TakeCommands. Settings and KeyMap are shared by the whole process, so the
 * fixture sets them afresh before each test, and a test changes view options before it builds its
 * view. Reading positions are checked through a second BookmarkStore on the same path, which shows
 * that they reached the settings and not just the open book.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "document/book.h"
#include "document/opener.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "view/command_ids.h"
#include "view/key_map.h"
#include "view/reader_view.h"

namespace korvo {
namespace {

// Short numbered paragraphs, so positions are easy to tell apart.
std::string Paragraphs(int count) {
  // Ends each paragraph with a newline, and the number in its text tells a maintainer which
  // paragraph a failing page shows.
  std::string text;
  for (int p = 0; p < count; ++p) {
    text += "Paragraph " + std::to_string(p) + " of the book, with a few words to fill a line.\n";
  }
  return text;
}

// Builds a FictionBook in memory with a titled section per chapter. The tests take chapter starts
// from the store's entries instead of computing them, so the paragraph count per chapter can
// change as long as a chapter stays longer than a page.
std::string SectionedBook(int sections, int paragraphs) {
  std::string body;
  for (int s = 0; s < sections; ++s) {
    body += "<section><title><p>Chapter " + std::to_string(s) + "</p></title>";
    for (int p = 0; p < paragraphs; ++p) body += "<p>Text of chapter " + std::to_string(s) + ", part " +
                                                   std::to_string(p) + ", long enough to need a line.</p>";
    body += "</section>";
  }
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook "
         "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description/><body>" +
         body + "</body></FictionBook>";
}

// Gives each test its own settings store and folder, default keys, and a fixed font without
// smoothing, so page breaks don't depend on settings left behind by another test. Books opened
// with bookOptions_ get their record from BookmarkStore::Load unless a test replaces that function
// before opening.
class ReaderViewCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureGuiApplication(); }
  void SetUp() override {
    bookOptions_.records = &BookmarkStore::Load;
    KeyMap::ResetToDefaults();
    Set(param::kFontFace, u"DejaVu Sans");
    Set(param::kFontSize, 12);
    Set(param::kFontCleartype, 0);
    Set(param::kShowProgress, 0);
  }

  static void Set(const char16_t* name, int32_t value) { Settings::SetInt(param::kSection, name, value); }
  static void Set(const char16_t* name, const char16_t* value) { Settings::SetString(param::kSection, name, value); }
  // The unlikely default -12345 marks an option that was never written, which a plain 0 could not
  // be told apart from.
  static int32_t Get(const char16_t* name) { return Settings::GetInt(param::kSection, name, -12345); }

  std::u16string Write(const std::string& name, const std::string& bytes) { return dir_.WriteFile16(name, bytes); }
  // The view keeps working with the host it was given, so a test declares the host first and the
  // view after it; locals are destroyed in reverse order, and the view goes before its host.
  std::unique_ptr<ReaderView> Show(OffscreenHost& host, const std::u16string& path) {
    auto view = std::make_unique<ReaderView>(&host);
    view->FirstShow();
    view->SetBook(OpenBook(path, bookOptions_));
    return view;
  }
  static void Type(ReaderView& view, const std::u16string& text) {
    for (char16_t c : text) view.OnChar(c);
  }
  static BookmarkStore* Store(ReaderView& view) {
    // The cast gives null when the book's record is of another type, so it depends on the record
    // function chosen in SetUp.
    return dynamic_cast<BookmarkStore*>(view.GetBook()->Record());
  }
  static TextPosition Top(ReaderView& view) { return view.Formatter()->Top(); }

  testing::TempRegistry registry_;
  testing::TempDir dir_;
  BookOptions bookOptions_;
};

TEST_F(ReaderViewCommandsTest, LineAndPageStepsAndTheEnds) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("long.txt", Paragraphs(300)));
  LineFormatter& f = *view->Formatter();
  ASSERT_TRUE(f.AtStart());
  // The page's end is also the start of the next page, so this must be the top after one page step
  // forward.
  const TextPosition firstEnd = f.End();

  const TextPosition second = f.Lines()[1].start;
  EXPECT_TRUE(view->OnCommand(command::kLineForward));
  EXPECT_EQ(f.Top(), second);
  EXPECT_TRUE(view->OnCommand(command::kLineBackward));
  EXPECT_EQ(f.Top(), TextPosition());

  EXPECT_TRUE(view->OnCommand(command::kPageForward));
  EXPECT_EQ(f.Top(), firstEnd);
  EXPECT_TRUE(view->OnCommand(command::kPageBackward));
  EXPECT_TRUE(f.AtStart());
  // Clears the pending update area; otherwise the step at the start could not be shown to ask for
  // no repaint.
  host.Validate();
  view->OnCommand(command::kPageBackward);  // at the start: nothing at all
  EXPECT_TRUE(host.UpdateRect().IsEmpty());
  EXPECT_TRUE(f.AtStart());

  EXPECT_TRUE(view->OnCommand(command::kEndOfFile));
  EXPECT_TRUE(f.AtEnd());
  // Steps past the end must leave the top exactly here, not merely keep AtEnd() true.
  const TextPosition lastTop = f.Top();
  view->OnCommand(command::kPageForward);
  view->OnCommand(command::kLineForward);
  EXPECT_EQ(f.Top(), lastTop);
  EXPECT_TRUE(view->OnCommand(command::kStartOfFile));
  EXPECT_EQ(f.Top(), TextPosition());

  // Both flags start with the opposite of the expected value, so the checks fail if
  // OnCommandUpdate leaves either one unwritten.
  bool enabled = false;
  bool checked = true;
  EXPECT_TRUE(view->OnCommandUpdate(command::kPageForward, &enabled, &checked));
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(checked);
  EXPECT_FALSE(view->OnCommand(command::kContents)) << "the contents belong to someone else";
  EXPECT_FALSE(view->OnCommandUpdate(command::kContents, &enabled, &checked));

  // A book of one page does not move in either direction.
  auto small = Show(host, Write("short.txt", Paragraphs(2)));
  for (uint32_t id : {command::kLineForward, command::kLineBackward, command::kPageForward, command::kPageBackward,
                      command::kStartOfFile, command::kEndOfFile}) {
    small->OnCommand(id);
    EXPECT_EQ(Top(*small), TextPosition()) << id;
  }
}

TEST_F(ReaderViewCommandsTest, SectionAndBookmarkSteps) {
  OffscreenHost host(320, 160);
  auto view = Show(host, Write("sections.fb2", SectionedBook(6, 14)));
  BookmarkStore* store = Store(*view);
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->EntryCount(), 6);
  const auto& entries = store->Entries();
  const TextPosition chapter[] = {entries[0].position, entries[1].position, entries[2].position,
                                  entries[3].position, entries[4].position};
  // The next section is looked for after the page's end. If chapter 1 already began on the first
  // page, the first step would pass over it and the expected tops below would not hold.
  ASSERT_LT(view->Formatter()->End(), chapter[1]) << "a chapter must take more than a page";

  view->OnCommand(command::kNextSection);
  EXPECT_EQ(Top(*view), chapter[1]);
  view->OnCommand(command::kNextSection);
  EXPECT_EQ(Top(*view), chapter[2]);
  view->OnCommand(command::kPreviousSection);  // standing on a chapter's start: the one before
  EXPECT_EQ(Top(*view), chapter[1]);
  view->OnCommand(command::kPageForward);
  view->OnCommand(command::kPreviousSection);  // inside a chapter: its own start
  EXPECT_EQ(Top(*view), chapter[1]);

  // A page that ends exactly where a chapter starts goes on to the chapter after it.
  view->OnCommand(command::kStartOfFile);
  // Creeps forward by lines because a page step could jump over the exact match; the limit of 100
  // keeps a view that stops moving from looping forever.
  for (int i = 0; i < 100 && view->Formatter()->End() < chapter[2]; ++i) view->OnCommand(command::kLineForward);
  ASSERT_EQ(view->Formatter()->End(), chapter[2]);
  view->OnCommand(command::kNextSection);
  EXPECT_EQ(Top(*view), chapter[3]);

  // A bookmark joins the walk of "Next bookmark/section" and opens its note on the page.
  const TextPosition mark(chapter[3].paragraph + 2, 4);
  store->AddBookmark(u"Remember, this", mark);
  view->OnCommand(command::kStartOfFile);
  EXPECT_EQ(view->LastListIndex(), -1);
  std::vector<TextPosition> tops;
  // In position order the list holds chapters 0 to 3 at indexes 0 to 3, the bookmark at 4 and
  // chapter 4 at 5. Five steps from the start therefore visit 1, 2, 3, 4 and 5, which is why the
  // last index is 5.
  for (int i = 0; i < 5; ++i) {
    view->OnCommand(command::kNextBookmark);
    tops.push_back(Top(*view));
  }
  EXPECT_EQ(tops[0], chapter[1]);
  EXPECT_EQ(tops[1], chapter[2]);
  EXPECT_EQ(tops[2], chapter[3]);
  EXPECT_LE(tops[3], mark);
  EXPECT_GT(view->Formatter()->End(), mark);
  EXPECT_EQ(view->LastListIndex(), 5);
  EXPECT_EQ(tops[4], chapter[4]);
  // One step back from chapter 4 at index 5 reaches the bookmark at index 4, which brings up its
  // note.
  view->OnCommand(command::kPreviousBookmark);
  EXPECT_EQ(view->LastListIndex(), 4);
  EXPECT_TRUE(view->PopupVisible());
  EXPECT_EQ(view->PopupText(), u"Remember, this");
  // The note is centred on the bookmark's place, kept 10 pixels inside the page.
  Point at;
  ASSERT_TRUE(view->PlaceOf(mark, &at));
  // Character 4 lies in the paragraph's first line, so the page starts at character 0 of that
  // paragraph and the mark sits at y 0. A note centred there would stick out above the page, hence
  // the top of 10 below.
  EXPECT_EQ(Top(*view), TextPosition(mark.paragraph, 0));
  EXPECT_EQ(at.y, 0);
  EXPECT_EQ(view->PopupRect().top, 10);
  EXPECT_LE(view->PopupRect().left, at.x);
  EXPECT_GT(view->PopupRect().right, at.x);

  // A page step forgets the walk: the next step searches from the page's end again.
  view->OnCommand(command::kStartOfFile);
  view->OnCommand(command::kPageForward);
  EXPECT_EQ(view->LastListIndex(), -1);
  EXPECT_FALSE(view->PopupVisible());
  // With the walk forgotten, the search starts after the second page, still inside chapter 0, and
  // finds chapter 1 at index 1.
  view->OnCommand(command::kNextBookmark);
  EXPECT_EQ(Top(*view), chapter[1]);
  EXPECT_EQ(view->LastListIndex(), 1);
}

TEST_F(ReaderViewCommandsTest, RotateWritesOrientationAlone) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("long.txt", Paragraphs(100)));
  // Four quarter turns come back to 0, so the loop also covers the wrap after 2700.
  for (int32_t expected : {900, 1800, 2700, 0}) {
    view->OnCommand(command::kRotate);
    EXPECT_EQ(Get(param::kOrientation), expected);
    EXPECT_EQ(view->Surface().Orientation(), expected);
    // 900 and 2700 leave a remainder of 900 and swap the sides, giving a page 200 wide; 1800 and 0
    // leave none and keep 300.
    EXPECT_EQ(view->PageWidth(), expected % 1800 ? 200 : 300);
    EXPECT_EQ(view->Formatter()->ColumnWidth(), view->PageWidth());
  }
  // Get returns its default here, which means the rotation did not write the column count along
  // with the orientation.
  EXPECT_EQ(Get(param::kColumns), -12345) << "the other view options stay unwritten";
}

TEST_F(ReaderViewCommandsTest, TheTypedCommandLine) {
  OffscreenHost host(480, 320);
  auto view = Show(host, Write("long.txt", Paragraphs(400)));
  const int32_t count = view->GetBook()->ParagraphCount(0);

  struct Case {
    std::u16string typed;
    TextPosition top;
  };
  // The jump "3l" is expected at the paragraph that holds offset 6144, which is 3 times 2048.
  const int32_t at6144 = view->GetBook()->MainDocument()->FindParagraph(0, 6144);
  const Case jumps[] = {
      {u"50%", TextPosition(count / 2, 0)}, {u"12:5g", TextPosition(12, 5)}, {u"12g", TextPosition(12, 0)},
      {u"30=", TextPosition(30, 0)},        {u"3l", TextPosition(at6144, 0)}, {u"0P", TextPosition(0, 0)},
  };
  for (const Case& c : jumps) {
    // Moves off the previous target first, so a jump that does nothing can't pass by already
    // standing in the right place, as "0P" could at the start of the book.
    view->OnCommand(command::kPageForward);
    Type(*view, c.typed);
    EXPECT_EQ(Top(*view), c.top) << std::string(c.typed.begin(), c.typed.end());
    EXPECT_TRUE(view->InputText().empty());
    EXPECT_FALSE(view->InputVisible());
  }
  view->OnCommand(command::kPageForward);
  const TextPosition before = Top(*view);
  // A percentage above 100 is still taken as a command: the line is emptied, but the page does not
  // move.
  Type(*view, u"120%");
  EXPECT_EQ(Top(*view), before);
  EXPECT_TRUE(view->InputText().empty());
  // Eleven digits exceed the 32-bit maximum of 2147483647, so this covers a number too big for the
  // paragraph type as well as one past the end.
  Type(*view, u"99999999999g");
  EXPECT_EQ(Top(*view), before) << "past the end the page stays";

  // Text that is not a command stays in the box for two seconds, and later characters add to it.
  host.Validate();
  Type(*view, u"abc");
  EXPECT_TRUE(view->InputVisible());
  EXPECT_EQ(host.Timers().at(ReaderView::kInputBoxTimer), 2000u);
  EXPECT_NE(host.Image().Pixel(view->InputRect().left + 1, view->InputRect().top + 1), Rgb(255, 255, 255))
      << "the box is drawn at once";
  // "5%" alone would be a jump, but the line is judged as a whole, and "abc5%" is no command, so
  // the page stays.
  Type(*view, u"5%");
  EXPECT_EQ(view->InputText(), u"abc5%");
  EXPECT_EQ(Top(*view), before);
  // The timer hides the box and stops itself, yet the typed text survives, so the Backspace that
  // follows shortens "abc5%" instead of going back in the book.
  view->OnTimer(ReaderView::kInputBoxTimer);
  EXPECT_FALSE(view->InputVisible());
  EXPECT_EQ(view->InputText(), u"abc5%");
  EXPECT_EQ(host.Timers().count(ReaderView::kInputBoxTimer), 0u);
  view->OnChar(8);
  EXPECT_EQ(view->InputText(), u"abc5");
  // Character 9, Tab, empties the line and hides the box in one go.
  view->OnChar(9);
  EXPECT_TRUE(view->InputText().empty());
  EXPECT_FALSE(view->InputVisible());

  // Only what fits in the box is taken.
  Type(*view, std::u16string(500, u'W'));
  EXPECT_GT(view->InputText().size(), 5u);
  EXPECT_LT(view->InputText().size(), 100u);
  view->OnChar(9);

  // On an empty line Backspace goes back, "/" finds and Space is the key's command.
  host.TakeCommands();
  view->OnChar(8);
  view->OnChar(u'/');
  view->OnChar(u' ');
  view->OnChar(13);
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{command::kBack, command::kFind, command::kPageForward}));
  EXPECT_TRUE(view->InputText().empty());
}

TEST_F(ReaderViewCommandsTest, KeysAndButtonsQueueTheirCommands) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("long.txt", Paragraphs(100)));
  host.TakeCommands();
  // The first press queues a page step. The repeat is reported as handled but adds nothing,
  // because the same command is still last in the queue.
  EXPECT_TRUE(view->OnKeyDown(0x28, false));  // Down
  EXPECT_TRUE(view->OnKeyDown(0x28, true));   // held: the copy still waits
  // Space goes to the character handler, which drops a repeat while the command waits too.
  EXPECT_FALSE(view->OnKeyDown(0x20, true));
  view->OnChar(u' ');
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{command::kPageForward}));
  EXPECT_TRUE(view->OnKeyDown(0x28, true));  // the queue has run it: the repeat counts
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{command::kPageForward}));
  EXPECT_FALSE(view->OnKeyDown(0x41, false)) << "an unbound key";

  // With the screen turned the arrows turn too; "RotateButtons" read at construction.
  view->OnCommand(command::kRotate);
  // One rotation sets 900, where Down acts as Left, and Left is bound to going back.
  view->OnKeyDown(0x28, false);
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{command::kBack}));

  // The buttons have no default binding, so 0xC3 is handled after this entry is set while 0xC4 is
  // refused.
  KeyMap::SetEntry(0xC3, command::kNextSection);
  EXPECT_TRUE(view->OnHotKey(0xC3));
  EXPECT_FALSE(view->OnHotKey(0xC4));
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{command::kNextSection}));
}

// A held key's repeat is measured against the program's queue itself: what was queued last and
// still waits there, whoever queued it and whatever reached the view meanwhile.
TEST_F(ReaderViewCommandsTest, ARepeatLooksAtTheLastCommandWaitingInTheQueue) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("long.txt", Paragraphs(100)));
  host.TakeCommands();
  view->OnKeyDown(0x28, false);
  // Runs at once without passing through the queue, so it must not count as the queued copy having
  // been run.
  view->OnCommand(command::kPageForward);  // the same command from elsewhere; the queued copy still waits
  view->OnKeyDown(0x28, true);
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{command::kPageForward}));

  view->OnKeyDown(0x28, false);
  host.QueueCommand(command::kContents);  // queued behind it by someone else
  // The last waiting command is now kContents, so this repeat adds a second page step. The Space
  // repeat then finds that page step last and is dropped, leaving three commands.
  view->OnKeyDown(0x28, true);
  view->OnKeyDown(0x20, true);  // and the repeat after it is the copy that waits
  view->OnChar(u' ');
  EXPECT_EQ(host.TakeCommands(),
            (std::vector<uint32_t>{command::kPageForward, command::kContents, command::kPageForward}));
}

// A window that can hold the hardware buttons.
class ButtonHost : public OffscreenHost, public HotKeyOwner {
 public:
  ButtonHost() : OffscreenHost(300, 200) {}
  HotKeyOwner* HotKeys() override { return this; }
  void RegisterHotKey(uint32_t code) override { held.push_back(code); }
  // Removes a single match, so a code registered twice but released once would remain and fail the
  // check for an empty list.
  void UnregisterHotKey(uint32_t code) override { held.erase(std::find(held.begin(), held.end(), code)); }
  std::vector<uint32_t> held;
};

TEST_F(ReaderViewCommandsTest, TheViewHoldsTheButtonsUntilItEnds) {
  // Bound before the view exists, because the buttons are taken while the view is being set up and
  // just the bound ones are registered.
  KeyMap::SetEntry(0xC1, command::kPageForward);
  ButtonHost host;
  auto view = Show(host, Write("long.txt", Paragraphs(10)));
  EXPECT_EQ(host.held, std::vector<uint32_t>{0xC1});
  // Saving on exit also gives the buttons back and leaves KeyMap without an owner, even though the
  // view object still exists.
  view->SaveOnExit();
  EXPECT_TRUE(host.held.empty());
  EXPECT_EQ(KeyMap::ButtonOwner(), nullptr);
}

TEST_F(ReaderViewCommandsTest, TimersAndThePositionAcrossBooksAndRuns) {
  const std::u16string first = Write("first.txt", Paragraphs(300));
  const std::u16string second = Write("second.txt", Paragraphs(50));
  // Older records of other files, beyond what "NumBookmarks" keeps.
  for (int i = 0; i < 4; ++i) {
    Settings::SetString(u"Bookmarks", u"old" + std::u16string(1, u'0' + i),
                        u"-1,-1," + std::u16string(1, u'1' + i) + u",0,/old");
  }
  // Four old records and two books make six; keeping three leaves both books and one old record.
  Set(param::kNumBookmarks, 3);
  TextPosition reading;
  {
    OffscreenHost host(300, 200);
    auto view = Show(host, first);
    // 300000 milliseconds, so the position is saved every five minutes.
    EXPECT_EQ(host.Timers().at(ReaderView::kSavePositionTimer), 300000u);
    for (int i = 0; i < 3; ++i) view->OnCommand(command::kPageForward);
    reading = Top(*view);
    view->OnTimer(ReaderView::kSavePositionTimer);
    // A fresh store reads from the settings, so the position matches if the timer really wrote it
    // out.
    BookmarkStore saved(first);
    saved.LoadBookmarks();
    EXPECT_EQ(saved.Position(), reading);

    view->OnCommand(command::kPageForward);
    reading = Top(*view);
    view->SetBook(OpenBook(second, bookOptions_));  // the book being replaced keeps its place
    BookmarkStore replaced(first);
    replaced.LoadBookmarks();
    EXPECT_EQ(replaced.Position(), reading);

    // Reopening the first book also makes it the one read last, which puts it ahead of the second
    // in the recent list.
    view->SetBook(OpenBook(first, bookOptions_));  // and gets it back
    EXPECT_EQ(Top(*view), reading);
    view->OnCommand(command::kPageForward);
    reading = Top(*view);
    view->SaveOnExit();
    EXPECT_TRUE(host.Timers().empty());
    view->SaveOnExit();  // once only
  }
  // Read after the view and host are gone, as a later run of the program would do.
  BookmarkStore again(first);
  again.LoadBookmarks();
  EXPECT_EQ(again.Position(), reading);
  std::vector<std::u16string> recent;
  BookmarkStore::RecentFiles(&recent, 10);
  ASSERT_EQ(recent.size(), 3u) << "pruned to the three read last";
  EXPECT_EQ(recent[0], first);
  EXPECT_EQ(recent[1], second);
  EXPECT_EQ(recent[2], u"/old");
}

TEST_F(ReaderViewCommandsTest, AViewOverReadOnlyRecordsNeitherSavesNorPrunes) {
  const std::u16string path = Write("look.txt", Paragraphs(300));
  for (int i = 0; i < 4; ++i) {
    Settings::SetString(u"Bookmarks", u"old" + std::u16string(1, u'0' + i),
                        u"-1,-1," + std::u16string(1, u'1' + i) + u",0,/old");
  }
  Set(param::kNumBookmarks, 1);
  // Must be set before the book is opened, since OpenBook gets the record function from these
  // options. With a limit of 1, pruning would remove three of the four old records and show up in
  // the count.
  bookOptions_.records = &BookmarkStore::LoadReadOnly;
  {
    OffscreenHost host(300, 200);
    auto view = Show(host, path);
    // Moves away from the start so there is a new position to save, then tries the timer, the
    // replacement of the book and the end of the view in turn.
    for (int i = 0; i < 3; ++i) view->OnCommand(command::kPageForward);
    view->OnTimer(ReaderView::kSavePositionTimer);
    view->SetBook(OpenBook(path, bookOptions_));
  }
  std::vector<std::u16string> recent;
  BookmarkStore::RecentFiles(&recent, 10);
  EXPECT_EQ(recent.size(), 4u) << "only the old records, none pruned";
  // The record of a book is a subkey named after its file, so its absence shows that no position
  // was written.
  EXPECT_FALSE(Settings::OpenSection(u"Bookmarks").HasSubkey(u"look.txt"));
}

}  // namespace
}  // namespace korvo
