// Night mode from the reader view: the Night theme and back to exactly the colours the user
// had, kept in the store over a restart; pictures keep their colours at night unless asked to
// be dimmed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/picture_builder.h"
#include "app/reader_setup.h"
#include "reading_fixture.h"
#include "view/color_themes.h"

namespace korvo {
namespace {

using testing::ReadingTest;

class NightModeTest : public ReadingTest {
 protected:
  // OnCommandUpdate fills both flags. The command has to be enabled by day and by night, so that
  // is checked here and just the check mark is returned.
  static bool Checked(ReaderView& view) {
    bool enabled = false;
    bool checked = false;
    EXPECT_TRUE(view.OnCommandUpdate(command::kNightMode, &enabled, &checked));
    EXPECT_TRUE(enabled);
    return checked;
  }
  // Compares entry by entry and goes on after a difference, so a failure names the index of each
  // wrong colour.
  static void ExpectColors(const ColorTable& shown, const ColorTable& expected) {
    for (int i = 0; i < kColorCount; ++i) EXPECT_EQ(shown[i], expected[i]) << "colour " << i;
  }
  // Repaints everything first, because the pixel is read from the host's image and could otherwise
  // date from an earlier paint. The last pixel serves as page background, so the text must not
  // reach that corner.
  static ColorRef Corner(OffscreenHost& host, ReaderView& view) {
    host.Invalidate(nullptr);
    view.OnPaint();
    return host.Image().Pixel(host.Image().Width() - 1, host.Image().Height() - 1);
  }
};

TEST_F(NightModeTest, NightAndBackGivesExactlyTheDayColoursAndTheStateOutlivesTheView) {
  ColorTable custom;
  // Entry i is (3 + i, 100 + i, 250 - i), so entries differ from one another and a mixed-up order
  // would show.
  for (int i = 0; i < kColorCount; ++i) custom.colors[i] = Rgb(3 + i, 100 + i, 250 - i);
  struct Case {
    const char* what;
    std::function<void()> store;
    ColorTable day;
  };
  // The order matters: the cases write to one store, so the fresh one must run first, and the
  // colours stored by the last one are what the checks after the loop expect.
  const Case cases[] = {
      {"a fresh store: today's colours", [] {}, ColorTable()},
      {"Sepia chosen before", [] { Set(param::kColorTheme, u"Sepia"); }, ColorThemes::Colors(ColorThemes::kSepia)},
      {"the user's own colours",
       [&] {
         Set(param::kColorTheme, u"Custom");
         for (int i = 0; i < kColorCount; ++i) {
           Settings::SetInt(kColorsSection, kColorDefaults[i].name, static_cast<int32_t>(custom[i]));
         }
       },
       custom},
  };
  const std::u16string book = Write("book.txt", testing::NumberedLines(40));
  const ColorTable night = ColorThemes::Colors(ColorThemes::kNight);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.store();
    // Read before night mode is switched on, to be compared with the stored set once the case is
    // over.
    const ColorTable storedBefore = ColorTable::Load();
    OffscreenHost host(240, 320);
    auto view = Show(host, book);
    ExpectColors(view->Colors(), c.day);
    EXPECT_FALSE(Checked(*view));

    EXPECT_TRUE(view->OnCommand(command::kNightMode));
    ExpectColors(view->Colors(), night);
    EXPECT_TRUE(Checked(*view));
    EXPECT_EQ(Corner(host, *view), night[ColorTable::kBackground]) << "the page is painted at night";
    {
      // This view never receives the command, so it must learn from what the first view stored
      // that night mode is on.
      OffscreenHost again(240, 320);
      auto restarted = Show(again, book);
      ExpectColors(restarted->Colors(), night);
      EXPECT_TRUE(Checked(*restarted)) << "night mode outlives a restart";
    }

    EXPECT_TRUE(view->OnCommand(command::kNightMode));
    ExpectColors(view->Colors(), c.day);
    EXPECT_FALSE(Checked(*view));
    EXPECT_EQ(Corner(host, *view), c.day[ColorTable::kBackground]);
    ExpectColors(ColorTable::Load(), storedBefore);  // the user's own set was never written over
  }

  // A set of no known name is the user's own.
  Set(param::kColorTheme, u"Purple");
  {
    // The name "Purple" replaces "Custom", while the separate colour entries from the last case
    // are still stored and get used.
    OffscreenHost host(240, 320);
    ExpectColors(Show(host, book)->Colors(), custom);
  }
  // A damaged remembered day set does not keep the reader in the night.
  Set(param::kColorTheme, u"Night");
  // With Night as its own day theme, switching back would lead to Night again. The user's own
  // colours are expected instead.
  Set(param::kDayColorTheme, u"Night");
  OffscreenHost host(240, 320);
  auto view = Show(host, book);
  view->OnCommand(command::kNightMode);
  EXPECT_FALSE(Checked(*view));
  ExpectColors(view->Colors(), custom);
}

TEST_F(NightModeTest, PicturesKeepTheirColoursAtNightUnlessDimmingIsOn) {
  testing::PngPicture png;
  png.width = 100;
  png.height = 200;
  // Three samples make one pixel, so the picture is a single flat colour and one pixel can speak
  // for all of it.
  for (int i = 0; i < png.width * png.height; ++i) png.samples.insert(png.samples.end(), {0xC0, 0x60, 0x30});
  const std::u16string book = Write("picture.png", testing::EncodePng(png));
  for (int dim : {0, 1}) {
    SCOPED_TRACE(dim ? "DimPictures on" : "DimPictures off");
    Set(param::kDimPictures, dim);
    OffscreenHost host(300, 400);
    auto view = Show(host, book);
    // The point has to lie inside the picture, which the comparison with the picture's own colour
    // confirms.
    const ColorRef day = host.Image().Pixel(150, 100);
    EXPECT_EQ(day, Rgb(0xC0, 0x60, 0x30)) << "no dimming by day";

    view->OnCommand(command::kNightMode);
    host.Invalidate(nullptr);
    view->OnPaint();
    const ColorRef night = host.Image().Pixel(150, 100);
    if (dim) {
      // Integer division cuts each channel down: 192, 96 and 48 become 134, 67 and 33.
      EXPECT_EQ(night, Rgb(RedOf(day) * 70 / 100, GreenOf(day) * 70 / 100, BlueOf(day) * 70 / 100))
          << "darker, in the same hue";
    } else {
      EXPECT_EQ(night, day);
    }
    {
      // A book opened at night (after a restart, say) is shown the same way.
      const BookOptions day = bookOptions_;
      // The picture options are read again while night mode is stored, as they would be when a
      // book is opened then. The fixture's options are put back afterwards, so the next pass of
      // the loop opens its book with the day ones.
      bookOptions_.pictures = ReadBookOptions(RecordAccess::ReadWrite).pictures;
      OffscreenHost again(300, 400);
      auto restarted = Show(again, book);
      EXPECT_EQ(again.Image().Pixel(150, 100), night);
      bookOptions_ = day;
    }

    view->OnCommand(command::kNightMode);
    host.Invalidate(nullptr);
    view->OnPaint();
    // Compared with the pixel taken before the first switch, so dimming must be undone in full and
    // not applied to an already dimmed picture.
    EXPECT_EQ(host.Image().Pixel(150, 100), day) << "by day again, the picture as it was";
  }
}

}  // namespace
}  // namespace korvo
