#pragma once
// The dictionary's command-line modes: compile a ".dic" dictionary from dictd, StarDict or
// tab-separated sources, and look a word up the way the reader does.
#include "app/console_modes.h"

namespace korvo {

// --make-dic OUT.dic [--locale NAME-or-LCID] SOURCE...
int RunMakeDictionary(const ConsoleOptions& options);
// --define WORD [--dictionary PATH]; without a path, the current dictionary of the settings.
int RunDefine(const ConsoleOptions& options);

}  // namespace korvo
