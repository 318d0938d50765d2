#pragma once
// The reader's command-line modes: print a book's text or its file report, and read or
// write one setting, all against the same settings store the window uses.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korvo {

class Book;

struct ConsoleOptions {
  std::string registryPath;  // --registry PATH
  std::vector<std::string> arguments;  // what follows the mode
};

// The command line: "--registry PATH" anywhere, the first mode named and what follows it.
struct CommandLine {
  std::string mode;  // "--dump", "--render" ...; empty for the window
  ConsoleOptions options;
  bool help = false;  // --help or -h
};
CommandLine ParseCommandLine(int argc, char** argv);

// The book a console mode names. A ZIP archive named by its own path stands for its only
// member, and `path` becomes the member's; the members of any other archive are listed on
// stderr instead. Null, after a message on stderr, when nothing opens.
std::unique_ptr<Book> OpenConsoleBook(std::u16string* path);

// What a mode prints on stdout, and its exit status once it has printed everything: 1, after a
// message on stderr, when the output did not all reach its file (a full disk, a closed descriptor).
void PrintOutput(const char* bytes, size_t count);
int OutputStatus();

int RunDump(const ConsoleOptions& options);
int RunInfo(const ConsoleOptions& options);
int RunSet(const ConsoleOptions& options);
int RunGet(const ConsoleOptions& options);

}  // namespace korvo
