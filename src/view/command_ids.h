#pragma once
// The ids of the commands the reader view carries out or queues: the reading commands the
// key map binds (110 … 130) and the menu commands that belong to the view.
#include <cstdint>

namespace korvo::command {

constexpr uint32_t kLineBackward = 110;
constexpr uint32_t kLineForward = 111;
constexpr uint32_t kPageBackward = 112;
constexpr uint32_t kPageForward = 113;
constexpr uint32_t kEndOfFile = 115;
constexpr uint32_t kStartOfFile = 116;
constexpr uint32_t kNextSection = 117;
constexpr uint32_t kPreviousSection = 118;
constexpr uint32_t kPreviousBookmark = 121;
constexpr uint32_t kNextBookmark = 122;
constexpr uint32_t kFirstAutoscroll = 124;  // start, stop, faster, slower, fine steps, toggle
constexpr uint32_t kLastAutoscroll = 130;

constexpr uint32_t kBack = 32775;
constexpr uint32_t kFind = 32776;
constexpr uint32_t kRotate = 32805;

// "Progress bar" submenu: "Enable", then one switch per status bar field.
constexpr uint32_t kProgressEnable = 32831;
constexpr uint32_t kProgressPosition = 32832;
constexpr uint32_t kProgressTime = 32833;
constexpr uint32_t kProgressAutoscrollSpeed = 32834;
constexpr uint32_t kProgressBattery = 32835;
constexpr uint32_t kProgressDocumentLength = 32836;
constexpr uint32_t kProgressChapterTitle = 32837;

}  // namespace korvo::command
