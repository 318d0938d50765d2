#include "view/desktop_commands.h"

#include <algorithm>
#include <vector>

#include "layout/line_formatter.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "view/command_ids.h"
#include "view/context_menu.h"
#include "view/reader_view.h"

namespace korvo {

int32_t DesktopCommands::SteppedSize(int32_t size, int32_t direction) {
  if (direction > 0) return std::min(kLargestStepSize, size + std::max(1, size / 10));
  if (direction < 0) return std::max(std::min(size, kSmallestStepSize), size - std::max(1, size / 11));
  return size;
}

bool DesktopCommands::ChangeFontSize(int32_t direction) {
  const int32_t now = view_.Display().fontSize;
  int32_t size = SteppedSize(now, direction);
  if (direction == 0) {
    const ParameterDefault* standard = FindParameterDefault(param::kFontSize);
    size = standard ? standard->number : now;
  }
  if (size == now) return true;
  const bool written = Settings::SetInt(param::kSection, param::kFontSize, size);
  DisplaySettings next = view_.Display();
  next.fontSize = size;
  // The page is laid out again from its top, so the reader stays where he is.
  view_.ApplySettings(next, view_.Colors());
  return written;
}

bool DesktopCommands::Leave() {
  if (view_.inputVisible_) {
    view_.ClearInput();
    return true;
  }
  view_.inputText_.clear();  // typed before the box went: Escape forgets it too
  // The popup note (a bookmark's, a footnote's) is the first thing to go.
  if (view_.PopupVisible()) {
    view_.HidePopup();
    return true;
  }
  return view_.LeaveDictionary();
}

bool DesktopCommands::OverSelection(Point at) const {
  LineFormatter* formatter = view_.Formatter();
  const int32_t length = view_.SelectionLength();
  if (!formatter || length <= 0) return false;
  view_.surface_.PointFromScreen(at, view_.ClientRect());
  TextPosition position;
  if (!view_.HitTest(at, &position)) return false;
  const int32_t from = formatter->CharDistance(view_.SelectionStart(), position);
  return from >= 0 && from < length;
}

void DesktopCommands::ContextMenuAt(Point at) {
  view_.StopAutoscroll();
  if (view_.Tracking()) return;  // a right click while the stylus selects
  uint32_t chosen = 0;
  if (OverSelection(at)) {
    chosen = view_.RunContextMenu(at);
  } else {
    chosen = view_.RunMenu({{u"Add bookmark...", command::kAddBookmark},
                            {u"Contents...", command::kContents},
                            {u"Find text", command::kFind}},
                           at);
  }
  if (chosen) view_.host_->QueueCommand(chosen);
}

}  // namespace korvo
