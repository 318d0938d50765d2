// The desktop's habits in the reader view: the font a step larger or smaller from the same
// place, Escape leaving what is open over the page, the right click's menu, and the selection
// offered for a middle-click paste.
#include <gtest/gtest.h>

#include <vector>

#include "view/context_menu.h"
#include "view/desktop_commands.h"
#include "view/reading_fixture.h"

namespace korvo {
namespace {

using testing::NumberedLines;

class DesktopCommandsTest : public testing::ReadingTest {};

// The step up is a tenth of the size, rounded down, and at least 1: 12 goes to 13 and 100 to 110.
// The step down undoes a step up and is not a tenth of the current size, so 110 goes back to 100
// and not to 99. Steps stop at 6 and 400, and a size already below 6 stays as it is on a step
// down.
TEST_F(DesktopCommandsTest, FontSizeStepsUndoEachOtherAndStopAtTheirBounds) {
  const struct {
    int32_t size, direction, stepped;
  } cases[] = {{12, 1, 13}, {13, -1, 12}, {100, 1, 110}, {110, -1, 100}, {6, -1, 6},
               {4, -1, 4},  {7, -1, 6},   {400, 1, 400}, {395, 1, 400},  {12, 0, 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopCommands::SteppedSize(c.size, c.direction), c.stepped) << c.size << " by " << c.direction;
  }
  // The last size tried is 364, as 364 + 36 is exactly 400. From 365 on the step up is cut short
  // at the ceiling, so several sizes land on 400 and no step down could tell which one it came
  // from.
  for (int32_t size = 6; size + size / 10 <= 400; ++size) {  // below the ceiling
    EXPECT_EQ(DesktopCommands::SteppedSize(DesktopCommands::SteppedSize(size, 1), -1), size) << size;
  }
}

TEST_F(DesktopCommandsTest, TheFontSizeCommandsWriteTheSizeAndKeepThePlace) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("lines.txt", NumberedLines(400)));
  // Paging away from the start matters: at the top of the text, a command that lost the place and
  // went back to the start would still look right.
  for (int i = 0; i < 5; ++i) view->OnCommand(command::kPageForward);
  const TextPosition place = Top(*view);
  ASSERT_GT(place.paragraph, 0);
  const int32_t lines = static_cast<int32_t>(view->Formatter()->Lines().size());
  const struct {
    uint32_t command;
    int32_t size;
  } steps[] = {{command::kLargerFont, 13}, {command::kLargerFont, 14}, {command::kSmallerFont, 13},
               {command::kDefaultFontSize, 12}, {command::kSmallerFont, 11}, {command::kDefaultFontSize, 12}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.size);
    // The window is validated before each command, so the update area found afterwards comes from
    // this step and not from the one before.
    host.Validate();
    EXPECT_TRUE(view->OnCommand(step.command));
    EXPECT_EQ(view->Display().fontSize, step.size);
    EXPECT_EQ(Settings::GetInt(param::kSection, param::kFontSize, 0), step.size);
    EXPECT_EQ(Top(*view), place) << "the page starts where it did";
    EXPECT_FALSE(host.UpdateRect().IsEmpty()) << "painted again";
  }
  // Three steps up from 12 give 15. The second view below has another host and another book, so it
  // can have that size only from the settings.
  view->OnCommand(command::kLargerFont);
  view->OnCommand(command::kLargerFont);
  view->OnCommand(command::kLargerFont);
  EXPECT_LT(static_cast<int32_t>(view->Formatter()->Lines().size()), lines) << "larger lines, fewer of them";
  // A later view reads the size written.
  OffscreenHost again(300, 200);
  EXPECT_EQ(Show(again, Write("other.txt", NumberedLines(10)))->Display().fontSize, 15);
}

// Each kLeave closes one layer and returns true; the call that finds nothing to close returns
// false, which leaves the key to the caller.
TEST_F(DesktopCommandsTest, EscapeLeavesTheInputThenTheNoteThenTheDictionaryThenNothing) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("book.txt", NumberedLines(300)));
  std::unique_ptr<Book> words = OpenBook(Write("words.txt", NumberedLines(80)), bookOptions_);
  view->GetBook()->SetDictionaryDocument(words->MainDocument());
  view->OnCommand(command::kPageForward);
  const TextPosition place = Top(*view);
  // The place in the book has to be pushed before GoTo() moves into the dictionary (part -1): it
  // is where the third kLeave returns to.
  view->PushHistory();  // as a look-up does
  view->GoTo(TextPosition(10, 0, -1));
  view->OnChar(u'5');  // a number being typed
  view->ShowNote({100, 50}, u"A note");
  ASSERT_TRUE(view->InputVisible());
  ASSERT_TRUE(view->PopupVisible());

  EXPECT_TRUE(view->OnCommand(command::kLeave));
  EXPECT_FALSE(view->InputVisible());
  EXPECT_TRUE(view->InputText().empty()) << "what was typed is gone too";
  EXPECT_TRUE(view->PopupVisible());
  EXPECT_TRUE(view->OnCommand(command::kLeave));
  EXPECT_FALSE(view->PopupVisible());
  EXPECT_EQ(Top(*view).part, -1);
  EXPECT_TRUE(view->OnCommand(command::kLeave));
  EXPECT_EQ(Top(*view), place) << "back at the page the article was opened from";
  EXPECT_FALSE(view->OnCommand(command::kLeave)) << "nothing left: the frame's turn (full screen)";
  EXPECT_EQ(Top(*view), place);
  // words is declared after view and so destroyed before it; its document is detached from the
  // book while both still exist.
  view->GetBook()->SetDictionaryDocument(nullptr);
}

TEST_F(DesktopCommandsTest, ARightClickOpensTheSelectionsMenuOverItAndThePagesElsewhere) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("lines.txt", NumberedLines(50)));
  std::vector<uint32_t> offered;
  // The driver plays the user: it notes what the menu offers, then presses End and Enter, so the
  // command the host receives must be the last item.
  host.SetPopupDriver([&](PopupWindow& popup) {
    auto& menu = static_cast<ContextMenu&>(popup);
    offered.clear();
    for (const auto& item : menu.Items()) offered.push_back(item.command);
    menu.KeyDown(0x23);  // End: the last item
    menu.KeyDown(0x0D);
  });
  const std::vector<uint32_t> pageMenu{command::kAddBookmark, command::kContents, command::kFind};
  view->OnRButtonUp(Screen(*view, PointOf(*view, TextPosition(1, 2))));
  EXPECT_EQ(offered, pageMenu) << "no selection";
  EXPECT_EQ(host.TakeCommands(), std::vector<uint32_t>{command::kFind});

  // The driver is off during the drag and the queue is emptied after it, so the commands compared
  // below come from the right clicks alone.
  host.SetPopupDriver(nullptr);
  Drag(*view, PointOf(*view, TextPosition(1, 0)), PointOf(*view, TextPosition(2, 3)));
  host.TakeCommands();
  host.SetPopupDriver([&](PopupWindow& popup) {
    auto& menu = static_cast<ContextMenu&>(popup);
    offered.clear();
    for (const auto& item : menu.Items()) offered.push_back(item.command);
    menu.KeyDown(0x24);  // Home: the first item
    menu.KeyDown(0x0D);
  });
  const struct {
    TextPosition at;
    std::vector<uint32_t> items;
  } clicks[] = {
      {TextPosition(1, 3), {command::kCopy, command::kAddBookmark}},  // inside
      {TextPosition(2, 2), {command::kCopy, command::kAddBookmark}},  // the last character selected
      {TextPosition(2, 3), pageMenu},                                 // just past its end
      {TextPosition(0, 2), pageMenu},                                 // before it
  };
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.at.paragraph * 100 + click.at.offset);
    view->OnRButtonUp(Screen(*view, PointOf(*view, click.at)));
    EXPECT_EQ(offered, click.items);
    EXPECT_EQ(host.TakeCommands(), std::vector<uint32_t>{click.items.front()});
    EXPECT_EQ(view->SelectionLength(), 9) << "a right click keeps the selection";
  }
}

TEST_F(DesktopCommandsTest, AFinishedSelectionIsOfferedForAMiddleClickPaste) {
  OffscreenHost host(300, 200);
  auto view = Show(host, Write("lines.txt", NumberedLines(50)));
  Tap(*view, PointOf(*view, TextPosition(1, 1)));
  EXPECT_TRUE(host.PrimarySelection().empty()) << "a tap selects nothing";
  Drag(*view, PointOf(*view, TextPosition(1, 0)), PointOf(*view, TextPosition(2, 3)));
  // The end of the drag is exclusive, so (2, 3) gives "Lin"; the paragraph break becomes CR LF in
  // the offered text.
  EXPECT_EQ(host.PrimarySelection(), u"Line 1\r\nLin");
  EXPECT_TRUE(host.ClipboardText().empty()) << "the clipboard waits for Copy";
}

}  // namespace
}  // namespace korvo
