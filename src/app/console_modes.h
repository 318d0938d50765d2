#pragma once
// The reader's command-line modes: print a book's text or its file report, and read or
// write one setting, all against the same settings store the window uses.
#include <string>
#include <vector>

namespace korvo {

struct ConsoleOptions {
  std::string registryPath;  // --registry PATH
  std::vector<std::string> arguments;  // what follows the mode
};

int RunDump(const ConsoleOptions& options);
int RunInfo(const ConsoleOptions& options);
int RunSet(const ConsoleOptions& options);
int RunGet(const ConsoleOptions& options);

}  // namespace korvo
