// The contents and bookmarks tree as the reader meets it: what rows a book's parts, contents
// entries and bookmarks make, what choosing one does to the page, the edits that wait for OK,
// the level buttons, and "Add bookmark...".
#include "dialogs/contents_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "controls/image_list.h"
#include "controls/x_list_box.h"
#include "support/dialog_stage.h"
#include "support/gui_application.h"

namespace korvo {
namespace {

using namespace testing;  // the shared stage

// The head leaves FictionBook open: the caller appends the bodies and the closing tag, as
// TwoBodies() does. The title has to be here once, since the books built on it differ only in
// their bodies.
constexpr char kFictionBookHead[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
    "<description><title-info><book-title>Tree</book-title></title-info></description>";

// The paragraphs are numbered from 0, and a count of 0 gives an empty string. The length matters
// more than the words: it sets how far apart the chapters lie, and so the percentages the tree
// shows.
std::string Filler(int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i) text += "<p>Some text of the chapter, paragraph " + std::to_string(i) + ".</p>";
  return text;
}

// A main body of two chapters, the first with a sub-chapter, and a notes body without titles.
std::string TwoBodies() {
  // The sub-chapter is nested in the section of Chapter 1, which is what puts it one level deeper.
  // The notes body has no title, so it adds a part but no contents entries. Changing a Filler
  // count here moves the percentages expected in PartsEntriesAndBookmarksMakeOneTree.
  return std::string(kFictionBookHead) + "<body><section><title><p>Chapter 1</p></title>" + Filler(3) +
         "<section><title><p>Chapter 1.1</p></title>" + Filler(40) + "</section></section>" +
         "<section><title><p>Chapter 2</p></title>" + Filler(40) + "</section></body>" +
         "<body name=\"notes\"><p>a note</p><p>another note</p></body></FictionBook>";
}

// The line break goes before every paragraph but the first, so the text does not end in an empty
// line and PlainText(99) has exactly 99 paragraphs, numbered 0 to 98.
std::string PlainText(int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i) text += (i ? "\n" : "") + ("Paragraph " + std::to_string(i) + " of a plain text.");
  return text;
}

// What the reader sees of one item: its picture, its depth in the tree, its text and the place
// shown beside it. Comparing whole rows checks the order of the tree together with its contents.
struct Row {
  int icon;
  int level;
  std::string text;
  std::string secondary;
  bool operator==(const Row& o) const {
    return icon == o.icon && level == o.level && text == o.text && secondary == o.secondary;
  }
};
// Lets a failed comparison of rows print their values instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.icon << ", " << r.level << ", \"" << r.text << "\", \"" << r.secondary << "\"}";
}

// Every item of the list, its texts asked of the provider as a paint would.
std::vector<Row> Rows(XListBox& list) {
  // Folded items have no row, so the tree is unfolded first; otherwise the layout loop would pass
  // them by and their texts might not have been asked for.
  list.ExpandToLevel(-1);
  std::vector<Row> rows;
  for (int32_t r = 0; r < list.VisibleCount(); ++r) list.LayoutOfRow(r);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const std::u16string* text = list.GetItemText(i);
    const std::u16string* secondary = list.GetItemSecondary(i);
    // A text the provider did not supply becomes "?", so it shows up as a mismatch and is not
    // mistaken for an empty text, which some rows rightly have.
    rows.push_back(Row{list.GetItemImage(i), list.GetItemLevel(i), text ? ToUtf8(*text) : "?",
                       secondary ? ToUtf8(*secondary) : "?"});
  }
  return rows;
}

// Finds an item by the number the dialog attached to it, not by its row, so it works on folded
// branches too. Contents entries and bookmarks carry their index in the store, 0 and up; a part's
// header carries -1 - part, so -1 is the main body and -2 the notes.
int32_t ItemWithData(XListBox& list, int32_t data) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (list.GetItemData(i) == data) return i;
  }
  // The test is marked failed but goes on. The -1 returned then clears the selection when Select()
  // passes it on.
  ADD_FAILURE() << "no item with data " << data;
  return -1;
}

// The window's records are bookmark stores; the tests fill them through all they offer.
BookmarkStore& StoreIn(Stage& stage) { return static_cast<BookmarkStore&>(*stage.View().CurrentBook()->Record()); }

// The cast is not checked: the caller must know that the dialog on screen is the contents dialog
// and not a message box or the bookmark text dialog.
ContentsDialog& AsContents(QDialog& d) { return static_cast<ContentsDialog&>(d); }
XListBox& ListOf(QDialog& d) { return *AsContents(d).List(); }
void Select(QDialog& d, int32_t data) { ListOf(d).SetSelection(ItemWithData(ListOf(d), data)); }

// The index of the entry whose text is `text`.
int32_t EntryNamed(BookmarkStore& store, const Book& book, const std::u16string& text) {
  // The first match wins, so the tests give their entries distinct texts. The index is good only
  // until entries are added or removed before it, which is why the checks look the entry up again
  // after OK.
  for (int32_t k = 0; k < store.EntryCount(); ++k) {
    if (store.EntryText(k, &book) == text) return k;
  }
  ADD_FAILURE() << "no entry " << ToUtf8(text);
  return -1;
}

// Has to be called before the action that opens the box, because that action does not return until
// the box is answered. The wording is checked here, so each test that deletes also checks what the
// reader is asked.
void AnswerNextBox(QMessageBox::StandardButton answer) {
  WhenShown([answer](QDialog& d) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "Delete this bookmark?");
    EXPECT_EQ(box->windowTitle().toStdString(), "Confirm");
    box->button(answer)->click();
  });
}

void TypeNextBookmark(const QString& text) {
  WhenShown([text](QDialog& d) {
    auto* edit = Control<QPlainTextEdit>(d, AddBookmarkDialog::kText);
    // Selecting everything makes the first key replace the old text when a bookmark is edited. An
    // empty text types no key at all and would leave the old one in place.
    edit->selectAll();
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // A line break is sent as the Enter key, as a reader would type it. "two\nlines" becomes
      // "two", Enter, "lines", which also shows that Enter does not close the dialog.
      if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
      QTest::keyClicks(edit, lines[i]);
    }
    PressOk(d);
  });
}

class ContentsDialogTest : public ::testing::Test {
 protected:
  // Widgets cannot be made before there is a QApplication, so this runs once ahead of the tests.
  static void SetUpTestSuite() { ASSERT_TRUE(EnsureWidgetApplication()); }
};

// Each case fills a fresh store, builds the dialog without showing it and compares the whole tree.
// A header row appears only in the cases where the book has several parts; with one part the
// entries still start at level 1.
TEST_F(ContentsDialogTest, PartsEntriesAndBookmarksMakeOneTree) {
  struct Case {
    const char* what;
    std::string book;
    const char* name;
    std::function<void(BookmarkStore&)> prepare;
    std::vector<Row> rows;
  };
  using namespace icon;
  // The percentages of the plain texts and of the notes fit paragraph / (count + 1), cut to a
  // whole number: 50 of 99 gives 50/100 = 50%, 5 of 10 gives 5/11 = 45%, and 1 of the 2 notes
  // gives 1/3 = 33%.
  const Case cases[] = {
      {"one part: contents levels 0 and 1 and a bookmark after the level 1 entry sit at levels 1, 2 and 3",
       PlainText(99), "book.txt",
       [](BookmarkStore& s) {
         // The arguments are paragraph, paragraph count, part and level. The entry has no text of
         // its own: the row shows the text of the paragraph it points to.
         s.AddContentsEntry(0, 1, 0, 0);
         s.AddContentsEntry(50, 1, 0, 1);
         s.AddBookmark(u"mine", TextPosition(60, 0));
         s.AddBookmark(u"and mine", TextPosition(70, 0));
       },
       {{kContentsEntry, 1, "Paragraph 0 of a plain text.", "0%"},
        {kContentsEntry, 2, "Paragraph 50 of a plain text.", "50%"},
        {kBookmark, 3, "mine", "60%"},
        {kBookmark, 3, "and mine", "70%"}}},
      {"a bookmark before every entry goes one level down, as after an entry", PlainText(10), "book.txt",
       [](BookmarkStore& s) {
         // No entry comes before this bookmark, yet it is expected at level 2, deeper than the
         // level 1 entry that follows it.
         s.AddBookmark(u"first", TextPosition(0, 0));
         s.AddContentsEntry(5, 1, 0, 0);
       },
       {{kBookmark, 2, "first", "0%"}, {kContentsEntry, 1, "Paragraph 5 of a plain text.", "45%"}}},
      {"two bodies: the notes and the description get headers after the main body's entries", TwoBodies(), "book.fb2",
       [](BookmarkStore&) {},
       {{kPartHeader, 0, "Main", ""},
        {kContentsEntry, 1, "Chapter 1", "1%"},
        {kContentsEntry, 2, "Chapter 1.1", "7%"},
        {kContentsEntry, 1, "Chapter 2", "53%"},
        {kPartHeader, 0, "notes", ""},
        {kPartHeader, 0, "#Description", ""}}},
      {"a bookmark in the notes comes under their header", TwoBodies(), "book.fb2",
       [](BookmarkStore& s) { s.AddBookmark(u"in a note", TextPosition(1, 0, 1)); },
       {{kPartHeader, 0, "Main", ""},
        {kContentsEntry, 1, "Chapter 1", "1%"},
        {kContentsEntry, 2, "Chapter 1.1", "7%"},
        {kContentsEntry, 1, "Chapter 2", "53%"},
        {kPartHeader, 0, "notes", ""},
        {kBookmark, 1, "in a note", "33%"},
        {kPartHeader, 0, "#Description", ""}}},
      {"a stored bookmark of a part the book does not have stays under the last header", TwoBodies(), "book.fb2",
       [](BookmarkStore& s) { s.AddBookmark(u"lost", TextPosition(3, 0, 9)); },
       {{kPartHeader, 0, "Main", ""},
        {kContentsEntry, 1, "Chapter 1", "1%"},
        {kContentsEntry, 2, "Chapter 1.1", "7%"},
        {kContentsEntry, 1, "Chapter 2", "53%"},
        {kPartHeader, 0, "notes", ""},
        {kPartHeader, 0, "#Description", ""},
        {kBookmark, 1, "lost", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(c.book, c.name);
    BookmarkStore* store = &StoreIn(stage);
    ASSERT_NE(store, nullptr);
    c.prepare(*store);
    // The dialog is built after the store is filled, since its rows are compared without anything
    // that would tell it of later additions.
    ContentsDialog dialog(nullptr, *store, *stage.View().CurrentBook(), stage.View().ReadingPosition());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Contents");
    EXPECT_EQ(Rows(*dialog.List()), c.rows);
  }
}

// Both dialogs open over the same store and differ only in the reading place, so the difference in
// what is unfolded comes from that place alone.
TEST_F(ContentsDialogTest, OpensFoldedAtTheEntryBeforeTheReadingPlace) {
  Stage stage(TwoBodies(), "book.fb2");
  BookmarkStore& store = StoreIn(stage);
  const Book& book = *stage.View().CurrentBook();
  const int32_t sub = EntryNamed(store, book, u"Chapter 1.1");
  const TextPosition inside = store.EntryAt(sub).position.Advanced(0);
  {
    // Chapter 1.1 has forty paragraphs of text, so five past its start is still inside it and well
    // short of Chapter 2.
    ContentsDialog dialog(nullptr, store, book, TextPosition(inside.paragraph + 5, 0, 0));
    XListBox& list = *dialog.List();
    EXPECT_EQ(list.GetItemData(list.GetSelection()), sub) << "the last contents entry at or before the place";
    EXPECT_GE(list.RowOfItem(list.GetSelection()), 0) << "its branch is unfolded";
    // Three headers and three contents entries make 6. The notes and the description have nothing
    // under them to unfold.
    EXPECT_EQ(list.VisibleCount(), 6) << "the headers and the main body's entries";
  }
  {
    // The third number is the part. The notes have no contents entries, so there is nothing to
    // select and no branch to open.
    ContentsDialog dialog(nullptr, store, book, TextPosition(0, 0, 1));
    EXPECT_EQ(dialog.List()->GetSelection(), -1) << "the entry before a place in the notes is in another part";
    EXPECT_EQ(dialog.List()->VisibleCount(), 3) << "only the headers";
  }
}

// Here act works the dialog while it is open, and check looks at the page and the store after
// RunContents has returned. Splitting them shows what waits for OK and what happens at once.
TEST_F(ContentsDialogTest, WhatOkAndCancelDoToThePageAndTheBookmarks) {
  struct Case {
    const char* what;
    std::function<void(QDialog&, BookmarkStore&, const Book&)> act;
    std::function<void(Stage&, BookmarkStore&, const Book&)> check;
  };
  // The book has its contents plus two bookmarks in Chapter 2: "early" and "late".
  const Case cases[] = {
      {"a contents entry: the page starts there and the bookmark steps go on from it",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         Select(d, EntryNamed(s, b, u"Chapter 2"));
         PressOk(d);
       },
       [](Stage& stage, BookmarkStore& s, const Book& b) {
         const int32_t k = EntryNamed(s, b, u"Chapter 2");
         EXPECT_EQ(stage.View().Formatter()->Top(), s.EntryAt(k).position);
         // The view remembers the index of the chosen entry, and stepping through the bookmarks
         // continues from it.
         EXPECT_EQ(stage.View().LastListIndex(), k);
         EXPECT_FALSE(stage.View().PopupVisible());
       }},
      {"a bookmark: the page shows it and its note opens",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         Select(d, EntryNamed(s, b, u"early"));
         PressKey(d, Qt::Key_Return);
       },
       [](Stage& stage, BookmarkStore& s, const Book& b) {
         EXPECT_TRUE(stage.View().PopupVisible());
         EXPECT_EQ(ToUtf8(stage.View().PopupText()), "early");
         EXPECT_EQ(stage.View().LastListIndex(), EntryNamed(s, b, u"early"));
       }},
      {"a part header: the part's start",
       [](QDialog& d, BookmarkStore&, const Book&) {
         // The header of part 1, the notes: headers carry -1 - part, so this is -2, and the check
         // expects the page at the start of that part.
         Select(d, -1 - 1);
         PressOk(d);
       },
       [](Stage& stage, BookmarkStore&, const Book&) {
         EXPECT_EQ(stage.View().Formatter()->Top(), TextPosition(0, 0, 1));
       }},
      {"a double tap on a row is OK",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         XListBox& list = ListOf(d);
         const int32_t item = ItemWithData(list, EntryNamed(s, b, u"Chapter 2"));
         list.EnsureVisible(item, false);
         // The middle of the row in viewport coordinates: its top in the whole list, less what is
         // scrolled away, plus half a row. With rows 20 high and the list scrolled by 10, row 3
         // gives 60 - 10 + 10 = 60. EnsureVisible comes first because it may change the scroll.
         const QPoint at(40, list.RowOfItem(item) * list.RowHeight() - list.Scroll() + list.RowHeight() / 2);
         QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);  // as the window system sends it
         QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
       },
       [](Stage& stage, BookmarkStore& s, const Book& b) {
         EXPECT_EQ(stage.View().Formatter()->Top(), s.EntryAt(EntryNamed(s, b, u"Chapter 2")).position);
       }},
      {"OK with nothing selected goes nowhere",
       [](QDialog& d, BookmarkStore&, const Book&) {
         ListOf(d).SetSelection(-1);
         PressOk(d);
       },
       [](Stage& stage, BookmarkStore&, const Book&) {
         // The default position is the start of the book, where the stage opens, so this says the
         // page did not move.
         EXPECT_EQ(stage.View().Formatter()->Top(), TextPosition());
       }},
      {"a deletion before the chosen entry: gone, and the choice follows its entry",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         Select(d, EntryNamed(s, b, u"early"));
         // The answer is set up before DeleteSelected because the question opens inside that call.
         AnswerNextBox(QMessageBox::Yes);
         AsContents(d).DeleteSelected();
         Select(d, EntryNamed(s, b, u"late"));
         PressOk(d);
       },
       [](Stage& stage, BookmarkStore& s, const Book& b) {
         EXPECT_EQ(s.BookmarkCount(), 1);
         const int32_t late = EntryNamed(s, b, u"late");
         // The store held three contents entries, "early" at 3 and "late" at 4. Once the deletion
         // is applied "late" is at 3, and the view must remember 3; keeping 4 would point past the
         // end.
         EXPECT_EQ(stage.View().LastListIndex(), late);
         EXPECT_EQ(ToUtf8(stage.View().PopupText()), "late");
       }},
      {"a deletion answered No keeps the bookmark",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         Select(d, EntryNamed(s, b, u"early"));
         AnswerNextBox(QMessageBox::No);
         AsContents(d).DeleteSelected();
         // Three headers, three contents entries and two bookmarks make 8, so the row is still
         // there.
         EXPECT_EQ(ListOf(d).GetCount(), 8);
         PressOk(d);
       },
       [](Stage&, BookmarkStore& s, const Book&) { EXPECT_EQ(s.BookmarkCount(), 2); }},
      {"a deletion, then Cancel: the bookmark stays",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         Select(d, EntryNamed(s, b, u"early"));
         AnswerNextBox(QMessageBox::Yes);
         AsContents(d).DeleteSelected();
         // The row goes at once, 8 to 7, although the store keeps the bookmark until OK.
         EXPECT_EQ(ListOf(d).GetCount(), 7);
         PressCancel(d);
       },
       [](Stage& stage, BookmarkStore& s, const Book& b) {
         s.ApplyEdits(-1);  // as the next OK would: nothing of the cancelled edit is left waiting
         EXPECT_EQ(s.BookmarkCount(), 2);
         EXPECT_EQ(ToUtf8(s.EntryText(EntryNamed(s, b, u"early"), &b)), "early");
         EXPECT_EQ(stage.View().Formatter()->Top(), TextPosition());
       }},
      {"an edited text with Enter in it is the bookmark's on OK",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         Select(d, EntryNamed(s, b, u"late"));
         TypeNextBookmark(QStringLiteral("two\nlines"));
         AsContents(d).EditSelected();
         const std::u16string* shown = ListOf(d).GetItemText(ListOf(d).GetSelection());
         ASSERT_NE(shown, nullptr);
         // The editor breaks lines with a single newline, while a bookmark's text holds a carriage
         // return and a newline. The row is read before OK, so the change is seen while it is
         // still waiting.
         EXPECT_EQ(ToUtf8(*shown), "two\r\nlines") << "the row shows the new text at once";
         PressOk(d);
       },
       [](Stage&, BookmarkStore& s, const Book& b) {
         EXPECT_GE(EntryNamed(s, b, u"two\r\nlines"), 0);
         EXPECT_EQ(s.BookmarkCount(), 2);
       }},
      {"an edit, then Escape: the old text",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         Select(d, EntryNamed(s, b, u"late"));
         TypeNextBookmark(QStringLiteral("changed"));
         AsContents(d).EditSelected();
         PressKey(d, Qt::Key_Escape);
       },
       [](Stage&, BookmarkStore& s, const Book& b) { EXPECT_GE(EntryNamed(s, b, u"late"), 0); }},
      {"contents entries and headers cannot be edited or deleted",
       [](QDialog& d, BookmarkStore& s, const Book& b) {
         // The -1 is the header of the main body, so the loop tries one row of each kind that is
         // not a bookmark.
         for (int32_t data : {EntryNamed(s, b, u"Chapter 2"), -1}) {
           Select(d, data);
           AsContents(d).EditSelected();  // no dialog comes up: the test would time out in it
           AsContents(d).DeleteSelected();
           // The contents dialog is still the topmost modal window, so neither call left an editor
           // or a question open over it.
           EXPECT_EQ(QApplication::activeModalWidget(), &d);
         }
         EXPECT_EQ(ListOf(d).GetCount(), 8);
         PressOk(d);
       },
       [](Stage&, BookmarkStore& s, const Book&) { EXPECT_EQ(s.EntryCount(), 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(TwoBodies(), "book.fb2");
    BookmarkStore& store = StoreIn(stage);
    const Book& book = *stage.View().CurrentBook();
    // The position is copied before the bookmarks are added, so both are placed relative to the
    // same chapter start: two and four paragraphs in, within its forty, with "early" first in the
    // list.
    const TextPosition chapter2 = store.EntryAt(EntryNamed(store, book, u"Chapter 2")).position;
    store.AddBookmark(u"early", TextPosition(chapter2.paragraph + 2, 0));
    store.AddBookmark(u"late", TextPosition(chapter2.paragraph + 4, 0));
    // Set up before RunContents, which does not return until the dialog closes. The references
    // stay good because the stage, and with it the store and the book, outlives the call.
    WhenShown([&](QDialog& d) { c.act(d, store, book); });
    RunContents(nullptr, stage.View());
    c.check(stage, store, book);
  }
}

// The place is in part 2, which has no contents entries, so no branch is unfolded by the opening
// itself and the counts come from the buttons.
TEST_F(ContentsDialogTest, LevelButtonsFoldTheTree) {
  Stage stage(TwoBodies(), "book.fb2");
  BookmarkStore& store = StoreIn(stage);
  ContentsDialog dialog(nullptr, store, *stage.View().CurrentBook(), TextPosition(0, 0, 2));
  XListBox& list = *dialog.List();
  struct Case {
    int button;
    int32_t visible;
  };
  // The button kLevel1 + n shows the rows of levels 0 to n. kLevel1 leaves the 3 headers, + 1 adds
  // Chapters 1 and 2 for 5, + 2 adds Chapter 1.1 for 6, and + 4 goes deeper than the tree and
  // still gives 6.
  const Case cases[] = {{ContentsDialog::kAllLevels, 6}, {ContentsDialog::kLevel1, 3}, {ContentsDialog::kLevel1 + 1, 5},
                        {ContentsDialog::kLevel1 + 2, 6}, {ContentsDialog::kLevel1 + 4, 6}};
  for (const Case& c : cases) {
    auto* action = dialog.findChild<QAction*>(ControlName(c.button));
    ASSERT_NE(action, nullptr) << c.button;
    action->trigger();
    EXPECT_EQ(list.VisibleCount(), c.visible) << c.button;
  }
  dialog.show();
  dialog.activateWindow();
  // The key presses below are meant for the buttons' shortcuts, which need the window to be
  // active. Showing it is not enough, since activation arrives later from the window system.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTest::keyClick(&list, Qt::Key_1);
  EXPECT_EQ(list.VisibleCount(), 3) << "the buttons' keys";
  QTest::keyClick(&list, '*');
  EXPECT_EQ(list.VisibleCount(), 6);
}

TEST_F(ContentsDialogTest, TheRowMenuComesOnlyForBookmarks) {
  Stage stage(PlainText(20), "book.txt");
  BookmarkStore& store = StoreIn(stage);
  store.AddContentsEntry(0, 1, 0, 0);
  store.AddBookmark(u"mark", TextPosition(3, 0));
  ContentsDialog dialog(nullptr, store, *stage.View().CurrentBook(), TextPosition());
  dialog.show();
  XListBox& list = *dialog.List();
  // With everything unfolded, row numbers and item numbers are the same: row 0 is the contents
  // entry and row 1 the bookmark. That is what lets the selected item be compared with the row
  // below.
  list.ExpandToLevel(-1);
  for (int32_t row : {0, 1}) {
    std::vector<std::string> offered;
    auto* timer = new QTimer(&dialog);
    // An open menu runs its own event loop, so the test cannot go on to look at it. The timer
    // fires inside that loop, notes what the menu offers and closes it.
    QObject::connect(timer, &QTimer::timeout, [&offered, timer] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions()) offered.push_back(a->text().toStdString());
        menu->close();
        timer->stop();
      }
    });
    timer->start(1);
    QTimer::singleShot(300, timer, &QTimer::stop);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(40, row * list.RowHeight() + 4));
    EXPECT_EQ(list.GetSelection(), row) << "the right button selects its row";
    QTest::qWait(50);
    EXPECT_EQ(offered, row == 1 ? std::vector<std::string>({"Edit", "Delete"}) : std::vector<std::string>())
        << "row " << row;
  }
}

// Each case starts with the page at paragraph 5, so a bookmark made without a selection must land
// there. The text is checked as the store holds it, not as the editor shows it.
TEST_F(ContentsDialogTest, AddBookmarkTakesTheReadingPlaceOrTheSelection) {
  struct Case {
    const char* what;
    std::function<void(QDialog&)> act;
    TextPosition selectionStart;
    int32_t selectionLength;         // 0: nothing selected
    std::vector<std::string> texts;  // the bookmarks afterwards
    TextPosition position;           // of the first
  };
  const Case cases[] = {
      {"typed text with a line break",
       [](QDialog& d) {
         EXPECT_EQ(d.windowTitle().toStdString(), "Add bookmark");
         EXPECT_TRUE(Control<QPlainTextEdit>(d, AddBookmarkDialog::kText)->toPlainText().isEmpty());
         QTest::keyClicks(Control<QPlainTextEdit>(d, AddBookmarkDialog::kText), QStringLiteral("note"));
         QTest::keyClick(Control<QPlainTextEdit>(d, AddBookmarkDialog::kText), Qt::Key_Return);
         QTest::keyClicks(Control<QPlainTextEdit>(d, AddBookmarkDialog::kText), QStringLiteral("more"));
         EXPECT_TRUE(d.isVisible()) << "Enter is a new line, not OK";
         PressOk(d);
       },
       TextPosition(), 0, {"note\r\nmore"}, TextPosition(5, 0)},
      {"a selection over two paragraphs: its start and its text",
       [](QDialog& d) {
         EXPECT_EQ(Control<QPlainTextEdit>(d, AddBookmarkDialog::kText)->toPlainText().toStdString(),
                   "7 of a plain text.\nParagra");
         PressOk(d);
       },
       TextPosition(7, 10), 25, {"7 of a plain text.\r\nParagra"}, TextPosition(7, 10)},
      {"Cancel adds nothing", PressCancel, TextPosition(), 0, {}, TextPosition()},
      {"a hundred thousand characters",
       [](QDialog& d) {
         // The text is set in one go, as typing it key by key would take far too long. All of it
         // must come back, so no limit of the editor or the store may cut it.
         Control<QPlainTextEdit>(d, AddBookmarkDialog::kText)->setPlainText(QString(100000, u'x'));
         PressOk(d);
       },
       TextPosition(), 0, {std::string(100000, 'x')}, TextPosition(5, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(PlainText(400), "book.txt");
    stage.View().GoTo(TextPosition(5, 0));
    if (c.selectionLength > 0) stage.View().SetSelection(c.selectionStart, c.selectionLength);
    BookmarkStore& store = StoreIn(stage);
    WhenShown(c.act);
    RunAddBookmark(nullptr, stage.View());
    std::vector<std::string> texts;
    // No book is needed here: a bookmark's text is kept in the store, and these stores have no
    // contents entries, whose text comes from the book.
    for (int32_t k = 0; k < store.EntryCount(); ++k) texts.push_back(ToUtf8(store.EntryText(k, nullptr)));
    EXPECT_EQ(texts, c.texts);
    if (!texts.empty()) {
      EXPECT_EQ(store.EntryAt(0).position, c.position);
    }
  }
  // A selection that starts in another part than the page (the dictionary's, say) is not taken.
  const BookmarkSelection elsewhere{TextPosition(1, 0, -1), u"a word"};
  const BookmarkSelection here{TextPosition(9, 2, 0), u"words"};
  struct Place {
    const BookmarkSelection* selection;
    TextPosition start;
    std::u16string text;
  };
  // Three answers from NewBookmarkPlace with the page in part 0: a selection in part -1 is passed
  // over for the page's start and an empty text, one in part 0 gives its own start and text, and
  // no selection gives the page again.
  for (const Place& p : {Place{&elsewhere, TextPosition(5, 0), u""}, Place{&here, TextPosition(9, 2), u"words"},
                         Place{nullptr, TextPosition(5, 0), u""}}) {
    const BookmarkSelection place = NewBookmarkPlace(TextPosition(5, 0), p.selection);
    EXPECT_EQ(place.start, p.start);
    EXPECT_EQ(place.text, p.text);
  }
}

// Entries are ordered by position, so an addition can shift the index the view remembers. The
// remembered number has to follow the entry, not stay as it was.
TEST_F(ContentsDialogTest, ANewBookmarkBeforeTheLastChosenEntryKeepsTheStepsInPlace) {
  Stage stage(PlainText(400), "book.txt");
  BookmarkStore& store = StoreIn(stage);
  store.AddBookmark(u"b", TextPosition(200, 0));
  stage.View().ShowListEntry(0);
  ASSERT_EQ(stage.View().LastListIndex(), 0);
  // "a" at 100 goes in before "b" at 200, which moves from index 0 to 1. "c" at 300, added next,
  // comes after it and must leave the 1 alone.
  ApplyAddBookmark(stage.View(), store, u"a", TextPosition(100, 0));
  EXPECT_EQ(stage.View().LastListIndex(), 1) << "still \"b\"";
  ApplyAddBookmark(stage.View(), store, u"c", TextPosition(300, 0));
  EXPECT_EQ(stage.View().LastListIndex(), 1);
}

// A record of another kind than the program's store, as another front end could keep: it keeps
// its bookmarks in a list of its own, and the dialogs reach them only by asking the record.
class RecordKeptElsewhere : public BookRecord {
 public:
  explicit RecordKeptElsewhere(const std::u16string& path) : list_(path) {}
  int32_t Format() const override { return list_.Format(); }
  int32_t Encoding() const override { return list_.Encoding(); }
  void SetFormatAndEncoding(int32_t format, int32_t encoding) override {
    list_.SetFormatAndEncoding(format, encoding);
  }
  void LoadBookmarks() override { list_.LoadBookmarks(); }
  void AddContentsEntry(int32_t paragraph, int32_t count, int32_t part, int32_t level) override {
    list_.AddContentsEntry(paragraph, count, part, level);
  }
  void NormaliseContentsLevels() override { list_.NormaliseContentsLevels(); }
  TextPosition Position() const override { return list_.Position(); }
  bool SavePosition(const TextPosition& position) override { return list_.SavePosition(position); }
  // Both calls hand out the same list, which the record owns; the pointers are good as long as the
  // record lives.
  const BookmarkList* Bookmarks() const override { return &list_; }
  BookmarkList* BookmarksToEdit() override { return &list_; }

 private:
  // A member and not a base class, so casting this record to BookmarkStore, as StoreIn() does,
  // would be invalid. Tests with this record must go through Bookmarks().
  BookmarkStore list_;
};

TEST_F(ContentsDialogTest, ARecordOfAnotherKindIsAskedForItsBookmarks) {
  // The last argument makes the record for a path, so the view gets one it cannot treat as a
  // BookmarkStore.
  Stage stage(PlainText(400), "book.txt", 480, 640, nullptr,
              [](const std::u16string& path) { return std::make_unique<RecordKeptElsewhere>(path); });
  ReaderView& view = stage.View();
  const BookmarkList* kept = view.CurrentBook()->Record()->Bookmarks();
  // The same object, not an equal copy: additions and deletions made by the dialogs must be
  // visible through kept.
  ASSERT_EQ(BookmarksOf(view), kept);
  ASSERT_TRUE(AddBookmarkAvailable(view));
  EXPECT_FALSE(ContentsAvailable(view));

  view.GoTo(TextPosition(5, 0));
  TypeNextBookmark(QStringLiteral("mine"));
  RunAddBookmark(nullptr, view);
  ASSERT_EQ(kept->EntryCount(), 1);
  EXPECT_EQ(ToUtf8(kept->EntryText(0, nullptr)), "mine");
  EXPECT_TRUE(ContentsAvailable(view));

  // The page is moved far from the bookmark first; otherwise finding it at paragraph 5 afterwards
  // would prove nothing.
  view.GoTo(TextPosition(300, 0));
  WhenShown([](QDialog& d) {
    Select(d, 0);
    PressOk(d);
  });
  RunContents(nullptr, view);
  EXPECT_EQ(view.Formatter()->Top(), TextPosition(5, 0)) << "the chosen bookmark";

  WhenShown([](QDialog& d) {
    Select(d, 0);
    // A second answer is queued from inside the first callback, because the question comes up over
    // the open contents dialog.
    AnswerNextBox(QMessageBox::Yes);
    AsContents(d).DeleteSelected();
    PressOk(d);
  });
  RunContents(nullptr, view);
  EXPECT_EQ(kept->EntryCount(), 0);
  EXPECT_FALSE(ContentsAvailable(view));
}

// The two commands differ: adding a bookmark is offered in a text that has no entries yet, while
// the contents wait for at least one entry of some kind. A single bookmark is enough.
TEST_F(ContentsDialogTest, TheCommandsAreLiveOnlyWithSomethingToShow) {
  Stage stage(PlainText(20), "book.txt");
  EXPECT_TRUE(AddBookmarkAvailable(stage.View()));
  EXPECT_FALSE(ContentsAvailable(stage.View())) << "a text without entries";
  StoreIn(stage).AddBookmark(u"x", TextPosition(2, 0));
  EXPECT_TRUE(ContentsAvailable(stage.View()));
}

}  // namespace
}  // namespace korvo
