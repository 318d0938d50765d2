/*
 * Holds the one table from key code to command that the whole program shares, and turns key
 * presses into queued commands. Load fills the table from the store; any access before that
 * installs the defaults. A press goes from KeyInput through KeyMap::Lookup, which allows for the
 * screen rotation, to the host's queue. GrabButtons registers the bound hardware buttons as hot
 * keys, and these come in through HotKey instead of KeyDown.
 */
#include "view/key_map.h"

#include "platform/settings.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "view/command_ids.h"

namespace korvo {

namespace {

constexpr char16_t kSection[] = u"Keys";
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kLeft = 0x25;
constexpr uint32_t kDown = 0x28;

struct DefaultBinding {
  uint32_t code;
  const char16_t* name;
  int32_t command;
};

// Gives the bindings of a fresh table and also the key names that KeyName shows.
const DefaultBinding kDefaults[] = {
    {0x25, u"Left", command::kBack},
    {0x26, u"Up", command::kPageBackward},
    {0x27, u"Right", command::kForward},
    {0x28, u"Down", command::kPageForward},
    {0x0D, u"Enter/Action", command::kFullscreen},
    {0x20, u"Space", command::kPageForward},
    {0x21, u"Page Up", command::kPageBackward},
    {0x22, u"PageDown", command::kPageForward},
    {0x24, u"Home", command::kStartOfFile},
    {0x23, u"End", command::kEndOfFile},
    {0x2D, u"Insert", command::kFasterAutoscroll},
    {0x2E, u"Delete", command::kSlowerAutoscroll},
    {0x70, u"F1", command::kNone},
    {0x71, u"F2", command::kRotate},
    {0x72, u"F3", command::kFindNext},
    {0x73, u"F4", command::kToggleAutoscroll},
    {0x74, u"F5", command::kStartAutoscroll},
    {0x75, u"F6", command::kStopAutoscroll},
    {0x76, u"F7", command::kFind},
    {0x77, u"F8", command::kPreviousBookmark},
    {0x78, u"F9", command::kNextBookmark},
    {0x79, u"F10", command::kExit},
    {0x7A, u"F11", command::kPreviousSection},
    {0x7B, u"F12", command::kNextSection},
};

int32_t table[KeyMap::kCodes];
bool loaded = false;
HotKeyOwner* owner = nullptr;

// Installs only the defaults; the stored bindings come in through Load alone.
void EnsureLoaded() {
  if (!loaded) KeyMap::ResetToDefaults();
}

}  // namespace

// "None" must stay last, because ActionIndexOf returns the last index for a command it does not
// find.
const KeyAction KeyMap::kActions[] = {
    {u"Line forward", command::kLineForward},
    {u"Line backward", command::kLineBackward},
    {u"Page forward", command::kPageForward},
    {u"Page backward", command::kPageBackward},
    {u"Start of file", command::kStartOfFile},
    {u"End of file", command::kEndOfFile},
    {u"Toggle fullscreen", command::kFullscreen},
    {u"Find", command::kFind},
    {u"Find next", command::kFindNext},
    {u"Contents", command::kContents},
    {u"Back", command::kBack},
    {u"Forward", command::kForward},
    {u"Exit", command::kExit},
    {u"Rotate", command::kRotate},
    {u"Next bookmark/section", command::kNextBookmark},
    {u"Previous bookmark/section", command::kPreviousBookmark},
    {u"Next section", command::kNextSection},
    {u"Previous section", command::kPreviousSection},
    {u"Start autoscroll", command::kStartAutoscroll},
    {u"Stop autoscroll", command::kStopAutoscroll},
    {u"Toggle autoscroll", command::kToggleAutoscroll},
    {u"Faster autoscroll", command::kFasterAutoscroll},
    {u"Slower autoscroll", command::kSlowerAutoscroll},
    {u"Faster AS (fine)", command::kFasterAutoscrollFine},
    {u"Slower AS (fine)", command::kSlowerAutoscrollFine},
    {u"Night mode", command::kNightMode},
    {u"Larger font", command::kLargerFont},
    {u"Smaller font", command::kSmallerFont},
    {u"Default font size", command::kDefaultFontSize},
    {u"Leave", command::kLeave},
    {u"Help", command::kHelp},
    {u"None", command::kNone},
};
const int KeyMap::kActionCount = sizeof(kActions) / sizeof(kActions[0]);

void KeyMap::ResetToDefaults() {
  for (int32_t& entry : table) entry = kUnbound;
  for (const DefaultBinding& d : kDefaults) table[d.code] = d.command;
  loaded = true;
}

// Lays the bindings named in the stored "List" over the defaults.
void KeyMap::Load() {
  ResetToDefaults();
  const std::u16string list = Settings::GetString(kSection, u"List");
  size_t at = 0;
  // With <= an empty list still makes one pass, whose empty piece is skipped. For "37,112" the
  // pieces start at 0 and 3, then the position becomes 7, past the size of 6, and the loop ends.
  while (at <= list.size()) {
    size_t comma = list.find(u',', at);
    if (comma == std::u16string::npos) comma = list.size();
    const std::u16string piece = list.substr(at, comma - at);
    // Moved on before the checks below, so that a skipped piece cannot hold the loop in place.
    at = comma + 1;
    // A piece counts when it starts with a decimal number, like a C number conversion reads it.
    size_t i = 0;
    while (i < piece.size() && (piece[i] == u' ' || piece[i] == u'\t')) ++i;
    bool negative = i < piece.size() && piece[i] == u'-';
    if (i < piece.size() && (piece[i] == u'-' || piece[i] == u'+')) ++i;
    if (i >= piece.size() || piece[i] < u'0' || piece[i] > u'9') continue;
    long code = 0;
    // Digits stop being read once the code reaches 100000, so it never exceeds 999999 and cannot
    // overflow.
    for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9' && code < 100000; ++i) code = code * 10 + (piece[i] - u'0');
    if (negative) code = -code;
    // The value is named by the piece as written; a listed key without a value is unbound.
    const int32_t command = Settings::GetInt(kSection, piece, kUnbound);
    // Zero, negative and too large codes are dropped here.
    if (code > 0 && code < kCodes) table[code] = command;
  }
}

bool KeyMap::Save() {
  EnsureLoaded();
  std::u16string list;
  bool written = true;
  for (int code = 0; code < kCodes; ++code) {
    if (table[code] == kUnbound) continue;
    if (!list.empty()) list += u',';
    // The plain decimal code is the setting's name, and the same text goes into the list, because
    // Load looks a value up by its piece of the list.
    const std::u16string name = FormatText("%d", code);
    list += name;
    written = Settings::SetInt(kSection, name, table[code]) && written;
  }
  return Settings::SetString(kSection, u"List", list) && written;
}

// A code beyond the table reads as unbound, and SetEntry ignores one.
int32_t KeyMap::Entry(uint32_t code) {
  EnsureLoaded();
  return code < static_cast<uint32_t>(kCodes) ? table[code] : kUnbound;
}

void KeyMap::SetEntry(uint32_t code, int32_t command) {
  EnsureLoaded();
  if (code < static_cast<uint32_t>(kCodes)) table[code] = command;
}

int32_t KeyMap::Lookup(uint32_t code, int32_t orientation) {
  EnsureLoaded();
  if (code >= static_cast<uint32_t>(kCodes) || table[code] == kUnbound) return kUnbound;
  if (orientation == 0 || code < kLeft || code > kDown) return table[code];
  const uint32_t turn = orientation == 900 ? 1 : orientation == 1800 ? 2 : orientation == 2700 ? 3 : 0;
  // The arrow codes run Left, Up, Right, Down, so a quarter turn is one step around the four. At
  // 900, Up (0x26) gives 0x25 + (1 + 1) % 4 = 0x27 and acts as Right; at 2700, Left gives 0x25 + 3
  // = 0x28 and acts as Down.
  return table[kLeft + (code - kLeft + turn) % 4];
}

std::u16string KeyMap::KeyName(uint32_t code) {
  for (const DefaultBinding& d : kDefaults) {
    if (d.code == code) return d.name;
  }
  // Buttons count from 0, so kFirstButton is "Button 0". Any other key without a name shows its
  // code in hexadecimal: 0x41 gives "Key 41".
  if (IsButton(code)) return FormatText("Button %d", static_cast<int>(code - kFirstButton));
  return FormatText("Key %02x", code);
}

int KeyMap::ActionIndexOf(int32_t command) {
  for (int i = 0; i < kActionCount; ++i) {
    if (kActions[i].command == command) return i;
  }
  return kActionCount - 1;
}

// Passing null only releases the buttons. The old owner's are released before the new owner
// registers its own, and both loops go by the table as it stands now. Button bindings should
// therefore change only while nobody holds the buttons, or the releases will not match what was
// registered.
void KeyMap::GrabButtons(HotKeyOwner* newOwner) {
  EnsureLoaded();
  if (owner) {
    for (uint32_t code = kFirstButton; code <= kLastButton; ++code) {
      if (table[code] != kUnbound) owner->UnregisterHotKey(code);
    }
  }
  owner = newOwner;
  if (owner) {
    for (uint32_t code = kFirstButton; code <= kLastButton; ++code) {
      if (table[code] != kUnbound) owner->RegisterHotKey(code);
    }
  }
}

HotKeyOwner* KeyMap::ButtonOwner() { return owner; }

bool KeyInput::KeyDown(uint32_t code, bool autoRepeat, uint32_t tick, const Options& options, WindowHost& host) {
  // An ignored press leaves the stored time alone: after one at 0, a press at 150 is dropped but
  // one at 250 passes. The unsigned difference stays right when the tick count wraps, and anyKey_
  // lets the very first press through.
  if (options.autoRepeatLimit && anyKey_ && tick - lastKeyTick_ < 200) return true;  // ignored entirely
  lastKeyTick_ = tick;
  anyKey_ = true;
  // Space is reported as not handled even though the table can bind it, so the caller decides what
  // becomes of it.
  if (code == kSpace) return false;
  const int32_t command = KeyMap::Lookup(code, options.rotateButtons ? options.orientation : 0);
  if (command == KeyMap::kUnbound) return false;
  Queue(static_cast<uint32_t>(command), autoRepeat, host);
  return true;
}

bool KeyInput::HotKey(uint32_t code, WindowHost& host) {
  // Orientation 0 means the buttons are not turned with the screen.
  const int32_t command = KeyMap::Lookup(code, 0);
  if (command == KeyMap::kUnbound) return false;
  host.QueueCommand(static_cast<uint32_t>(command));
  return true;
}

void KeyInput::Queue(uint32_t command, bool autoRepeat, WindowHost& host) {
  uint32_t last;
  // A held key adds nothing while its command is still the newest one waiting, so repeats cannot
  // pile up behind a slow page. Separate presses are all queued. The order of the tests matters:
  // last is read only after the host has reported a waiting command.
  if (autoRepeat && host.LastQueuedCommand(&last) && last == command) return;
  host.QueueCommand(command);
}

}  // namespace korvo
