/*
 * Maps a Qt key to a numeric code in two stages: letters, digits and F1 to F24 are computed from
 * their ranges, and the rest are looked up in a table from front to back.
 */
#include "app/virtual_key.h"

#include <Qt>

namespace korvo {

namespace {

struct KeyCode {
  int qtKey;
  uint32_t code;
};

// Several Qt keys may share a code, as Return, Enter and Select do with 0x0D, so a code can't be
// turned back into one key. A Qt key should appear once, since the first match wins.
constexpr KeyCode kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},   {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Select, 0x0D},   {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},
    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},
    // The buttons of a handheld.
    {Qt::Key_Forward, 0xC0},   {Qt::Key_Back, 0xC1},     {Qt::Key_Menu, 0xC2},      {Qt::Key_Camera, 0xC3},
    {Qt::Key_MediaPlay, 0xC4}, {Qt::Key_MediaTogglePlayPause, 0xC4}, {Qt::Key_MediaPause, 0xC4},
    {Qt::Key_MediaNext, 0xC5}, {Qt::Key_MediaPrevious, 0xC6}, {Qt::Key_MediaStop, 0xC7},
    {Qt::Key_VolumeUp, 0xC8},  {Qt::Key_VolumeDown, 0xC9}, {Qt::Key_VolumeMute, 0xCA},
    {Qt::Key_CameraFocus, 0xCB}, {Qt::Key_Search, 0xCC},  {Qt::Key_HomePage, 0xCD},  {Qt::Key_Call, 0xCE},
    {Qt::Key_Hangup, 0xCF},
};

}  // namespace

uint32_t VirtualKeyOf(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint32_t>(qtKey);  // 'A' ... 'Z'
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint32_t>(qtKey);  // '0' ... '9'
  // F1 gives 0x70, F5 gives 0x74 and F24 gives 0x87.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(qtKey - Qt::Key_F1);
  for (const KeyCode& k : kKeys) {
    if (k.qtKey == qtKey) return k.code;
  }
  return 0;
}

}  // namespace korvo
