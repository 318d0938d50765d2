#pragma once
// Every command id of the reader, in one table: the key map binds them, the frame's menus,
// toolbar and accelerators carry them, the view and the frame carry them out. The numbers are
// stored in the "Keys" section, so they never change.
#include <cstdint>

namespace korvo::command {

// "None": bound to a key it consumes the key; nothing carries it out.
constexpr uint32_t kNone = 0;

// The reading commands without menu items (110 … 130).
constexpr uint32_t kLineBackward = 110;
constexpr uint32_t kLineForward = 111;
constexpr uint32_t kPageBackward = 112;
constexpr uint32_t kPageForward = 113;
constexpr uint32_t kEndOfFile = 115;
constexpr uint32_t kStartOfFile = 116;
constexpr uint32_t kNextSection = 117;
constexpr uint32_t kPreviousSection = 118;
constexpr uint32_t kPreviousBookmark = 121;  // "Previous bookmark/section"
constexpr uint32_t kNextBookmark = 122;      // "Next bookmark/section"
constexpr uint32_t kLookUpInDictionary = 123;  // "Lookup in dictionary...", the selection's menu
constexpr uint32_t kStartAutoscroll = 124;
constexpr uint32_t kStopAutoscroll = 125;
constexpr uint32_t kFasterAutoscroll = 126;
constexpr uint32_t kSlowerAutoscroll = 127;
constexpr uint32_t kFasterAutoscrollFine = 128;
constexpr uint32_t kSlowerAutoscrollFine = 129;
constexpr uint32_t kToggleAutoscroll = 130;
constexpr uint32_t kFirstAutoscroll = kStartAutoscroll;
constexpr uint32_t kLastAutoscroll = kToggleAutoscroll;

// The platform's OK: leaves the dictionary for the place in the book it was entered from.
constexpr uint32_t kLeaveDictionary = 1;

// The "Recent Files" submenu: one id per file (500 … 507, ending just below the dictionary
// list's first id), and the disabled item of an empty list.
constexpr uint32_t kNoFiles = 1;
constexpr uint32_t kFirstRecentFile = 500;
constexpr uint32_t kRecentFileCount = 8;

// Menu, toolbar and accelerator commands.
constexpr uint32_t kFullscreen = 32771;
constexpr uint32_t kDisplay = 32773;
constexpr uint32_t kFileFormat = 32774;
constexpr uint32_t kBack = 32775;
constexpr uint32_t kFind = 32776;
constexpr uint32_t kFindNext = 32777;
constexpr uint32_t kDictionaryConfigure = 32790;
// Choosing entry i of the dictionary list, built-in choices included: kDictionaryFirst + i.
constexpr uint32_t kDictionaryFirst = 508;
constexpr uint32_t kDictionaryLast = 608;
constexpr uint32_t kStartupOpen = 32792;
constexpr uint32_t kColors = 32794;
constexpr uint32_t kAddBookmark = 32796;
constexpr uint32_t kContents = 32797;
constexpr uint32_t kButtons = 32798;
constexpr uint32_t kRunSearch = 32803;  // queued by "Find...", so the search runs once the dialog has gone
constexpr uint32_t kStyles = 32804;
constexpr uint32_t kRotate = 32805;
constexpr uint32_t kGeneral = 32808;
constexpr uint32_t kForward = 32820;
constexpr uint32_t kToolsMenu = 32822;
constexpr uint32_t kOptionsMenu = 32823;
constexpr uint32_t kNightMode = 32840;  // the night theme on and off again
constexpr uint32_t kLargerFont = 32841;   // the font one size step up, the page from the same place
constexpr uint32_t kSmallerFont = 32842;  // ... one step down
constexpr uint32_t kDefaultFontSize = 32843;
// Escape: leaves what is open over the page (the typed input, a note, a dictionary article),
// else full screen.
constexpr uint32_t kLeave = 32844;
constexpr uint32_t kHelp = 32845;  // the reader's guide, opened as a book

// "Progress bar" submenu: "Enable", then one switch per status bar field.
constexpr uint32_t kProgressEnable = 32831;
constexpr uint32_t kProgressPosition = 32832;
constexpr uint32_t kProgressTime = 32833;
constexpr uint32_t kProgressAutoscrollSpeed = 32834;
constexpr uint32_t kProgressBattery = 32835;
constexpr uint32_t kProgressDocumentLength = 32836;
constexpr uint32_t kProgressChapterTitle = 32837;
constexpr uint32_t kProgressPercent = 32838;

// The standard commands.
constexpr uint32_t kOpen = 57601;
constexpr uint32_t kCopy = 57634;
constexpr uint32_t kAbout = 57664;
constexpr uint32_t kExit = 57665;

}  // namespace korvo::command
