// The "Dictionaries" dialog as the reader meets it: opened over the "Dictionary" setting,
// entries tapped, added and removed, closed with OK or Cancel; then what the setting holds and
// what was said.
#include "dialogs/dictionaries_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "controls/x_list_box.h"
#include "dictionary/dictionary_compiler.h"
#include "dictionary/dictionary_list.h"
#include "dictionary/dictionary_source.h"
#include "support/dialog_stage.h"
#include "support/gui_application.h"
#include "support/store_faults.h"

namespace korvo {
namespace {

using namespace testing;  // the shared stage

// The cast is not checked, so it may be used only while the "Dictionaries" dialog is the one
// shown.
DictionariesDialog& AsDictionaries(QDialog& d) { return static_cast<DictionariesDialog&>(d); }

// A tap on the row of entry i.
void Tap(QDialog& d, int32_t i) {
  XListBox& list = *AsDictionaries(d).List();
  // The list is flat, so row and entry numbers agree. The point is 4 pixels below the top of row
  // i, which holds only while the list is not scrolled: with rows 20 high, entry 1 is tapped at
  // 24.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, i * list.RowHeight() + 4));
}
void PressAdd(QDialog& d) { QTest::mouseClick(Control<QPushButton>(d, DictionariesDialog::kAdd), Qt::LeftButton); }
void PressRemove(QDialog& d) {
  QTest::mouseClick(Control<QPushButton>(d, DictionariesDialog::kRemove), Qt::LeftButton);
}

// Reads the entries in list order, whether or not they are in the stored setting yet. It must be
// called while the dialog is open.
Strings Rows(QDialog& d) {
  XListBox& list = *AsDictionaries(d).List();
  Strings rows;
  for (int32_t i = 0; i < list.GetCount(); ++i) rows.push_back(ToUtf8(*list.GetItemText(i)));
  return rows;
}

class DictionariesDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(EnsureWidgetApplication()); }
  void SetUp() override {
    // A real dictionary of one word is compiled for each test, so that a file chosen in "Add..."
    // can be opened and accepted.
    DictionaryEntries source(std::vector<std::pair<std::string, std::string>>{{"word", "A word."}});
    std::string error;
    ASSERT_TRUE(CompileDictionary({&source}, dictionary_, CompileOptions(), nullptr, nullptr, &error)) << error;
  }
  // Hands out the queued choices one by one, then cancels; remembers where each ask started.
  DictionariesDialog::FileChooser Chooser() {
    // The folder is passed both ways: it comes in as the place to start, and after a choice goes
    // out as the folder of the chosen file, "/tmp/x/words.dic" giving "/tmp/x". With no choice
    // queued it stays as it was and the empty path means cancelled. The chooser holds the
    // fixture's this and must not outlive it.
    return [this](QWidget*, std::u16string* folder) {
      starts_.push_back(ToUtf8(*folder));
      std::string chosen;
      if (!choices_.empty()) {
        chosen = choices_.front();
        choices_.erase(choices_.begin());
        *folder = FromUtf8(chosen.substr(0, chosen.rfind('/')));
      }
      return FromUtf8(chosen);
    };
  }

  TempRegistry registry_;
  // Declared before the two paths below because members are initialised in this order and both are
  // made from it.
  TempDir dir_;
  const std::string dictionary_ = dir_.Path() + "/words.dic";
  const std::string notADictionary_ = dir_.WriteFile("notes.txt", "Not a dictionary at all.\n");
  Strings choices_;
  Strings starts_;
};

// The setting is a number and then the paths, each after a "?". Here 0 means no dictionary, 1 and
// 2 are built-in choices, and 3 + i is entry i of the list, so "4?/a.dic?/b.dic" has /b.dic as
// current.
TEST_F(DictionariesDialogTest, OkStoresTheListWithTheChosenEntryAndCancelStoresNothing) {
  struct Case {
    const char* what;
    const char16_t* stored;  // null: no value
    std::function<void(DictionariesDialog&)> act;
    bool ok;
    Strings rows;  // the list just before the dialog closed
    std::string after;  // empty: still no value
    Strings errors;
  };
  const std::string added = dictionary_;
  const Case cases[] = {
      {"OK with nothing selected keeps the current dictionary", u"4?/a.dic?/b.dic", nullptr, true,
       {"/a.dic", "/b.dic"}, "4?/a.dic?/b.dic", {}},
      {"OK with nothing selected keeps a built-in choice", u"1?/a.dic", nullptr, true, {"/a.dic"}, "1?/a.dic", {}},
      {"a tapped entry becomes current", u"3?/a.dic?/b.dic", [](DictionariesDialog& d) { Tap(d, 1); }, true,
       {"/a.dic", "/b.dic"}, "4?/a.dic?/b.dic", {}},
      {"a tapped entry replaces a built-in choice", u"2?/a.dic", [](DictionariesDialog& d) { Tap(d, 0); }, true,
       {"/a.dic"}, "3?/a.dic", {}},
      {"the current one removed, OK with nothing selected: no dictionary", u"3?/a.dic?/b.dic",
       [](DictionariesDialog& d) {
         Tap(d, 0);
         PressRemove(d);
         // If the neighbour were selected, OK would make /b.dic current without the reader having
         // chosen it. Instead the number falls to 0.
         EXPECT_EQ(d.List()->GetSelection(), -1) << "the removed row's neighbour is not selected";
       },
       true, {"/b.dic"}, "0?/b.dic", {}},
      {"another one removed: the current one keeps its mark at its new place", u"4?/a.dic?/b.dic",
       [](DictionariesDialog& d) {
         // /b.dic is entry 1, stored as 4. With /a.dic gone it is entry 0, so its number must drop
         // to 3; an unchanged 4 would point past the list.
         Tap(d, 0);
         PressRemove(d);
       },
       true, {"/b.dic"}, "3?/b.dic", {}},
      {"Remove with nothing selected removes nothing", u"3?/a.dic", [](DictionariesDialog& d) { PressRemove(d); },
       true, {"/a.dic"}, "3?/a.dic", {}},
      {"a dictionary added goes to the end; the current one stays", u"3?/a.dic",
       [this](DictionariesDialog& d) {
         choices_ = {dictionary_};
         PressAdd(d);
       },
       true, {"/a.dic", added}, "3?/a.dic?" + added, {}},
      {"a file that is no dictionary is refused with its reason", u"3?/a.dic",
       [this](DictionariesDialog& d) {
         choices_ = {notADictionary_};
         PressAdd(d);
       },
       true, {"/a.dic"}, "3?/a.dic", {"Can't open dictionary: " + notADictionary_ + ": Invalid dictionary file"}},
      {"a file that is not there is refused", u"0",
       [this](DictionariesDialog& d) {
         choices_ = {dir_.Path() + "/gone.dic"};
         PressAdd(d);
       },
       true, {}, "0", {"Can't open dictionary: " + dir_.Path() + "/gone.dic: File not found"}},
      {"the file dialog cancelled adds nothing", u"3?/a.dic", [](DictionariesDialog& d) { PressAdd(d); }, true,
       {"/a.dic"}, "3?/a.dic", {}},
      {"the first dictionary added and tapped becomes current", nullptr,
       [this](DictionariesDialog& d) {
         choices_ = {dictionary_};
         PressAdd(d);
         // Adding does not select the new entry, so without this tap OK would leave no dictionary
         // current.
         Tap(d, 0);
       },
       true, {added}, "3?" + added, {}},
      {"Cancel after a removal stores nothing", u"4?/a.dic?/b.dic",
       [](DictionariesDialog& d) {
         Tap(d, 1);
         PressRemove(d);
       },
       false, {"/a.dic"}, "4?/a.dic?/b.dic", {}},
      {"Cancel with no value stored leaves none", nullptr,
       [this](DictionariesDialog& d) {
         choices_ = {dictionary_};
         PressAdd(d);
         Tap(d, 0);
       },
       false, {added}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before stored. A null stored then leaves the setting absent, which is
    // not the same as holding "0".
    Settings::OpenSection(param::kSection).DeleteValue(param::kDictionary);
    if (c.stored) {
      ASSERT_TRUE(Settings::SetString(param::kSection, param::kDictionary, c.stored));
    }
    CapturedErrors errors;
    Strings rows;
    WhenShown([&](QDialog& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), "Dictionaries");
      EXPECT_EQ(AsDictionaries(d).List()->GetSelection(), -1) << "nothing selected at first";
      if (c.act) c.act(AsDictionaries(d));
      // Taken before the dialog closes, so that a cancelled case can show a changed list beside an
      // unchanged setting.
      rows = Rows(d);
      c.ok ? PressOk(d) : PressCancel(d);
    });
    // The result tells whether storing failed, not which button was pressed: it is true for Cancel
    // and also when a chosen file was refused.
    EXPECT_TRUE(RunDictionaries(nullptr, Chooser()));
    EXPECT_EQ(rows, c.rows);
    Strings stored;
    for (const std::string& value : Parameters()) {
      // "Dictionary=" is 11 characters long, so substr(11) is the value. Looking through the
      // stored parameters tells an absent value from an empty one.
      if (value.rfind("Dictionary=", 0) == 0) stored.push_back(value.substr(11));
    }
    EXPECT_EQ(stored, c.after.empty() ? Strings{} : Strings{c.after});
    Strings said;
    // Only the last message is compared; the limit of one below makes sure that no earlier message
    // goes unnoticed.
    if (errors.Count() > 0) said.push_back(ToUtf8(errors.Last()));
    EXPECT_EQ(said, c.errors);
    EXPECT_LE(errors.Count(), 1);
    // A choice left over would be handed to the next case that presses "Add...".
    choices_.clear();
  }
}

TEST_F(DictionariesDialogTest, AddStartsWhereTheLastAddEndedAndStopsAtTheLongestList) {
  // Two choices for three presses: the third ask is cancelled but still records its start. The
  // first starts at the open path and the other two in the folder of the file chosen before.
  choices_ = {dictionary_, dictionary_};
  ASSERT_TRUE(Settings::SetString(param::kSection, param::kOpenPath, u"/books"));
  WhenShown([&](QDialog& d) {
    PressAdd(d);
    PressAdd(d);
    PressAdd(d);
    PressOk(d);
  });
  EXPECT_TRUE(RunDictionaries(nullptr, Chooser()));
  EXPECT_EQ(starts_, (Strings{"/books", dir_.Path(), dir_.Path()}));
  EXPECT_EQ(Settings::GetString(param::kSection, param::kOpenPath), u"/books") << "the dialog stores only its list";

  // More than 4095 entries: "Add..." does not ask for another.
  for (const int32_t count : {DictionariesDialog::kMostEntries, DictionariesDialog::kMostEntries + 1}) {
    DictionaryList list = ParseDictionaryList(u"0");
    for (int32_t i = 0; i < count; ++i) list.entries.push_back(u"/d" + FromUtf8(std::to_string(i)) + u".dic");
    starts_.clear();
    DictionariesDialog dialog(nullptr, list, Chooser(), u"/");
    dialog.Add();
    EXPECT_EQ(starts_.size(), count > DictionariesDialog::kMostEntries ? 0u : 1u) << count;
  }
}

TEST_F(DictionariesDialogTest, AWriteTheStoreRefusesIsReported) {
  ASSERT_TRUE(Settings::SetString(param::kSection, param::kDictionary, u"3?/a.dic"));
  // A short wait makes the refused write fail quickly. The setting is stored before the lock is
  // taken, since afterwards this write would be refused as well.
  TheRegistry().SetBusyTimeout(10);
  WriteLock other(registry_.Path());  // another process keeps the store to itself
  ASSERT_TRUE(other.Held());
  // The tap and OK make the dialog write its list, which the lock prevents, so RunDictionaries
  // must return false.
  WhenShown([](QDialog& d) {
    Tap(d, 0);
    PressOk(d);
  });
  EXPECT_FALSE(RunDictionaries(nullptr, Chooser()));
  WhenShown([](QDialog& d) { PressCancel(d); });
  EXPECT_TRUE(RunDictionaries(nullptr, Chooser())) << "Cancel writes nothing, so nothing fails";
}

}  // namespace
}  // namespace korvo
