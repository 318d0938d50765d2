#pragma once
// Which reader command each key and hardware button gives: one program-wide table of 256
// entries by virtual-key code (-1 unbound, 0 "None"), stored in the "Keys" section. The
// hardware buttons 0xC0 ... 0xCF are taken as hot keys by the window that owns them.
#include <cstdint>
#include <string>

namespace korvo {

class HotKeyOwner;
class WindowHost;

struct KeyAction {
  const char16_t* name;
  int32_t command;
};

class KeyMap {
 public:
  static constexpr int kCodes = 256;
  static constexpr int kUnbound = -1;
  static constexpr uint32_t kFirstButton = 0xC0;
  static constexpr uint32_t kLastButton = 0xCF;

  // The actions the "Buttons" dialog offers, in its order; the last is "None".
  static const KeyAction kActions[];
  static const int kActionCount;

  // The defaults, then what "Keys" says.
  static void Load();
  // False when a value was not written.
  static bool Save();
  static void ResetToDefaults();

  static int32_t Entry(uint32_t code);
  static void SetEntry(uint32_t code, int32_t command);
  // The command for the code, the arrows turned with the screen (orientation 0: as pressed);
  // -1 when not found.
  static int32_t Lookup(uint32_t code, int32_t orientation);
  static std::u16string KeyName(uint32_t code);
  // Index into kActions of the action whose command is the entry, else that of "None".
  static int ActionIndexOf(int32_t command);

  // Releases the buttons of the previous owner and registers the bound ones for `owner` (may be null).
  static void GrabButtons(HotKeyOwner* owner);
  static HotKeyOwner* ButtonOwner();
  static bool IsButton(uint32_t code) { return code >= kFirstButton && code <= kLastButton; }
};

// A key press on the reader view: applies the auto-repeat limit and the rotation of the
// arrows and queues the command in the host's pending-command queue. False when the key has
// no binding (it then gets the default handling); Space is left to the character handler and
// also answers false.
class KeyInput {
 public:
  struct Options {
    bool autoRepeatLimit = false;  // "AutoRepeatLimit"
    bool rotateButtons = true;     // "RotateButtons"
    int32_t orientation = 0;
  };

  bool KeyDown(uint32_t code, bool autoRepeat, uint32_t tick, const Options& options, WindowHost& host);
  // A hardware button's hot key: no rotation and no repeat test.
  bool HotKey(uint32_t code, WindowHost& host);
  // Queues a key's command, but not an auto-repeat while the same command is still the last one
  // waiting: a key held over a slow page leaves at most one copy behind it.
  static void Queue(uint32_t command, bool autoRepeat, WindowHost& host);

 private:
  uint32_t lastKeyTick_ = 0;
  bool anyKey_ = false;
};

}  // namespace korvo
