// The settings a first start writes for the screen it finds, and the frame kept on the screen.
#include "app/device_profile.h"

#include <gtest/gtest.h>

#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "support/temp_dir.h"

namespace korvo {
namespace {

using testing::TempRegistry;

int32_t Stored(const char16_t* name) { return Settings::GetInt(param::kSection, name, -999); }

ScreenFacts Screen(int32_t width, int32_t height, double ratio, bool battery = false) {
  ScreenFacts facts;
  // Device-independent pixels: a ratio of 2 halves what the profile sees.
  facts.available = {0, 0, static_cast<int32_t>(width / ratio), static_cast<int32_t>(height / ratio)};
  facts.faces = {u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif"};
  facts.hasBattery = battery;
  return facts;
}

TEST(DeviceProfile, FirstStartWritesADesktopsSettingsOnlyOnALargeScreen) {
  struct {
    int32_t width, height;
    double ratio;
    bool written;
    ScreenRect frame;
    int32_t margins, columns;
  } cases[] = {
      {480, 640, 1, false, {}, 0, 0},
      {480, 640, 2, false, {}, 0, 0},
      {800, 600, 1, false, {}, 0, 0},
      {800, 600, 2, false, {}, 0, 0},
      {1920, 1080, 2, false, {}, 0, 0},  // 960 × 540 to the layout
      // 918 high, 3:4; lines of 75 characters need margins above 5 %.
      {1920, 1080, 1, true, {616, 81, 688, 918}, 63, 1},
      // A page 1377 wide: two columns of 73 characters at 5 % margins.
      {3840, 2160, 1, true, {1231, 162, 1377, 1836}, 69, 2},
      {3840, 2160, 2, true, {616, 81, 688, 918}, 63, 1},
  };
  for (const auto& c : cases) {
    TempRegistry store;
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "@" +
                             std::to_string(static_cast<int>(c.ratio));
    const ScreenFacts screen = Screen(c.width, c.height, c.ratio);
    EXPECT_EQ(ApplyDeviceProfile(screen), c.written) << name;
    EXPECT_EQ(HasDisplaySettings(), c.written) << name;
    if (!c.written) {
      EXPECT_TRUE(TheRegistry().Values(Settings::RootKey() + u"\\Parameters").empty()) << name << ": nothing written";
      continue;
    }
    EXPECT_EQ(Settings::GetString(param::kSection, param::kFontFace), u"DejaVu Serif") << name;
    EXPECT_EQ(Stored(param::kFontSize), 15) << name << ": 11 pt at 96 dpi";
    EXPECT_EQ(Stored(param::kFontBold), 0) << name;
    EXPECT_EQ(Stored(param::kHyphenate), 1) << name;
    EXPECT_EQ(Settings::GetString(param::kSection, param::kStylePreset), u"Desktop") << name;
    EXPECT_EQ(Stored(param::kJustify), 1) << name;
    EXPECT_EQ(Stored(param::kMargins), c.margins) << name;
    EXPECT_EQ(Stored(param::kColumns), c.columns) << name;
    EXPECT_EQ(Stored(param::kShowProgress), 1) << name;
    EXPECT_EQ(Stored(param::kProgressBar), kProgressPosition | kProgressPercent | kProgressChapterTitle | kProgressTime)
        << name << ": no battery on this machine";
    const std::u16string frame = Settings::GetString(param::kSection, kFrameRectName);
    EXPECT_EQ(frame, FormatText("%d,%d,%d,%d", c.frame.x, c.frame.y, c.frame.width, c.frame.height)) << name;
    // The page stays inside the screen.
    EXPECT_GE(c.frame.x, screen.available.x) << name;
    EXPECT_GE(c.frame.y, screen.available.y) << name;
    EXPECT_LE(c.frame.x + c.frame.width, screen.available.width) << name;
    EXPECT_LE(c.frame.y + c.frame.height, screen.available.height) << name;
  }
}

TEST(DeviceProfile, ASecondStartKeepsWhatTheFirstWroteAndWhatTheUserSet) {
  TempRegistry store;
  ASSERT_TRUE(ApplyDeviceProfile(Screen(1920, 1080, 1)));
  const auto before = TheRegistry().Values(Settings::RootKey() + u"\\Parameters");
  // The user changes the size and turns hyphenation off, then starts on a larger screen.
  Settings::SetInt(param::kSection, param::kFontSize, 20);
  Settings::SetInt(param::kSection, param::kHyphenate, 0);
  EXPECT_FALSE(ApplyDeviceProfile(Screen(3840, 2160, 1)));
  EXPECT_EQ(Stored(param::kFontSize), 20);
  EXPECT_EQ(Stored(param::kHyphenate), 0);
  EXPECT_EQ(Stored(param::kColumns), 1) << "not the larger screen's two";
  EXPECT_EQ(TheRegistry().Values(Settings::RootKey() + u"\\Parameters").size(), before.size());
}

TEST(DeviceProfile, WhatAUserStoredBeforeTheFirstStartStands) {
  // A size set from the command line before the window ever opened is a display setting: the
  // rest of the built-in defaults stay with it.
  {
    TempRegistry store;
    Settings::SetInt(param::kSection, param::kFontSize, 30);
    EXPECT_FALSE(ApplyDeviceProfile(Screen(1920, 1080, 1)));
    EXPECT_EQ(Stored(param::kFontSize), 30);
    EXPECT_EQ(Stored(param::kHyphenate), -999);
  }
  // A remembered frame is no display setting, and the profile does not replace it.
  TempRegistry store;
  Settings::SetString(param::kSection, kFrameRectName, u"10,20,300,400");
  EXPECT_TRUE(ApplyDeviceProfile(Screen(1920, 1080, 1)));
  EXPECT_EQ(Settings::GetString(param::kSection, kFrameRectName), u"10,20,300,400");
  EXPECT_EQ(Stored(param::kFontSize), 15);
}

TEST(DeviceProfile, TheBatteryFieldOnlyWhereThereIsABattery) {
  ScreenFacts screen = Screen(1920, 1080, 1, true);
  EXPECT_TRUE(MakeDesktopProfile(screen).progressBar & kProgressBattery);
  screen.hasBattery = false;
  EXPECT_FALSE(MakeDesktopProfile(screen).progressBar & kProgressBattery);
}

TEST(DeviceProfile, TheFaceIsAnInstalledSerifFace) {
  struct {
    std::vector<std::u16string> installed;
    const char16_t* chosen;
  } cases[] = {
      {{u"DejaVu Sans", u"Noto Serif", u"DejaVu Serif"}, u"DejaVu Serif"},  // the better one, wherever listed
      {{u"dejavu serif"}, u"dejavu serif"},                                 // as fontconfig spells it
      {{u"Arial", u"Nimbus Roman"}, u"Nimbus Roman"},
      {{u"Open Sans", u"Some Sans Serif", u"Crimson Serif Text"}, u"Crimson Serif Text"},
      {{u"Arial", u"Verdana"}, u"Arial"},  // no serif face: still one that is there
      {{}, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseSerifFace(c.installed), c.chosen) << ToUtf8(c.chosen);
  // No face at all: the built-in face stays, since nothing names a face that is missing.
  TempRegistry store;
  ScreenFacts screen = Screen(1920, 1080, 1);
  screen.faces.clear();
  EXPECT_TRUE(ApplyDeviceProfile(screen));
  EXPECT_EQ(Settings::GetString(param::kSection, param::kFontFace, u"none"), u"none");
}

TEST(DeviceProfile, ElevenPointsForTheScreensDpi) {
  struct {
    double dpi;
    int32_t pixels;
  } cases[] = {{96, 15}, {72, 11}, {120, 18}, {144, 22}, {192, 29}, {0, 15}, {-5, 15}, {1e9, 15}};
  for (auto c : cases) EXPECT_EQ(FontPixelsForDpi(c.dpi), c.pixels) << c.dpi;
}

TEST(DeviceProfile, TheFrameIsBroughtInsideTheScreen) {
  const ScreenRect desk{0, 32, 1280, 992};  // a panel along the top
  struct {
    ScreenRect frame, expected;
  } cases[] = {
      {{100, 100, 600, 800}, {100, 100, 600, 800}},      // inside: left alone
      {{0, 0, 1920, 1200}, {0, 32, 1280, 992}},          // remembered from a larger screen
      {{1000, 500, 600, 800}, {680, 224, 600, 800}},     // hanging over the right and bottom
      {{-400, -300, 600, 800}, {0, 32, 600, 800}},       // off the top left
  };
  for (const auto& c : cases) {
    const ScreenRect r = ClampToScreen(c.frame, desk);
    EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}),
              (std::vector<int32_t>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
        << c.frame.x << "," << c.frame.y << " " << c.frame.width << "x" << c.frame.height;
  }
}

}  // namespace
}  // namespace korvo
