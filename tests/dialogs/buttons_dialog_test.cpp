// The "Buttons" and "Grab key" dialogs on a fresh settings store: the keys and actions they
// show, what an action change does to the live key map, what OK keeps in "Keys" and Cancel
// forgets, and how hardware buttons are grabbed and released with their hot keys.
#include "dialogs/buttons_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "app/virtual_key.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "support/dialog_stage.h"
#include "support/gui_application.h"
#include "view/key_map.h"

namespace korvo {
namespace {

using namespace testing;  // the shared stage
using BD = ButtonsDialog;

// The settings spell these codes in decimal: F3 is 114, Enter 13, volume up 200 and Button 5 197.
constexpr uint32_t kF3 = 0x72, kEnter = 0x0D, kVolumeUp = 0xC8, kButton5 = 0xC5;

// The window that holds the buttons while the dialogs are not open.
class Holder : public HotKeyOwner {
 public:
  // The set keeps just the codes held at this moment, so a test can compare it whole after each
  // step.
  void RegisterHotKey(uint32_t code) override { held.insert(code); }
  void UnregisterHotKey(uint32_t code) override { held.erase(code); }
  std::set<uint32_t> held;
};

// Row order is kept, so front and back tell how the dialog sorts its keys.
std::vector<std::string> KeyNames(QDialog& d) {
  std::vector<std::string> names;
  auto* keys = Control<QListWidget>(d, BD::kKeys);
  for (int i = 0; i < keys->count(); ++i) names.push_back(keys->item(i)->text().toStdString());
  return names;
}
void SelectKey(QDialog& d, const char* name) {
  auto* keys = Control<QListWidget>(d, BD::kKeys);
  // The match is exact because "F1" also begins "F10" to "F12". A failed ASSERT leaves only this
  // helper; the calling test goes on with the old selection.
  const auto found = keys->findItems(QString::fromUtf8(name), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name;
  keys->setCurrentItem(found[0]);
}
std::string ShownAction(QDialog& d) { return Control<QComboBox>(d, BD::kAction)->currentText().toStdString(); }
void ChooseAction(QDialog& d, const char* name) {
  auto* list = Control<QComboBox>(d, BD::kAction);
  // findText gives -1 for a name the list lacks, which clears the box without a failure here, so
  // names must match the list exactly.
  list->setCurrentIndex(list->findText(QString::fromUtf8(name)));
}
// "Grab key", with `press` done in the "Grab key" dialog once it is up.
void Grab(QDialog& d, const Action& press) {
  // Arranged before the click, since the click opens the dialog and callers read the outcome as
  // soon as Grab returns.
  WhenShown(press);
  QTest::mouseClick(Control<QPushButton>(d, BD::kGrab), Qt::LeftButton);
}
Action PressButton(int qtKey) {
  // The key is captured by value because the action runs after this function has returned.
  return [qtKey](QDialog& g) {
    EXPECT_EQ(g.objectName().toStdString(), "GrabKey");
    QTest::keyClick(&g, Qt::Key(qtKey));
  };
}

// The key map is static and outlives a test, so each test ends with no button owner and the
// default keys.
class ButtonsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(EnsureWidgetApplication()); }
  void TearDown() override {
    KeyMap::GrabButtons(nullptr);
    KeyMap::ResetToDefaults();
  }
};

TEST_F(ButtonsDialogTest, OpensWithTheBoundKeysAndTheFirstKeysAction) {
  TempRegistry registry;
  // The list puts 197 before 112, yet the dialog must sort by code. Codes 13 and 112 are default
  // keys already, so only 197 adds a row: 24 defaults and one button make the 25 names below.
  Settings::SetString(u"Keys", u"List", u"13,197,112");
  Settings::SetInt(u"Keys", u"13", 99999);  // no action gives it
  Settings::SetInt(u"Keys", u"197", 32805);
  Settings::SetInt(u"Keys", u"112", 0);
  KeyMap::Load();
  ButtonsDialog dialog(nullptr, &VirtualKeyOf);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Buttons");
  EXPECT_EQ(KeyNames(dialog).front(), "Enter/Action");
  EXPECT_EQ(KeyNames(dialog).back(), "Button 5") << "in the order of their codes";
  EXPECT_EQ(KeyNames(dialog).size(), 25u);
  EXPECT_EQ(Control<QListWidget>(dialog, BD::kKeys)->currentRow(), 0) << "the first key is selected";
  EXPECT_EQ(Control<QComboBox>(dialog, BD::kAction)->count(), 32);
  EXPECT_EQ(ShownAction(dialog), "None") << "Enter's command is not an action";
  struct Case {
    const char* key;
    const char* action;
  };
  // Enter comes last, after Rotate, so a box that kept its old text for an unknown command would
  // fail here.
  for (const Case& c : {Case{"F1", "None"}, Case{"Left", "Back"}, Case{"Button 5", "Rotate"},
                        Case{"Enter/Action", "None"}}) {
    SelectKey(dialog, c.key);
    EXPECT_EQ(ShownAction(dialog), c.action) << c.key;
  }
  // Enter has been shown as None twice by now; had that been taken for a choice, its entry would
  // be 0.
  EXPECT_EQ(KeyMap::Entry(kEnter), 99999) << "showing a key's action does not choose it";
}

TEST_F(ButtonsDialogTest, TheArrowsStartFromTheFirstKey) {
  TempRegistry registry;
  KeyMap::Load();
  {
    ButtonsDialog dialog(nullptr, &VirtualKeyOf);
    auto* keys = Control<QListWidget>(dialog, BD::kKeys);
    // The dialog opens on row 0, so one Down reaches row 1: Space, code 32, with the default
    // command 113.
    QTest::keyClick(keys, Qt::Key_Down);
    EXPECT_EQ(keys->currentItem()->text().toStdString(), "Space") << "the second key, after Enter/Action";
    EXPECT_EQ(ShownAction(dialog), "Page forward");
  }
  // Every default key listed without a value: nothing is bound, so nothing can be selected.
  std::u16string list;
  for (uint32_t code : {13, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46, 112, 113, 114, 115, 116, 117, 118, 119,
                        120, 121, 122, 123}) {
    list += (list.empty() ? u"" : u",") + FromUtf8(std::to_string(code));
  }
  Settings::SetString(u"Keys", u"List", list);
  KeyMap::Load();
  ButtonsDialog empty(nullptr, &VirtualKeyOf);
  auto* keys = Control<QListWidget>(empty, BD::kKeys);
  ASSERT_EQ(keys->count(), 0);
  EXPECT_EQ(keys->currentRow(), -1);
  ChooseAction(empty, "Rotate");  // with no key, choosing an action binds nothing
  // Looks at each code below 256, so a binding made by mistake for row -1 would show wherever it
  // landed among them.
  for (uint32_t code = 0; code < 256; ++code) EXPECT_EQ(KeyMap::Entry(code), KeyMap::kUnbound) << code;
}

TEST_F(ButtonsDialogTest, OkKeepsTheMapAndCancelReadsItBack) {
  struct Case {
    const char* what;
    Action act;
    // Compared whole, so a stray or missing value fails the case; an empty list means nothing was
    // stored.
    std::vector<std::string> written;  // "Keys" afterwards
    int32_t f3;                        // F3's command in the live map
  };
  const Case cases[] = {
      {"F3 to Rotate, OK", [](QDialog& d) {
         SelectKey(d, "F3");
         ChooseAction(d, "Rotate");
         // The live map changes with the choice, before OK. OK then stores the full map, all 24
         // default keys, with F3 as 114=32805.
         EXPECT_EQ(KeyMap::Entry(kF3), 32805) << "at once";
         PressOk(d);
       },
       {"13=32771", "32=113", "33=112", "34=113", "35=115", "36=116", "37=32775", "38=112", "39=32820", "40=113",
        "45=126", "46=127", "112=0", "113=32805", "114=32805", "115=130", "116=124", "117=125", "118=32776",
        "119=121", "120=122", "121=57665", "122=118", "123=117",
        "List=13,32,33,34,35,36,37,38,39,40,45,46,112,113,114,115,116,117,118,119,120,121,122,123"},
       32805},
      {"F3 to None, Cancel: nothing kept, the map as stored", [](QDialog& d) {
         // Choosing None puts 0 in the live map, so Cancel has to bring the old 32777 back.
         SelectKey(d, "F3");
         ChooseAction(d, "None");
         PressCancel(d);
       },
       {}, 32777},
      {"an action with no key selected changes nothing", [](QDialog& d) {
         ChooseAction(d, "Exit");
         PressKey(d, Qt::Key_Escape);
       },
       {}, 32777},
      {"a grabbed button is bound to None and kept", [](QDialog& d) {
         Grab(d, PressButton(Qt::Key_VolumeUp));
         EXPECT_EQ(KeyNames(d).back(), "Button 8");
         // 0 is None, a bound key without an action, and differs from kUnbound: a key with 0 stays
         // listed, as F1 does.
         EXPECT_EQ(KeyMap::Entry(kVolumeUp), 0);
         SelectKey(d, "Button 8");
         ChooseAction(d, "Page forward");
         PressOk(d);
       },
       {"13=32771", "32=113", "33=112", "34=113", "35=115", "36=116", "37=32775", "38=112", "39=32820", "40=113",
        "45=126", "46=127", "112=0", "113=32805", "114=32777", "115=130", "116=124", "117=125", "118=32776",
        "119=121", "120=122", "121=57665", "122=118", "123=117", "200=113",
        "List=13,32,33,34,35,36,37,38,39,40,45,46,112,113,114,115,116,117,118,119,120,121,122,123,200"},
       32777},
      {"a keyboard key brings nothing: only Cancel ends the grab", [](QDialog& d) {
         // A is not bound and F3 is; neither may close the dialog, so the action has to cancel it.
         Grab(d, [](QDialog& g) {
           QTest::keyClick(&g, Qt::Key_A);
           QTest::keyClick(&g, Qt::Key_F3);
           EXPECT_TRUE(g.isVisible());
           PressCancel(g);
         });
         EXPECT_EQ(KeyNames(d).size(), 24u);
         PressCancel(d);
       },
       {}, 32777},
      {"keyboard keys cannot be released", [](QDialog& d) {
         SelectKey(d, "F3");
         QTest::mouseClick(Control<QPushButton>(d, BD::kRelease), Qt::LeftButton);
         EXPECT_EQ(KeyNames(d).size(), 24u);
         EXPECT_EQ(KeyMap::Entry(kF3), 32777);
         PressCancel(d);
       },
       {}, 32777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry registry;
    // The map keeps the last case's changes, such as F3 on 32805, until it is loaded again; from
    // the fresh store that gives the defaults.
    KeyMap::Load();
    // Set up first, as RunButtons shows the dialog; each act must close it itself.
    WhenShown(c.act);
    RunButtons(nullptr, &VirtualKeyOf);
    EXPECT_EQ(Written(u"Keys"), c.written);
    EXPECT_EQ(KeyMap::Entry(kF3), c.f3);
  }
}

TEST_F(ButtonsDialogTest, ButtonsFollowTheirHotKeys) {
  TempRegistry registry;
  Settings::SetString(u"Keys", u"List", u"197");
  Settings::SetInt(u"Keys", u"197", 113);
  KeyMap::Load();
  Holder holder;
  KeyMap::GrabButtons(&holder);
  ASSERT_EQ(holder.held, std::set<uint32_t>({kButton5}));
  {
    ButtonsDialog dialog(nullptr, &VirtualKeyOf);
    // Starts with a dummy code, so finding the set empty proves that the action ran.
    std::set<uint32_t> heldWhileGrabbing = {1};
    std::string text;
    Grab(dialog, [&](QDialog& g) {
      heldWhileGrabbing = holder.held;
      text = g.findChild<QLabel*>()->text().toStdString();
      QTest::keyClick(&g, Qt::Key_Back);  // Button 1
    });
    EXPECT_TRUE(heldWhileGrabbing.empty()) << "the grab holds every button itself";
    EXPECT_EQ(text, "Press any key...");
    EXPECT_EQ(holder.held, std::set<uint32_t>({0xC1, kButton5})) << "the new button goes to the holder";

    Grab(dialog, PressButton(Qt::Key_Forward));  // Button 0
    Grab(dialog, PressButton(Qt::Key_Back));     // already bound: nothing
    // The 24 default keys, Button 5 and the two grabbed buttons make 27; pressing Button 1 again
    // adds no row.
    EXPECT_EQ(KeyNames(dialog).size(), 27u);

    SelectKey(dialog, "Button 5");
    QTest::mouseClick(dialog.findChild<QPushButton*>(ControlName(BD::kRelease)), Qt::LeftButton);
    EXPECT_EQ(KeyMap::Entry(kButton5), KeyMap::kUnbound);
    EXPECT_EQ(holder.held, std::set<uint32_t>({0xC0, 0xC1}));
    dialog.reject();
  }
  EXPECT_EQ(holder.held, std::set<uint32_t>({kButton5})) << "Cancel: the stored map, held as before";
  EXPECT_EQ(KeyMap::Entry(0xC1), KeyMap::kUnbound);
  // Three grabs came in between, and the owner must still be the same one.
  EXPECT_EQ(KeyMap::ButtonOwner(), &holder);
  KeyMap::GrabButtons(nullptr);  // before the holder goes
}

}  // namespace
}  // namespace korvo
