#pragma once
// `--render OUT.png [--size WxH] [--pages N] BOOK`: the page the reader shows after N "Page
// forward" commands, painted by the real view on an offscreen window and written as a PNG.
#include "app/console_modes.h"

namespace korvo {

int RunRender(const ConsoleOptions& options);
// `--page-text [--size WxH] [--pages N] BOOK`: the lines of that same page as the view laid
// them out, column after column, one output line per line, in UTF-8.
int RunPageText(const ConsoleOptions& options);

}  // namespace korvo
