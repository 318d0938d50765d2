#include "view/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/window.h"
#include "support/temp_dir.h"
#include "view/command_ids.h"

namespace korvo {
namespace {

using testing::TempRegistry;

constexpr uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

TEST(KeyMap, DefaultsNamesAndRotation) {
  TempRegistry store;
  KeyMap::Load();
  EXPECT_EQ(KeyMap::Lookup(kDown, 0), 113);
  EXPECT_EQ(KeyMap::Lookup(0x70, 0), 0);  // F1 is "None": bound, so it is consumed
  EXPECT_EQ(KeyMap::Lookup(0x41, 0), KeyMap::kUnbound);
  EXPECT_EQ(KeyMap::Lookup(300, 0), KeyMap::kUnbound);
  // Turned by 900, each arrow acts as the next one: Down as Left ("Back"), Left as Up.
  EXPECT_EQ(KeyMap::Lookup(kDown, 900), 32775);
  EXPECT_EQ(KeyMap::Lookup(kLeft, 900), 112);
  EXPECT_EQ(KeyMap::Lookup(kUp, 1800), 113);
  EXPECT_EQ(KeyMap::Lookup(kRight, 2700), 112);
  EXPECT_EQ(KeyMap::KeyName(0x22), u"PageDown");
  EXPECT_EQ(KeyMap::KeyName(0xC3), u"Button 3");
  EXPECT_EQ(KeyMap::KeyName(0x5A), u"Key 5a");
  EXPECT_EQ(KeyMap::kActionCount, 32);
  EXPECT_EQ(KeyMap::ActionIndexOf(32805), 13);
  EXPECT_EQ(KeyMap::ActionIndexOf(4242), 31);
  // "Night mode" can be bound, but its key is the frame's Ctrl+Shift+N: no key of the table gives it.
  EXPECT_EQ(std::u16string(KeyMap::kActions[KeyMap::ActionIndexOf(command::kNightMode)].name), u"Night mode");
  for (uint32_t code = 0; code < KeyMap::kCodes; ++code) EXPECT_NE(KeyMap::Entry(code), int32_t(command::kNightMode));
}

TEST(KeyMap, StoredListOverridesDefaultsAndSkipsNonsense) {
  TempRegistry store;
  Settings::SetString(u"Keys", u"List", u"37,abc,300,0,200");
  Settings::SetInt(u"Keys", u"200", 122);
  KeyMap::Load();
  EXPECT_EQ(KeyMap::Entry(37), KeyMap::kUnbound);  // listed without a value: unbound despite its default
  EXPECT_EQ(KeyMap::Entry(200), 122);
  EXPECT_EQ(KeyMap::Entry(kDown), 113);  // not listed: the default stays
  Settings::SetInt(u"Keys", u"37", 110);
  KeyMap::Load();
  EXPECT_EQ(KeyMap::Entry(37), 110);

  KeyMap::ResetToDefaults();
  KeyMap::SetEntry(0xC5, 57665);
  KeyMap::SetEntry(0x0D, 0);  // keyboard keys are never released, only set to "None"
  KeyMap::Save();
  EXPECT_EQ(Settings::GetString(u"Keys", u"List"),
            u"13,32,33,34,35,36,37,38,39,40,45,46,112,113,114,115,116,117,118,119,120,121,122,123,197");
  KeyMap::ResetToDefaults();
  KeyMap::Load();
  EXPECT_EQ(KeyMap::Entry(0xC5), 57665);
  EXPECT_EQ(KeyMap::Entry(0x0D), 0);
}

TEST(KeyMap, ListAndBindingsWrittenFromTheCommandLineCount) {
  TempRegistry store;
  // "--set Keys List 40" stores the list as a number.
  Settings::SetInt(u"Keys", u"List", 40);
  Settings::SetInt(u"Keys", u"40", 32775);
  KeyMap::Load();
  EXPECT_EQ(KeyMap::Entry(kDown), 32775);
  // A binding held as decimal text counts as its number.
  Settings::SetString(u"Keys", u"List", u"40,38");
  Settings::SetString(u"Keys", u"38", u"112");
  KeyMap::Load();
  EXPECT_EQ(KeyMap::Entry(kUp), 112);
  EXPECT_EQ(KeyMap::Entry(kDown), 32775);
}

class RecordingOwner : public HotKeyOwner {
 public:
  void RegisterHotKey(uint32_t code) override { registered.push_back(code); }
  void UnregisterHotKey(uint32_t code) override { unregistered.push_back(code); }
  std::vector<uint32_t> registered, unregistered;
};

TEST(KeyMap, ButtonsMoveBetweenOwners) {
  TempRegistry store;
  KeyMap::ResetToDefaults();
  KeyMap::SetEntry(0xC0, 113);
  KeyMap::SetEntry(0xCF, 112);
  RecordingOwner a, b;
  KeyMap::GrabButtons(&a);
  KeyMap::GrabButtons(&b);
  KeyMap::GrabButtons(nullptr);
  EXPECT_EQ(a.registered, (std::vector<uint32_t>{0xC0, 0xCF}));
  EXPECT_EQ(a.unregistered, (std::vector<uint32_t>{0xC0, 0xCF}));
  EXPECT_EQ(b.unregistered, (std::vector<uint32_t>{0xC0, 0xCF}));
  EXPECT_EQ(KeyMap::ButtonOwner(), nullptr);
}

TEST(KeyInput, RepeatLimitRotationAndQueueing) {
  TempRegistry store;
  KeyMap::Load();
  OffscreenHost host(1, 1);
  KeyInput input;
  KeyInput::Options limited{true, true, 0};
  EXPECT_TRUE(input.KeyDown(kDown, false, 1000, limited, host));
  EXPECT_TRUE(input.KeyDown(kDown, false, 1150, limited, host));  // 150 ms later: ignored
  EXPECT_TRUE(input.KeyDown(kDown, false, 1400, limited, host));  // 250 ms later: counts
  EXPECT_EQ(host.TakeCommands().size(), 2u);
  // Held down while the pages are slow: at most one waiting copy from the repeats.
  KeyInput::Options free{false, true, 0};
  for (int i = 0; i < 10; ++i) input.KeyDown(kDown, i > 0, 2000 + i, free, host);
  EXPECT_EQ(host.TakeCommands().size(), 1u);
  // Rotation applies only when "RotateButtons" is on; Space goes to the character handler.
  KeyInput::Options turned{false, true, 900};
  KeyInput::Options unturned{false, false, 900};
  input.KeyDown(kDown, false, 5000, turned, host);
  input.KeyDown(kDown, false, 6000, unturned, host);
  EXPECT_FALSE(input.KeyDown(0x20, false, 7000, free, host));
  EXPECT_FALSE(input.KeyDown(0x41, false, 8000, free, host));
  EXPECT_EQ(host.TakeCommands(), (std::vector<uint32_t>{32775, 113}));
  // Hot keys: buttons, no rotation.
  KeyMap::SetEntry(0xC1, 122);
  EXPECT_TRUE(input.HotKey(0xC1, host));
  EXPECT_FALSE(input.HotKey(0xC2, host));
  EXPECT_EQ(host.TakeCommands(), std::vector<uint32_t>{122});
}

}  // namespace
}  // namespace korvo
