#pragma once
// The user's private folder for the window's lock and socket, and for Qt's runtime files.
#include <string>

namespace korvo {

// $XDG_RUNTIME_DIR when it is the user's own, else $XDG_CACHE_HOME/korvo or ~/.cache/korvo,
// made (mode 0700) when missing; empty when no folder of the user's alone can be had.
std::string PrivateRuntimeFolder();

}  // namespace korvo
