// The styles dialog over a FictionBook on a fresh settings store: what it offers, how a
// style's values show, what OK keeps in "Styles" and how the open book follows at once, and
// what Cancel and an unchanged OK leave alone.
#include "dialogs/styles_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <string>
#include <vector>

#include "app/reader_setup.h"
#include "dialogs/number_edit.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "fiction_book/element_style.h"
#include "support/dialog_stage.h"
#include "support/gui_application.h"

namespace korvo {
namespace {

using namespace testing;  // the shared stage
using SD = StylesDialog;

// Paragraph 0 of the main body: "plain " then "strong" in <strong>.
const std::string kBook =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description/>"
    "<body><p>plain <strong>strong</strong></p><p>second</p></body></FictionBook>";

// A key that was never written reads back as an empty string, so the tests take empty to mean that
// nothing is stored under that name.
std::u16string Stored(const char16_t* name) { return Settings::GetString(u"Styles", name); }

// How the strong word of paragraph 0 is drawn, and the paragraph's left indent.
struct Look {
  int sizeStep;
  bool bold;
  uint32_t leftIndent;
};
// Reads the attributes of the last character, which lies inside <strong> because paragraph 0 of
// kBook ends with that word. Text added after the word, or an empty paragraph, would break this.
Look StrongLook(const ReaderView& view) {
  Paragraph p = view.CurrentBook()->GetParagraph(0, 0);
  const uint16_t a = p.attrs.Data()[p.length - 1];
  return Look{attr::SizeStep(a), (a & attr::kBold) != 0, p.leftIndent};
}

// Finds the style by its displayed name, so the tests do not depend on its position in the sorted
// list. The ASSERT ends only this helper; the calling test goes on with the element unchanged.
void ChooseElement(QDialog& d, const char* name) {
  auto* list = Control<QComboBox>(d, SD::kElement);
  const int item = list->findText(QString::fromUtf8(name));
  ASSERT_GE(item, 0) << name;
  list->setCurrentIndex(item);
}
std::string Shown(QDialog& d, int id) { return Control<QComboBox>(d, id)->currentText().toStdString(); }
int ShownNumber(QDialog& d, int id) { return Control<QSpinBox>(d, id)->value(); }

// Qt widgets need an application object before the first dialog is built, so the suite sets it up
// once. The style table is shared between tests, and TearDown loads it again so that one test's
// edits do not reach the next.
class StylesDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(EnsureWidgetApplication()); }
  void TearDown() override { TheStyleTable().Load(); }
};

TEST_F(StylesDialogTest, OkKeepsTheEditedStylesAndTheBookFollows) {
  struct Case {
    const char* what;
    std::function<void()> stored;  // "Styles" before the table is loaded
    Action act;
    // Nine numbers in the order size, bold, italic, underline, colour, align, left, right and
    // first-line indent; 127 stands for inherit.
    std::u16string strong;  // "Styles" / "Strong" afterwards; empty: nothing written
    Look look;              // of the strong word afterwards
    // Whether the open book has a different main document after the dialog closes.
    bool rebuilt;
    bool removed = false;  // the stored value is gone: the style is its preset's again
  };
  const Case cases[] = {
      {"size +2, bold on and the rest inherit", nullptr,
       [](QDialog& d) {
         ChooseElement(d, "Strong");
         // The list takes an item index, not a size: item 5 is "+0", so item 7 is +2, the 2 that
         // leads the stored value.
         Choose(d, SD::kSize, 7);
         Choose(d, SD::kBold, 1);
         PressOk(d);
       },
       u"2,1,127,127,127,127,127,127,127", Look{2, true, 0}, true},
      {"a left indent; the style shown is stored when another is chosen", nullptr,
       [](QDialog& d) {
         ChooseElement(d, "Strong");
         Type(d, SD::kLeftIndent, "7");
         Choose(d, SD::kBold, 0);
         // Choosing another style first takes the Strong controls back into the edited styles, so
         // the 7 and the bold off survive although Title is the one shown when Return accepts the
         // dialog.
         ChooseElement(d, "Title");
         PressKey(d, Qt::Key_Return);
       },
       u"127,0,127,127,127,127,7,127,127", Look{0, false, 0}, true},
      {"an indent of 0 is inherit", [] { Settings::SetString(u"Styles", u"Strong", u"127,1,127,127,127,127,9,127,127"); },
       [](QDialog& d) {
         ChooseElement(d, "Strong");
         EXPECT_EQ(ShownNumber(d, SD::kLeftIndent), 9);
         // The 0 is kept as 127. That leaves bold on and all else inherited, which is just what
         // the preset has for Strong, so the stored value is dropped instead of being rewritten.
         Type(d, SD::kLeftIndent, "0");
         PressOk(d);
       },
       u"", Look{0, true, 0}, true, true},
      {"OK without a change rebuilds and writes nothing", nullptr, PressOk, u"", Look{0, true, 0}, false},
      {"a style looked at but not changed is no change", nullptr,
       [](QDialog& d) {
         // Leaving Strong stores its controls back, so values must come through the controls
         // unaltered or merely looking would count as an edit.
         ChooseElement(d, "Strong");
         ChooseElement(d, "Title");
         PressOk(d);
       },
       u"", Look{0, true, 0}, false},
      {"Cancel after changes leaves the table", nullptr,
       [](QDialog& d) {
         ChooseElement(d, "Strong");
         Choose(d, SD::kSize, 15);
         PressCancel(d);
       },
       u"", Look{0, true, 0}, false},
      {"Escape is Cancel", nullptr,
       [](QDialog& d) {
         ChooseElement(d, "Strong");
         Choose(d, SD::kBold, 0);
         PressKey(d, Qt::Key_Escape);
       },
       u"", Look{0, true, 0}, false},
      {"a stored value that does not read leaves the program's style",
       [] { Settings::SetString(u"Styles", u"Strong", u"big,bold"); },
       [](QDialog& d) {
         // The text does not parse as numbers, so the table keeps its built-in Strong: bold on,
         // size inherited.
         ChooseElement(d, "Strong");
         EXPECT_EQ(Shown(d, SD::kBold), "On");
         EXPECT_EQ(Shown(d, SD::kSize), "Inherit");
         // Item 6 is +1. The whole style is written, not just the changed field, hence the bold 1
         // beside it in the expected value.
         Choose(d, SD::kSize, 6);
         PressOk(d);
       },
       u"1,1,127,127,127,127,127,127,127", Look{1, true, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(kBook, "book.fb2", 480, 640, [&] {
      // The settings must be in place before the table is loaded from them. Calling an empty
      // std::function would throw, so cases without a stored value are skipped here.
      if (c.stored) c.stored();
      LoadElementStyles(TheStyleTable());
    });
    // Kept to compare by address afterwards: a rebuilt book has another main document object, an
    // untouched one still has this.
    const Document* before = stage.View().CurrentBook()->MainDocument();
    const std::u16string strongBefore = Stored(u"Strong");
    // Has to be set up before RunStyles, which returns only once the action has closed the dialog.
    WhenShown(c.act);
    RunStyles(nullptr, stage.View(), &SaveElementStyles);
    // Three outcomes: a given text must be stored, a removed value must read as empty, and
    // otherwise the value must be what it was before the dialog ran.
    EXPECT_EQ(Stored(u"Strong"), c.removed || !c.strong.empty() ? c.strong : strongBefore);
    if (c.strong.empty() && !c.removed) {
      EXPECT_EQ(Stored(u"Title"), u"") << "nothing at all is written";
    }
    const Look look = StrongLook(stage.View());
    EXPECT_EQ(look.sizeStep, c.look.sizeStep);
    EXPECT_EQ(look.bold, c.look.bold);
    EXPECT_EQ(stage.View().CurrentBook()->MainDocument() != before, c.rebuilt);
  }
}

// Choosing the other preset: the styles the user never changed follow it, the ones the user
// changed keep the user's values, and OK keeps the choice and the changes.
TEST_F(StylesDialogTest, APresetChoiceKeepsTheUsersStyles) {
  struct Case {
    const char* from;  // "StylePreset" before
    int choose;        // item of the preset list
    const char* to;    // "StylePreset" afterwards
    bool emphasisItalic;
  };
  // Both directions are run, since Emphasis is italic and Verse is left-aligned under Desktop
  // while both inherit under Handheld.
  for (const Case& c : {Case{"Handheld", 1, "Desktop", true}, Case{"Desktop", 0, "Handheld", false}}) {
    SCOPED_TRACE(c.from);
    Stage stage(kBook, "book.fb2", 480, 640, [&] {
      Settings::SetString(u"Parameters", u"StylePreset", QString::fromUtf8(c.from).toStdU16String());
      Settings::SetString(u"Styles", u"Strong", u"2,1,127,127,127,127,127,127,127");
      LoadElementStyles(TheStyleTable());
    });
    WhenShown([&](QDialog& d) {
      EXPECT_EQ(Shown(d, SD::kPreset), c.from);
      Choose(d, SD::kPreset, c.choose);
      ChooseElement(d, "Emphasis");
      // Checked before OK is pressed: the controls already show the newly chosen preset.
      EXPECT_EQ(Shown(d, SD::kItalic), c.emphasisItalic ? "On" : "Inherit") << "follows the preset";
      ChooseElement(d, "Verse");
      EXPECT_EQ(Shown(d, SD::kAlign), c.emphasisItalic ? "Left" : "Inherit");
      ChooseElement(d, "Strong");
      EXPECT_EQ(Shown(d, SD::kSize), "+2") << "the user's own size stays";
      PressOk(d);
    });
    RunStyles(nullptr, stage.View(), &SaveElementStyles);
    EXPECT_EQ(Settings::GetString(u"Parameters", u"StylePreset"), QString::fromUtf8(c.to).toStdU16String());
    EXPECT_EQ(Stored(u"Strong"), u"2,1,127,127,127,127,127,127,127");
    EXPECT_EQ(Stored(u"Emphasis"), u"") << "a style as the preset has it keeps nothing";
    // Find takes the FictionBook element name, such as "emphasis" or "v", while the settings are
    // keyed by the displayed name, such as "Emphasis".
    EXPECT_EQ(TheStyleTable().Find(u"emphasis").italic, c.emphasisItalic ? 1 : kInherit);
    EXPECT_EQ(TheStyleTable().Find(u"v").align, c.emphasisItalic ? para::kRagged : kInherit) << "shown, kept";
    EXPECT_EQ(StrongLook(stage.View()).sizeStep, 2) << "the open book follows";
    // Loading again from the settings shows that what was saved is enough to restore both the
    // preset and the user's change, not just that the table in memory is right.
    LoadElementStyles(TheStyleTable());
    EXPECT_EQ(TheStyleTable().Preset(), StylePresetNamed(QString::fromUtf8(c.to).toStdU16String()));
    EXPECT_EQ(TheStyleTable().Find(u"strong").sizeDelta, 2) << "read back on top of the new preset";
  }
}

TEST_F(StylesDialogTest, ValuesShowAsTheListsHoldThem) {
  Stage stage(kBook, "book.fb2", 480, 640, [] {
    // The size 20 is above the list's top step and will show as +10; the other fields are within
    // range.
    Settings::SetString(u"Styles", u"Strong", u"20,1,0,1,3,2,-12,127,5");
    // Size -9 is below the lowest step and shows as -5, while colour 44 and alignment 5 match no
    // list item and show as Inherit.
    Settings::SetString(u"Styles", u"Title", u"-9,127,127,127,44,5,127,127,127");
    LoadElementStyles(TheStyleTable());
  });
  // Built directly and never run, so the controls can be inspected without a scheduled action.
  StylesDialog dialog(nullptr, TheStyleTable());
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Styles");
  auto* elements = Control<QComboBox>(dialog, SD::kElement);
  std::vector<std::string> names;
  for (int i = 0; i < elements->count(); ++i) names.push_back(elements->itemText(i).toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Annotation", "Cite", "Emphasis", "Epigraph", "Footnote", "Hyperlink",
                                             "Keyword", "Paragraph", "Stanza", "Strong", "Subtitle", "Text author",
                                             "Title", "Verse"}))
      << "sorted, only the styles that format their extent";
  EXPECT_EQ(elements->currentIndex(), 0);
  EXPECT_EQ(Shown(dialog, SD::kSize), "Inherit");
  // Sixteen steps from -5 to +10, and Inherit.
  EXPECT_EQ(Control<QComboBox>(dialog, SD::kSize)->count(), 17);
  EXPECT_EQ(Control<QComboBox>(dialog, SD::kSize)->itemText(5).toStdString(), "+0");
  EXPECT_EQ(Shown(dialog, SD::kColour), "HL 4") << "Annotation's own colour";

  struct Expect {
    int id;
    std::string text;
  };
  ChooseElement(dialog, "Strong");
  for (const Expect& e : {Expect{SD::kSize, "+10"}, Expect{SD::kBold, "On"}, Expect{SD::kItalic, "Off"},
                          Expect{SD::kUnderline, "On"}, Expect{SD::kColour, "HL 3"}, Expect{SD::kAlign, "Center"}}) {
    EXPECT_EQ(Shown(dialog, e.id), e.text) << "Strong " << e.id;
  }
  EXPECT_EQ(ShownNumber(dialog, SD::kLeftIndent), -12);
  EXPECT_EQ(ShownNumber(dialog, SD::kRightIndent), 0) << "inherit shows as 0";
  EXPECT_EQ(ShownNumber(dialog, SD::kFirstIndent), 5);
  ChooseElement(dialog, "Title");
  for (const Expect& e : {Expect{SD::kSize, "-5"}, Expect{SD::kColour, "Inherit"}, Expect{SD::kAlign, "Inherit"}}) {
    EXPECT_EQ(Shown(dialog, e.id), e.text) << "Title " << e.id << ": out of range";
  }
  // Shown once, the style is stored back from the controls: 20 becomes 10.
  const std::vector<ElementStyle>& edited = dialog.Edited();
  const auto strong = std::find_if(edited.begin(), edited.end(), [](const ElementStyle& s) { return s.name == u"Strong"; });
  ASSERT_NE(strong, edited.end());
  EXPECT_EQ(strong->sizeDelta, 10);
  // Cite was never chosen, so no controls were stored back over it.
  const auto cite = std::find_if(edited.begin(), edited.end(), [](const ElementStyle& s) { return s.name == u"Cite"; });
  EXPECT_EQ(cite->leftIndent, -5) << "a style never shown keeps its values";

  Type(dialog, SD::kLeftIndent, "250");
  EXPECT_LE(ShownNumber(dialog, SD::kLeftIndent), SD::kIndentLimit) << "what the indent cannot hold is not typed";
  auto* indent = Control<NumberEdit>(dialog, SD::kLeftIndent);
  // Within this range a typed indent can never equal 127, the value that means inherit.
  EXPECT_EQ(indent->SpinLow(), -100);
  EXPECT_EQ(indent->SpinHigh(), 100);
}

}  // namespace
}  // namespace korvo
