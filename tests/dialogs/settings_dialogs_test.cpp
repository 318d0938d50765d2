// The settings dialogs as the reader meets them: each opened on a fresh settings store over a
// view showing a book, its controls changed by keys, the stylus or their setters, closed with
// OK, Enter, Cancel or Escape; then what reached the store, in the order it was written, and
// what the view did.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "app/virtual_key.h"
#include "dialogs/about_dialog.h"
#include "dialogs/buttons_dialog.h"
#include "dialogs/colors_dialog.h"
#include "dialogs/contents_dialog.h"
#include "dialogs/dialog_layout.h"
#include "dialogs/display_options_dialog.h"
#include "dialogs/file_format_dialog.h"
#include "dialogs/general_options_dialog.h"
#include "dialogs/number_edit.h"
#include "dialogs/open_file_dialog.h"
#include "dialogs/styles_dialog.h"
#include "fiction_book/element_style.h"
#include "sources/zip_archive.h"
#include "document/book.h"
#include "document/file_report.h"
#include "document/opener.h"
#include "layout/font_cache.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "support/gui_application.h"
#include "support/modal_dialog.h"
#include "support/dialog_stage.h"
#include "support/picture_builder.h"
#include "support/temp_dir.h"
#include "view/color_themes.h"
#include "view/command_ids.h"
#include "view/reader_view.h"

namespace korvo {
namespace {

using namespace testing;  // the shared stage

// A plain text of indented paragraphs, several pages long.
std::string IndentedText() {
  std::string text;
  // Each paragraph is two lines, of which only the first is indented. The 120 lines therefore read
  // as 60 paragraphs by indent, and as 121 when every line is one, a difference the file format
  // test relies on.
  for (int p = 0; p < 60; ++p) {
    text += "  Paragraph " + std::to_string(p) + " begins with an indent and goes on\n";
    text += "over a second line of the same paragraph, as old texts do.\n";
  }
  return text;
}

const Strings kViewOptions = {"ShowProgress=1", "ProgressBar=5", "Columns=1", "RotateButtons=1", "AutoRepeatLimit=0"};

// The display values are written as one group: a change to any of the eight stores them all, in
// this order. FontCleartype is fixed at 1 because no case here changes it. The orientation is in
// tenths of a degree, so 1800 is upside down.
Strings DisplayValues(const char* face, int size, int bold, int orientation, int margins, int justify,
                      int hyphenate) {
  return {std::string("FontFace=") + face, "FontSize=" + std::to_string(size), "FontBold=" + std::to_string(bold),
          "FontCleartype=1", "Orientation=" + std::to_string(orientation), "Margins=" + std::to_string(margins),
          "Justify=" + std::to_string(justify), "Hyphenate=" + std::to_string(hyphenate)};
}

class SettingsDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing::EnsureWidgetApplication()); }
  // The font cache is one object for the whole process, so a size set by one test would otherwise
  // reach the next.
  void TearDown() override { FontCache::Instance().SetCacheSize(6); }
};

TEST_F(SettingsDialogsTest, DisplayOptionsWriteWhatChangedInOrderAndTheViewFollows) {
  // One run of the dialog on a stage of its own: act works the open dialog and must close it,
  // written is everything the store then holds for the parameters, in order, and check looks at
  // the view.
  struct Case {
    const char* what;
    Action act;
    Strings written;
    std::function<void(ReaderView&)> check;
  };
  using DO = DisplayOptionsDialog;
  const Case cases[] = {
      {"OK without a change writes nothing", PressOk, {}, [](ReaderView& v) { EXPECT_EQ(v.Formatter()->Columns(), 1); }},
      {"only the columns: the five view options",
       [](QDialog& d) {
         // Choose takes the index in the list, and index 1 is two columns. The column count
         // belongs to the view options, a group of five that is stored whole, apart from the eight
         // display values.
         Choose(d, DO::kColumns, 1);
         PressOk(d);
       },
       {"ShowProgress=1", "ProgressBar=5", "Columns=2", "RotateButtons=1", "AutoRepeatLimit=0"},
       [](ReaderView& v) {
         EXPECT_EQ(v.Display().columns, 2);
         EXPECT_EQ(v.Formatter()->Columns(), 2);
         EXPECT_LT(v.Formatter()->ColumnWidth(), 300);
       }},
      {"a size typed past the arrows' 50, and bold off: the eight display values",
       [](QDialog& d) {
         // The arrows stop at 50, but the field accepts larger numbers by typing, and OK must keep
         // the typed 80.
         Type(d, DO::kSize, "80");
         Click(d, DO::kBold);
         PressOk(d);
       },
       DisplayValues("Tahoma", 80, 0, 0, 3, 1, 0),
       [](ReaderView& /*v*/) {
         EXPECT_EQ(FontCache::Instance().BaseSize(), 80) << "the font cache is told";
         EXPECT_FALSE(FontCache::Instance().Bold());
       }},
      {"180 degrees with Enter: the page turns upside down at once",
       [](QDialog& d) {
         // The list goes in quarter turns, so index 2 is 180 degrees, stored as 1800.
         Choose(d, DO::kRotate, 2);
         PressKey(d, Qt::Key_Return);
       },
       DisplayValues("Tahoma", 12, 1, 1800, 3, 1, 0),
       [](ReaderView& v) {
         EXPECT_EQ(v.Surface().Orientation(), 1800);
         EXPECT_EQ(v.Formatter()->Orientation(), 1800);
       }},
      {"margins, hyphenation and justification",
       [](QDialog& d) {
         Type(d, DO::kMargins, "12");
         // Both boxes are toggled: hyphenation starts off and is stored as 1, justification starts
         // on and is stored as 0.
         Click(d, DO::kHyphenate);
         Click(d, DO::kJustify);
         PressOk(d);
       },
       DisplayValues("Tahoma", 12, 1, 0, 12, 0, 1),
       [](ReaderView& v) {
         EXPECT_EQ(v.Formatter()->Margin(), 12);
         EXPECT_TRUE(v.Formatter()->Hyphenate());
         EXPECT_FALSE(v.Formatter()->Justify());
       }},
      {"another face",
       [](QDialog& d) {
         auto* font = Control<QComboBox>(d, DO::kFont);
         // findText gives -1 for a face that is not in the list, so this case needs DejaVu Serif
         // to be installed.
         font->setCurrentIndex(font->findText(QStringLiteral("DejaVu Serif")));
         PressOk(d);
       },
       DisplayValues("DejaVu Serif", 12, 1, 0, 3, 1, 0),
       [](ReaderView& /*v*/) { EXPECT_EQ(FontCache::Instance().Face(), u"DejaVu Serif"); }},
      {"line spacing typed: that value alone, and the page holds fewer lines",
       [](QDialog& d) {
         // The line spacing belongs to neither group, so on its own it writes a single value.
         Type(d, DO::kLineSpacing, "150");
         PressOk(d);
       },
       {"LineSpacing=150"},
       [](ReaderView& v) {
         EXPECT_EQ(v.Display().lineSpacing, 150);
         EXPECT_EQ(v.Formatter()->LineSpacing(), 150);
         const LineArray& lines = v.Formatter()->Lines();
         // Fatal, because lines[1] is read below and must exist.
         ASSERT_GT(lines.size(), 2u);
         EXPECT_LT(lines.size(), 30u) << "a 480 x 640 page of 150% lines";
         EXPECT_GE(lines[1].height, 15) << "12-point lines, half as tall again";
       }},
      {"line spacing beside a display value: the eight, then the spacing",
       [](QDialog& d) {
         Click(d, DO::kJustify);
         Type(d, DO::kLineSpacing, "80");
         PressOk(d);
       },
       [] {
         // The lambda is called on the spot, which lets the expected list be the eight display
         // values with one more added at the end.
         Strings written = DisplayValues("Tahoma", 12, 1, 0, 3, 0, 0);
         written.push_back("LineSpacing=80");
         return written;
       }(),
       [](ReaderView& v) { EXPECT_EQ(v.Formatter()->LineSpacing(), 80); }},
      {"Cancel after changes leaves everything",
       [](QDialog& d) {
         // Changes something in each of the three groups that are stored separately, so a Cancel
         // that let one of them through would be seen.
         Choose(d, DO::kColumns, 3);
         Choose(d, DO::kRotate, 1);
         Type(d, DO::kSize, "20");
         Type(d, DO::kLineSpacing, "200");
         PressCancel(d);
       },
       {},
       [](ReaderView& v) {
         EXPECT_EQ(v.Formatter()->Columns(), 1);
         EXPECT_EQ(v.Formatter()->LineSpacing(), 100);
         EXPECT_EQ(v.Surface().Orientation(), 0);
         EXPECT_EQ(FontCache::Instance().BaseSize(), 12);
       }},
      {"Escape is Cancel",
       [](QDialog& d) {
         Choose(d, DO::kColumns, 3);
         PressKey(d, Qt::Key_Escape);
       },
       {},
       [](ReaderView& v) { EXPECT_EQ(v.Formatter()->Columns(), 1); }},
      {"numbers out of range cannot be typed; what is left is no change",
       [](QDialog& d) {
         // The 0 is not accepted, so the size stays at 12. In "-7x99999" the minus and the x are
         // refused and the digits stop at three, which leaves 799. Typing 3 then restores the
         // starting margin, so Enter finds nothing to store.
         Type(d, DO::kSize, "0");
         Type(d, DO::kMargins, "-7x99999");
         EXPECT_EQ(Control<QSpinBox>(d, DO::kMargins)->value(), 799);
         Type(d, DO::kMargins, "3");
         PressKey(d, Qt::Key_Return);
       },
       {},
       [](ReaderView& v) { EXPECT_EQ(v.Display().fontSize, 12); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new stage for each case, so the values in written come from this case alone and not from
    // the ones before.
    Stage stage(IndentedText());
    // The action has to be registered first, since RunDisplayOptions does not return until the
    // dialog is closed.
    WhenShown(c.act);
    RunDisplayOptions(nullptr, stage.View());
    EXPECT_EQ(Parameters(), c.written);
    c.check(stage.View());
  }
}

TEST_F(SettingsDialogsTest, DisplayOptionsOpenWithTheViewsValuesAndTheArrowsStopAtTheirRange) {
  // The function given to the stage fills the store before the view reads it, so the view starts
  // with these values and the dialog has to show them.
  Stage stage(IndentedText(), "book.txt", 480, 640, [] {
    Settings::SetInt(param::kSection, param::kColumns, 3);
    Settings::SetInt(param::kSection, param::kOrientation, 2700);
    Settings::SetInt(param::kSection, param::kMargins, 50);
    Settings::SetInt(param::kSection, param::kHyphenate, 1);
    Settings::SetInt(param::kSection, param::kLineSpacing, 300);
  });
  EXPECT_EQ(stage.View().Formatter()->LineSpacing(), 250) << "a stored spacing past 250 reads as 250";
  DisplayOptionsDialog dialog(nullptr, stage.View().Display(), stage.View().Colors());
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Options");
  // The stored "Tahoma" is not installed here: the face it is drawn in is shown, and only faces
  // the system has are offered.
  auto* face = Control<QComboBox>(dialog, DisplayOptionsDialog::kFont);
  EXPECT_TRUE(QFontDatabase::hasFamily(face->currentText())) << face->currentText().toStdString();
  // The two checks inside make sense only where Tahoma is missing; on a system that has the font
  // they are skipped.
  if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
    EXPECT_NE(face->currentText().toStdString(), "Tahoma");
    EXPECT_EQ(face->findText(QStringLiteral("Tahoma")), -1);
  }
  EXPECT_EQ(Control<QComboBox>(dialog, DisplayOptionsDialog::kColumns)->currentText().toStdString(), "3");
  EXPECT_EQ(Control<QComboBox>(dialog, DisplayOptionsDialog::kRotate)->currentText(), QString::fromUtf8("270°"));
  EXPECT_TRUE(Control<QCheckBox>(dialog, DisplayOptionsDialog::kHyphenate)->isChecked());
  // Control finds the field as a QSpinBox. The arrow limits tested here belong to NumberEdit,
  // which is what the dialog really holds.
  auto* margins = static_cast<NumberEdit*>(Control<QSpinBox>(dialog, DisplayOptionsDialog::kMargins));
  EXPECT_EQ(margins->value(), 50);
  QTest::keyClick(margins, Qt::Key_Up);
  EXPECT_EQ(margins->value(), 50) << "the arrows stop at 50";
  QTest::keyClick(margins, Qt::Key_Down);
  EXPECT_EQ(margins->value(), 49);
  auto* size = static_cast<NumberEdit*>(Control<QSpinBox>(dialog, DisplayOptionsDialog::kSize));
  // setValue stands in for typing and accepts 80, because the limit of 50 applies to the arrows
  // and not to the field's own range.
  size->setValue(80);
  QTest::keyClick(size, Qt::Key_Down);
  EXPECT_EQ(size->value(), 50) << "an arrow from a typed 80 comes back into the range";
  size->setValue(1);
  // The lower end: from 1 the arrow has nowhere to go and the value stays.
  QTest::keyClick(size, Qt::Key_Down);
  EXPECT_EQ(size->value(), 1);
  // The sample is for looking at. Being disabled it can't take the focus, and it is absent from
  // the Tab order checked in the keyboard test.
  EXPECT_FALSE(Control<QWidget>(dialog, DisplayOptionsDialog::kSample)->isEnabled());
  auto* spacing = static_cast<NumberEdit*>(Control<QSpinBox>(dialog, DisplayOptionsDialog::kLineSpacing));
  EXPECT_EQ(spacing->text().toStdString(), "250 %");
  QTest::keyClick(spacing, Qt::Key_Up);
  EXPECT_EQ(spacing->value(), 250);
  QTest::keyClick(spacing, Qt::Key_Down);
  EXPECT_EQ(spacing->value(), 240) << "the arrows step by ten per cent";
  // A full step of ten from 85 would give 75, so the result is brought up to the lower limit of
  // 80.
  spacing->setValue(85);
  QTest::keyClick(spacing, Qt::Key_Down);
  EXPECT_EQ(spacing->value(), 80) << "and stop at 80";
}

TEST_F(SettingsDialogsTest, ColorsWriteTheChangedColoursAndTheGammaAndThePageIsRepainted) {
  // One run of the colours dialog. The colours and the other parameters lie in different sections
  // of the store, so each has its own expected list. A null check means the stored values say
  // enough.
  struct Case {
    const char* what;
    Action act;
    Strings colors;
    Strings parameters;
    std::function<void(Stage&)> check;
  };
  using CD = ColorsDialog;
  auto bar = [](QDialog& d, int id) { return Control<QScrollBar>(d, id); };
  auto label = [](QDialog& d, int id) { return Control<QLabel>(d, id)->text().toStdString(); };
  const Case cases[] = {
      {"the red of the background to 0: only it, and the gamma",
       [&](QDialog& d) {
         // Index 8 is the background, white by default. With red at 0 it is Rgb(0, 255, 255), and
         // as red is the lowest byte the stored number is 255 * 256 + 255 * 65536 = 16776960. Only
         // the changed colour is written. The gamma goes with it unchanged, as 2.20 times a
         // million.
         Choose(d, CD::kColor, 8);
         EXPECT_EQ(label(d, CD::kRedValue), "255");
         QTest::keyClick(bar(d, CD::kRed), Qt::Key_Home);
         EXPECT_EQ(label(d, CD::kRedValue), "0");
         PressOk(d);
       },
       {"Background=16776960"},
       {"Gamma=2200000"},
       [](Stage& s) {
         EXPECT_EQ(s.View().Colors()[ColorTable::kBackground], Rgb(0, 255, 255));
         // A point at the right edge near the top lies in the margin, where no text is drawn, so
         // its pixel is the plain background.
         EXPECT_EQ(s.Host().Image().Pixel(s.Host().Image().Width() - 1, 1), Rgb(0, 255, 255))
             << "the page is painted in it";
       }},
      {"an edit survives a look at another colour; Cancel drops it",
       [&](QDialog& d) {
         // The dialog opens on colour 0, the text, which is black. One page step adds 32 to its
         // green.
         QTest::keyClick(bar(d, CD::kGreen), Qt::Key_PageDown);
         EXPECT_EQ(label(d, CD::kGreenValue), "32");
         Choose(d, CD::kColor, 8);
         EXPECT_EQ(bar(d, CD::kGreen)->value(), 255);
         // Moving to another colour reloads the bars, so the 32 can only come back if the dialog
         // keeps the edits of every colour until it closes. Red is still 0, so the bars did not
         // carry over values from the background.
         Choose(d, CD::kColor, 0);
         EXPECT_EQ(bar(d, CD::kGreen)->value(), 32);
         EXPECT_EQ(bar(d, CD::kRed)->value(), 0);
         PressCancel(d);
       },
       {},
       {},
       [](Stage& s) { EXPECT_EQ(s.View().Colors()[ColorTable::kText], Rgb(0, 0, 0)); }},
      {"the gamma alone, a page up",
       [&](QDialog& d) {
         EXPECT_EQ(label(d, CD::kGammaValue), "2.20");
         // The scroll bar grows downwards, so Page Down raises the gamma, by 0.20 a page.
         QTest::keyClick(bar(d, CD::kGamma), Qt::Key_PageDown);
         EXPECT_EQ(label(d, CD::kGammaValue), "2.40");
         PressKey(d, Qt::Key_Return);
       },
       {},
       {"Gamma=2400000"},
       nullptr},
      {"the gamma stops at 5.00 and 1.00",
       [&](QDialog& d) {
         QScrollBar* gamma = bar(d, CD::kGamma);
         // End and Home go to the limits, and one more page in the same direction must not pass
         // them. The run finishes at 1.00, stored as 1000000.
         QTest::keyClick(gamma, Qt::Key_End);
         QTest::keyClick(gamma, Qt::Key_PageDown);
         EXPECT_EQ(label(d, CD::kGammaValue), "5.00");
         QTest::keyClick(gamma, Qt::Key_Home);
         QTest::keyClick(gamma, Qt::Key_PageUp);
         EXPECT_EQ(label(d, CD::kGammaValue), "1.00");
         PressOk(d);
       },
       {},
       {"Gamma=1000000"},
       nullptr},
      {"OK without a change writes nothing", PressOk, {}, {}, nullptr},
      {"Escape after changes writes nothing",
       [&](QDialog& d) {
         // Changes both a colour and the gamma, so that Escape is tested against the two sections
         // at once.
         QTest::keyClick(bar(d, CD::kBlue), Qt::Key_End);
         QTest::keyClick(bar(d, CD::kGamma), Qt::Key_Home);
         PressKey(d, Qt::Key_Escape);
       },
       {},
       {},
       [](Stage& s) { EXPECT_EQ(s.View().Colors()[ColorTable::kText], Rgb(0, 0, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(IndentedText());
    WhenShown(c.act);
    RunColors(nullptr, stage.View());
    EXPECT_EQ(Written(kColorsSection), c.colors);
    EXPECT_EQ(Parameters(), c.parameters);
    // Painted before the check, because one case reads a pixel of the page and needs it drawn in
    // the new colours.
    stage.Paint();
    if (c.check) c.check(stage);
  }
}

// The colour the three bars of the dialog show.
ColorRef BarsColor(QDialog& d) {
  auto part = [&](int id) { return uint32_t(Control<QScrollBar>(d, id)->value()); };
  return Rgb(part(ColorsDialog::kRed), part(ColorsDialog::kGreen), part(ColorsDialog::kBlue));
}

TEST_F(SettingsDialogsTest, ThemesSetAllSixteenColoursAndTheCustomSetIsNeverLost) {
  using CD = ColorsDialog;
  // The Day theme must equal the built-in defaults colour by colour, so choosing it looks the same
  // as never having set a colour.
  for (int i = 0; i < kColorCount; ++i) {
    EXPECT_EQ(ColorThemes::Colors(ColorThemes::kDay)[i], kColorDefaults[i].color) << "Day is today's colours";
  }
  ColorTable custom;
  // A set in which every colour is different and depends on its index: colour 3 is Rgb(10, 197,
  // 93). A colour that is skipped or put in the wrong place therefore shows.
  for (int i = 0; i < kColorCount; ++i) custom.colors[i] = Rgb(7 + i, 200 - i, 90 + i);
  Stage stage(IndentedText(), "book.txt", 480, 640, [&] {
    for (int i = 0; i < kColorCount; ++i) {
      Settings::SetInt(kColorsSection, kColorDefaults[i].name, static_cast<int32_t>(custom[i]));
    }
  });
  // Taken before the dialog runs, to be compared after each of the two runs.
  const Strings storedColors = Written(kColorsSection);
  WhenShown([&](QDialog& d) {
    QComboBox* theme = Control<QComboBox>(d, CD::kTheme);
    // Four themes and Custom. A failure here leaves only this function, not the test, so the
    // dialog would not be closed by the lines below.
    ASSERT_EQ(theme->count(), 5);
    EXPECT_EQ(theme->currentText().toStdString(), "Custom");
    // Custom comes last on purpose: by then four themes have filled the bars, and the user's own
    // colours must still come back unchanged.
    for (int t : {ColorThemes::kDay, ColorThemes::kNight, ColorThemes::kSepia, ColorThemes::kHighContrast,
                  ColorThemes::kCustom}) {
      SCOPED_TRACE(ToUtf8(ColorThemes::Name(t)));
      Choose(d, CD::kTheme, t);
      const ColorTable expected = t == ColorThemes::kCustom ? custom : ColorThemes::Colors(t);
      for (int i = 0; i < kColorCount; ++i) {
        // The bars show one colour at a time, so each of them has to be selected to be read.
        Choose(d, CD::kColor, i);
        EXPECT_EQ(BarsColor(d), expected[i]) << "colour " << i;
        // A theme that left a colour alone would show the custom one there. For Custom itself the
        // two are equal by design, so the check is left out.
        if (t != ColorThemes::kCustom) {
          EXPECT_NE(BarsColor(d), custom[i]) << "colour " << i << " was left as it was";
        }
      }
    }
    Choose(d, CD::kTheme, ColorThemes::kNight);
    PressOk(d);
  });
  RunColors(nullptr, stage.View());
  EXPECT_EQ(Written(kColorsSection), storedColors) << "a theme never writes over the user's own set";
  // Choosing Night also stores the set that was in use as the day theme. The colours of the theme
  // are not stored, only its name.
  EXPECT_EQ(Parameters(), (Strings{"DayColorTheme=Custom", "ColorTheme=Night", "Gamma=2200000"}));
  for (int i = 0; i < kColorCount; ++i) {
    EXPECT_EQ(stage.View().Colors()[i], ColorThemes::Colors(ColorThemes::kNight)[i]) << "colour " << i;
  }
  stage.Paint();
  EXPECT_EQ(stage.Host().Image().Pixel(stage.Host().Image().Width() - 1, 1),
            ColorThemes::Colors(ColorThemes::kNight)[ColorTable::kBackground]);

  // Opened again at night: the theme is Night, and "Custom" still gives the user's own set.
  WhenShown([&](QDialog& d) {
    EXPECT_EQ(Control<QComboBox>(d, CD::kTheme)->currentText().toStdString(), "Night");
    Choose(d, CD::kColor, ColorTable::kBackground);
    EXPECT_EQ(BarsColor(d), ColorThemes::Colors(ColorThemes::kNight)[ColorTable::kBackground]);
    // The colours in use are Night's now, so the custom set has to come from the store and not
    // from what the view is showing.
    Choose(d, CD::kTheme, ColorThemes::kCustom);
    EXPECT_EQ(BarsColor(d), custom[ColorTable::kBackground]);
    PressOk(d);
  });
  RunColors(nullptr, stage.View());
  EXPECT_EQ(Written(kColorsSection), storedColors);
  EXPECT_EQ(Settings::GetString(param::kSection, param::kColorTheme), u"Custom");
  EXPECT_EQ(stage.View().Colors()[ColorTable::kBackground], custom[ColorTable::kBackground]);
}

TEST_F(SettingsDialogsTest, EditingAColourOfAThemeMakesTheSetCustom) {
  using CD = ColorsDialog;
  Stage stage(IndentedText(), "book.txt", 480, 640, [] {
    // Starts at night with Sepia as the day theme, so the edit below is made on a theme that is
    // neither in use nor the user's own set.
    Settings::SetString(param::kSection, param::kColorTheme, u"Night");
    Settings::SetString(param::kSection, param::kDayColorTheme, u"Sepia");
  });
  ColorTable edited = ColorThemes::Colors(ColorThemes::kSepia);
  // The expected set is Sepia with one change: the text's red raised to 255, its green and blue
  // kept.
  edited.colors[ColorTable::kText] = Rgb(255, GreenOf(edited[ColorTable::kText]), BlueOf(edited[ColorTable::kText]));
  WhenShown([&](QDialog& d) {
    QComboBox* theme = Control<QComboBox>(d, CD::kTheme);
    EXPECT_EQ(theme->currentText().toStdString(), "Night");
    Choose(d, CD::kTheme, ColorThemes::kSepia);
    // The text is the colour selected when the dialog opens, so End on the red bar gives it a red
    // of 255. That single edit switches the theme box to Custom.
    QTest::keyClick(Control<QScrollBar>(d, CD::kRed), Qt::Key_End);
    EXPECT_EQ(theme->currentText().toStdString(), "Custom");
    Choose(d, CD::kColor, ColorTable::kBackground);
    EXPECT_EQ(BarsColor(d), edited[ColorTable::kBackground]) << "the other colours stay the theme's";
    PressOk(d);
  });
  RunColors(nullptr, stage.View());
  EXPECT_EQ(Settings::GetString(param::kSection, param::kColorTheme), u"Custom");
  // Read back from the store rather than from the view, to show that the whole edited set was
  // saved and not just the one colour that was moved.
  const ColorTable stored = ColorTable::Load();
  for (int i = 0; i < kColorCount; ++i) {
    EXPECT_EQ(stored[i], edited[i]) << "colour " << i;
    EXPECT_EQ(stage.View().Colors()[i], edited[i]) << "colour " << i;
  }
  // Night and back again: the edited set, exactly.
  stage.View().OnCommand(command::kNightMode);
  EXPECT_EQ(stage.View().Colors()[ColorTable::kText], ColorThemes::Colors(ColorThemes::kNight)[ColorTable::kText]);
  // The second switch must give the edited set. If the day theme were still Sepia, as stored at
  // the start, the text would have Sepia's red and the loop would fail.
  stage.View().OnCommand(command::kNightMode);
  for (int i = 0; i < kColorCount; ++i) EXPECT_EQ(stage.View().Colors()[i], edited[i]) << "colour " << i;
}

TEST_F(SettingsDialogsTest, AColourTheStoreCannotReadIsShownAsItsDefaultAndLeftAsItIs) {
  Stage stage(IndentedText(), "book.txt", 480, 640, [] {
    // A word where a number belongs, and a gamma below the range. The first falls back to the
    // default white, the second is raised to 1.00.
    Settings::SetString(kColorsSection, u"Background", u"mauve");
    Settings::SetInt(param::kSection, param::kGamma, -5);
  });
  EXPECT_EQ(stage.View().Colors()[ColorTable::kBackground], Rgb(255, 255, 255));
  WhenShown([](QDialog& d) {
    Choose(d, ColorsDialog::kColor, 8);
    EXPECT_EQ(Control<QScrollBar>(d, ColorsDialog::kBlue)->value(), 255);
    EXPECT_EQ(Control<QLabel>(d, ColorsDialog::kGammaValue)->text().toStdString(), "1.00");
    Choose(d, ColorsDialog::kColor, 0);
    QTest::keyClick(Control<QScrollBar>(d, ColorsDialog::kRed), Qt::Key_End);
    PressOk(d);
  });
  RunColors(nullptr, stage.View());
  // The background was not touched, so its unreadable text stays as it was. The text colour is
  // stored as 255, because red is the lowest byte.
  EXPECT_EQ(Written(kColorsSection), (Strings{"Background=mauve", "Text=255"}));
  // The gamma is written together with a changed colour, so the stored -5 is replaced by the value
  // that was shown, 1.00.
  EXPECT_EQ(Parameters(), (Strings{"Gamma=1000000"}));
}

TEST_F(SettingsDialogsTest, ANewGammaDecodesThePicturesAgain) {
  testing::PngPicture png;
  png.width = 100;
  png.height = 200;
  // Three equal samples for each pixel make a plain grey, halfway up the scale. Black or white
  // would not do, since a gamma curve leaves both ends where they are.
  for (int i = 0; i < png.width * png.height; ++i) png.samples.insert(png.samples.end(), {0x80, 0x80, 0x80});
  Stage stage(testing::EncodePng(png), "grey.png", 300, 400);
  const ColorRef before = stage.Host().Image().Pixel(150, 100);
  // At the default gamma the grey comes out as it was stored, which gives a firm starting value
  // for the comparison below.
  EXPECT_EQ(before, Rgb(0x80, 0x80, 0x80));
  WhenShown([](QDialog& d) {
    QTest::keyClick(Control<QScrollBar>(d, ColorsDialog::kGamma), Qt::Key_End);
    PressOk(d);
  });
  RunColors(nullptr, stage.View());
  stage.Paint();
  // Repainting a picture decoded earlier would give the same grey, so a different pixel shows that
  // the new gamma reached the decoding.
  EXPECT_NE(stage.Host().Image().Pixel(150, 100), before);
}

TEST_F(SettingsDialogsTest, FileFormatRebuildsTheBookAndStartsItAgain) {
  // One run of the file format dialog. store fills the settings before the view opens, and null
  // leaves them empty. check is also given the reading position from just before the dialog.
  struct Case {
    const char* what;
    std::function<void()> store;
    Action act;
    Strings written;
    std::function<void(ReaderView&, const TextPosition& before)> check;
  };
  using FF = FileFormatDialog;
  // A default position is the beginning of the book, which is where the view must be after OK.
  const TextPosition start;
  const Case cases[] = {
      {"OK without a change still shows the start", nullptr, PressOk, {},
       [&](ReaderView& v, const TextPosition&) { EXPECT_EQ(v.Formatter()->Top(), start); }},
      {"one paragraph per line", nullptr,
       [](QDialog& d) {
         Choose(d, FF::kFormat, 1);
         PressKey(d, Qt::Key_Return);
       },
       {},
       [&](ReaderView& v, const TextPosition&) {
         EXPECT_EQ(v.CurrentBook()->Format(), kFormatLinePerParagraph);
         EXPECT_EQ(v.CurrentBook()->ParagraphCount(0), 121) << "the last line end starts an empty one";
         EXPECT_EQ(v.Formatter()->Top(), start);
       }},
      {"the default code page alone: the book keeps its own", nullptr,
       [](QDialog& d) {
         // The list begins with Auto at index 0, so index 5 is code page 4. It is the default for
         // other books: the open one keeps -1, no code page chosen.
         Choose(d, FF::kDefaultEncoding, 5);
         PressOk(d);
       },
       {"DefEncoding=4"},
       [&](ReaderView& v, const TextPosition&) { EXPECT_EQ(v.CurrentBook()->Encoding(), -1); }},
      {"Cancel changes nothing", nullptr,
       [](QDialog& d) {
         // Cancel is the one way out that keeps the reader's place, so the position is compared
         // with the one before and not with the start.
         Choose(d, FF::kFormat, 1);
         Choose(d, FF::kDefaultEncoding, 5);
         PressCancel(d);
       },
       {},
       [&](ReaderView& v, const TextPosition& before) {
         EXPECT_EQ(v.Formatter()->Top(), before);
         EXPECT_EQ(v.CurrentBook()->Format(), -1);
       }},
      {"a stored default that names no code page shows as Auto and stays",
       [] { Settings::SetInt(param::kSection, param::kDefEncoding, 9999); },
       [](QDialog& d) {
         // 9999 names no code page, so the box shows Auto. The user did not choose that, and OK
         // must leave the stored number alone.
         EXPECT_EQ(Control<QComboBox>(d, FF::kDefaultEncoding)->currentIndex(), 0);
         PressOk(d);
       },
       {"DefEncoding=9999"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(IndentedText(), "book.txt", 480, 640, c.store);
    ASSERT_TRUE(FileFormatAvailable(stage.View()));
    EXPECT_EQ(stage.View().CurrentBook()->ParagraphCount(0), 60) << "read as indented paragraphs";
    // Moves off the first page, since otherwise a return to the start could not be told from
    // staying in place. The ASSERT below makes sure the page did turn.
    stage.View().PageForward();
    const TextPosition before = stage.View().Formatter()->Top();
    ASSERT_NE(before, start);
    WhenShown(c.act);
    RunFileFormat(nullptr, stage.View());
    EXPECT_EQ(Parameters(), c.written);
    if (c.check) c.check(stage.View(), before);
  }
}

TEST_F(SettingsDialogsTest, APictureReadAsTextIsPaintedAsAPageOfText) {
  testing::PngPicture png;
  png.width = 20;
  png.height = 20;
  // 20 by 20 pixels with three bytes each, far smaller than the 300 by 400 view, so most of the
  // page is background.
  png.samples.assign(20 * 20 * 3, 0x40);
  Stage stage(testing::EncodePng(png), "small.png", 300, 400);
  // A picture lies on black and a text on white. The switch to text has to change this along with
  // the format, although the file stays the same.
  EXPECT_EQ(stage.View().BackgroundColor(), Rgb(0, 0, 0));
  WhenShown([](QDialog& d) {
    Choose(d, FileFormatDialog::kFormat, 1);
    PressOk(d);
  });
  RunFileFormat(nullptr, stage.View());
  EXPECT_EQ(stage.View().CurrentBook()->Format(), kFormatLinePerParagraph);
  EXPECT_EQ(stage.View().BackgroundColor(), Rgb(255, 255, 255));
  stage.Paint();
  // The last column of the 300 pixel page, outside the text, read after painting to show that the
  // white reaches the screen.
  EXPECT_EQ(stage.Host().Image().Pixel(299, 1), Rgb(255, 255, 255));
}

TEST_F(SettingsDialogsTest, GeneralOptionsBringEachValueIntoRangeAndWriteItInOrder) {
  struct Case {
    const char* what;
    std::function<void()> store;
    Action act;
    Strings written;
    std::function<void(ReaderView&)> check;
  };
  using GO = GeneralOptionsDialog;
  // Makes an action that types one value and presses Enter. It keeps the pointer to the text,
  // which is sound because the callers pass literals.
  auto typeOk = [](int id, const char* text) {
    return [id, text](QDialog& d) {
      Type(d, id, text);
      PressKey(d, Qt::Key_Return);
    };
  };
  // Values out of range are corrected, not refused. The font cache is held between 2 and 32. The
  // buffer is typed in KB and stored in bytes as a power of two: 100 goes down to 64 KB (65536), 3
  // goes up to the least size of 8 KB (8192), and 2000 ends at 1024 KB (1048576).
  const Case cases[] = {
      {"OK without a change writes nothing", nullptr, PressOk, {}, nullptr},
      {"several instances allowed", nullptr,
       [](QDialog& d) {
         // The box and the stored value are opposites: ticking "several" stores
         // AllowOnlyOneInstance=0.
         Click(d, GO::kAllowSeveral);
         PressOk(d);
       },
       {"AllowOnlyOneInstance=0"}, nullptr},
      {"and no longer", [] { Settings::SetInt(param::kSection, param::kAllowOnlyOneInstance, 0); },
       [](QDialog& d) {
         EXPECT_TRUE(Control<QCheckBox>(d, GO::kAllowSeveral)->isChecked());
         Click(d, GO::kAllowSeveral);
         PressOk(d);
       },
       {"AllowOnlyOneInstance=1"}, nullptr},
      {"a font cache of 40 is 32, at once", nullptr, typeOk(GO::kFontCache, "40"), {"FontCacheSize=32"},
       [](ReaderView& /*v*/) { EXPECT_EQ(FontCache::Instance().Bound(), 32); }},
      {"a font cache of 1 is 2", nullptr, typeOk(GO::kFontCache, "1"), {"FontCacheSize=2"},
       [](ReaderView& /*v*/) { EXPECT_EQ(FontCache::Instance().Bound(), 2); }},
      {"a buffer of 100 KB is 64 KB", nullptr, typeOk(GO::kFileBuffer, "100"), {"FileBufSize=65536"}, nullptr},
      {"3 KB is 8 KB", nullptr, typeOk(GO::kFileBuffer, "3"), {"FileBufSize=8192"}, nullptr},
      {"2000 KB, past the arrows, is 1 MB", nullptr, typeOk(GO::kFileBuffer, "2000"), {"FileBufSize=1048576"}, nullptr},
      {"5 files keep bookmarks, below the arrows' 16", nullptr, typeOk(GO::kBookmarks, "5"), {"NumBookmarks=5"},
       nullptr},
      {"the arrow keys no longer turn: the five view options", nullptr,
       [](QDialog& d) {
         // One changed box writes the whole group of view options, the same five that the display
         // options dialog writes for the columns.
         Click(d, GO::kRotateButtons);
         PressOk(d);
       },
       {"ShowProgress=1", "ProgressBar=5", "Columns=1", "RotateButtons=0", "AutoRepeatLimit=0"},
       [](ReaderView& v) { EXPECT_FALSE(v.Display().rotateButtons); }},
      {"everything, in order", nullptr,
       [](QDialog& d) {
         // The fields are filled in an order different from the expected one, so the order in the
         // store must come from the dialog and not from the typing.
         Type(d, GO::kBookmarks, "100");
         Type(d, GO::kFileBuffer, "32");
         Type(d, GO::kFontCache, "9");
         Click(d, GO::kAutoRepeatLimit);
         Click(d, GO::kAllowSeveral);
         PressOk(d);
       },
       {"AllowOnlyOneInstance=0", "ShowProgress=1", "ProgressBar=5", "Columns=1", "RotateButtons=1",
        "AutoRepeatLimit=1", "FontCacheSize=9", "FileBufSize=32768", "NumBookmarks=100"},
       [](ReaderView& v) {
         EXPECT_TRUE(v.Display().autoRepeatLimit);
         EXPECT_EQ(FontCache::Instance().Bound(), 9);
       }},
      {"Cancel changes nothing", nullptr,
       [](QDialog& d) {
         Click(d, GO::kAllowSeveral);
         Click(d, GO::kRotateButtons);
         Type(d, GO::kFontCache, "20");
         PressCancel(d);
       },
       {},
       [](ReaderView& v) {
         EXPECT_TRUE(v.Display().rotateButtons);
         EXPECT_EQ(FontCache::Instance().Bound(), 6);
       }},
      {"values the store holds in words are their defaults, and stay",
       [] {
         // Words where numbers belong read as the defaults, 64 files and 16 KB. Since the user
         // changes nothing, OK must not write those defaults over the words.
         Settings::SetString(param::kSection, param::kNumBookmarks, u"lots");
         Settings::SetString(param::kSection, param::kFileBufSize, u"big");
       },
       [](QDialog& d) {
         EXPECT_EQ(Control<QSpinBox>(d, GO::kBookmarks)->value(), 64);
         EXPECT_EQ(Control<QSpinBox>(d, GO::kFileBuffer)->value(), 16);
         PressOk(d);
       },
       {"NumBookmarks=lots", "FileBufSize=big"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage(IndentedText(), "book.txt", 480, 640, c.store);
    WhenShown(c.act);
    RunGeneralOptions(nullptr, stage.View());
    EXPECT_EQ(Parameters(), c.written);
    if (c.check) c.check(stage.View());
  }
}

TEST_F(SettingsDialogsTest, AboutShowsTheFileReportAndTheLibraryNotices) {
  Stage stage(IndentedText());
  stage.View().PageForward();
  // Made before the dialog opens, from the same book and reading position, so the text shown can
  // be compared in full.
  const std::u16string report = FileReport(*stage.View().CurrentBook(), stage.View().ReadingPosition());
  WhenShown([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "About Korvo Reader");
    // rfind with position 0 can match only at the very beginning, so this checks a prefix and
    // allows more text after it.
    EXPECT_EQ(Control<QLabel>(d, AboutDialog::kVersion)->text().toStdString().rfind("Korvo Reader v2.0b227", 0), 0u);
    auto* text = Control<QPlainTextEdit>(d, AboutDialog::kReport);
    auto* toggle = Control<QPushButton>(d, AboutDialog::kToggle);
    EXPECT_TRUE(text->isReadOnly());
    // The report ends its lines with "\r\n", but a text box gives its text back with "\n", so the
    // expected text is converted first.
    EXPECT_EQ(text->toPlainText().toStdU16String(), QString::fromStdU16String(report).replace("\r\n", "\n").toStdU16String());
    EXPECT_NE(text->toPlainText().indexOf(QStringLiteral("Position: ")), -1);
    EXPECT_EQ(toggle->text().toStdString(), "&Copyrights");
    QTest::mouseClick(toggle, Qt::LeftButton);
    for (const char* library : {"Expat", "libjpeg", "libpng", "zlib"}) {
      EXPECT_NE(text->toPlainText().indexOf(QString::fromLatin1(library)), -1) << library;
    }
    EXPECT_EQ(toggle->text().toStdString(), "&File Info");
    EXPECT_TRUE(d.isVisible()) << "the button switches the text, it does not close";
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_NE(text->toPlainText().indexOf(QStringLiteral("File: ")), -1);
    EXPECT_EQ(toggle->text().toStdString(), "&Copyrights");
    PressKey(d, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible()) << "Enter is OK";
  });
  RunAbout(nullptr, stage.View());
  EXPECT_TRUE(Parameters().empty());
  // A blank line before "zlib" shows that the notices are kept apart and that this one is not the
  // first.
  EXPECT_NE(AboutDialog::LibraryNotices().find(u"\r\n\r\nzlib "), std::u16string::npos);
}

// Tab walks the controls in the order of the dialog, every "&" letter reaches its control,
// and the dialog fits the screen it comes up on.
TEST_F(SettingsDialogsTest, KeyboardReachesEveryControlAndTheDialogsFitTheScreen) {
  Stage stage(IndentedText());
  ReaderView& view = stage.View();
  using DO = DisplayOptionsDialog;
  using CD = ColorsDialog;
  using FF = FileFormatDialog;
  using GO = GeneralOptionsDialog;
  using SD = StylesDialog;
  struct Case {
    const char* what;
    // Builds the dialog when its turn comes, so just one exists at a time. The lambdas refer to
    // the view, which outlives the loop.
    std::function<std::unique_ptr<QDialog>()> make;
    // The ids of the controls in the order Tab must visit them, starting with the one that has the
    // focus when the dialog opens.
    std::vector<int> tabOrder;
    std::vector<std::pair<char, int>> accelerators;
  };
  const Case cases[] = {
      {"display options",
       [&] { return std::make_unique<DO>(nullptr, view.Display(), view.Colors()); },
       {DO::kFont, DO::kSize, DO::kBold, DO::kSmooth, DO::kMargins, DO::kLineSpacing, DO::kHyphenate, DO::kJustify,
        DO::kRotate, DO::kColumns, kIdOkButton, kIdCancelButton},
       {{'f', DO::kFont}, {'s', DO::kSize}, {'m', DO::kMargins}, {'p', DO::kLineSpacing}, {'r', DO::kRotate},
        {'l', DO::kColumns}}},
      {"colours",
       [&] { return std::make_unique<CD>(nullptr, view.Colors(), 2200000); },
       {CD::kTheme, CD::kColor, CD::kRed, CD::kGreen, CD::kBlue, CD::kGamma, kIdOkButton, kIdCancelButton},
       {{'t', CD::kTheme}, {'l', CD::kColor}, {'r', CD::kRed}, {'g', CD::kGreen}, {'b', CD::kBlue},
        {'a', CD::kGamma}}},
      {"file format",
       [] { return std::make_unique<FF>(nullptr, -1, -1, -1); },
       {FF::kFormat, FF::kEncoding, FF::kDefaultEncoding, kIdOkButton, kIdCancelButton},
       {{'e', FF::kEncoding}, {'d', FF::kDefaultEncoding}, {'f', FF::kFormat}}},
      {"general options",
       [&] { return std::make_unique<GO>(nullptr, CurrentGeneralOptions(view)); },
       {GO::kAllowSeveral, GO::kRotateButtons, GO::kFontCache, GO::kFileBuffer, GO::kBookmarks, GO::kAutoRepeatLimit,
        kIdOkButton, kIdCancelButton},
       {{'f', GO::kFontCache}, {'b', GO::kFileBuffer}, {'s', GO::kBookmarks}}},
      {"styles",
       [] {
         // The style table is shared by the process and may have been loaded by an earlier test,
         // so it is loaded only when needed.
         if (!TheStyleTable().Loaded()) TheStyleTable().Load();
         return std::make_unique<SD>(nullptr, TheStyleTable());
       },
       {SD::kElement, SD::kSize, SD::kColour, SD::kAlign, SD::kBold, SD::kItalic, SD::kUnderline, SD::kLeftIndent,
        SD::kRightIndent, SD::kFirstIndent, kIdOkButton, kIdCancelButton},
       {{'s', SD::kSize}, {'c', SD::kColour}, {'a', SD::kAlign}, {'b', SD::kBold}, {'i', SD::kItalic},
        {'u', SD::kUnderline}, {'l', SD::kLeftIndent}, {'r', SD::kRightIndent}, {'f', SD::kFirstIndent},
        {'e', SD::kElement}}},
      {"buttons",
       [] { return std::make_unique<ButtonsDialog>(nullptr, &VirtualKeyOf); },
       {ButtonsDialog::kKeys, ButtonsDialog::kGrab, ButtonsDialog::kRelease, ButtonsDialog::kAction, kIdOkButton,
        kIdCancelButton},
       {{'a', ButtonsDialog::kAction}}},
      {"add bookmark", [] { return std::make_unique<AddBookmarkDialog>(nullptr, u"a note"); },
       {AddBookmarkDialog::kText, kIdOkButton, kIdCancelButton}, {}},
      {"contents",
       [&] {
         // Gives the list a bookmark of the user's own to show, in paragraph 3.
         BookmarksOf(view)->AddBookmark(u"a mark", TextPosition(3, 0));
         return std::make_unique<ContentsDialog>(nullptr, *BookmarksOf(view), *view.CurrentBook(), TextPosition());
       },
       {ContentsDialog::kList, kIdOkButton, kIdCancelButton}, {}},
      {"open file", [] { return std::make_unique<OpenFileDialog>(nullptr, u"/", kZipNamesByHost); },
       {OpenFileDialog::kList, kIdOkButton, kIdCancelButton}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QDialog> dialog = c.make();
    dialog->show();
    dialog->activateWindow();
    // Key presses and the focus are reliable only in the active window, and activation arrives
    // later as an event, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    const QSize screen = dialog->screen()->availableGeometry().size();
    EXPECT_LE(dialog->width(), screen.width());
    EXPECT_LE(dialog->height(), screen.height());
    // A dialog narrower than its own minimum would fit the screen by cutting off its controls, so
    // both sides are checked.
    EXPECT_GE(dialog->width(), dialog->minimumSizeHint().width());
    std::vector<int> order;
    // Notes the focused control, then presses Tab, once for each expected entry. The controls
    // carry their ids as object names, so toInt gives the id back, and -1 stands for no focus at
    // all.
    for (size_t k = 0; k < c.tabOrder.size(); ++k) {
      QWidget* focus = dialog->focusWidget();
      order.push_back(focus ? focus->objectName().toInt() : -1);
      QTest::keyClick(focus ? focus : dialog.get(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, c.tabOrder);
    for (const auto& [letter, id] : c.accelerators) {
      // The keys go to whatever has the focus at that moment, and the focus moves on with each
      // letter, so every shortcut is tried from a different place.
      QTest::keyClick(dialog->focusWidget(), letter, Qt::AltModifier);
      EXPECT_EQ(dialog->focusWidget() ? dialog->focusWidget()->objectName().toInt() : -1, id) << "Alt+" << letter;
    }
    // Closed without storing anything before the next dialog is shown and needs to become active.
    dialog->reject();
  }
}

}  // namespace
}  // namespace korvo
