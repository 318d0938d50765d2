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
// A word that begins with "--", or with '-' where the arguments are files (the window's "-d"
// aside), is an option, and one the mode does not know is an error. After "--" every word is
// an argument; there a name that begins with '-' in a mode whose arguments are files (the
// window's among them, where "-d" would start the dictionary) becomes "./NAME", the same file.
struct CommandLine {
  std::string mode;  // "--dump", "--render" ...; empty for the window
  ConsoleOptions options;
  bool help = false;  // --help or -h
  bool version = false;  // --version
  // Why the words make no command line ("unknown option '--foo'"); the usage then follows.
  std::string error;
};
CommandLine ParseCommandLine(int argc, char** argv);

// A name as it is shown on standard output or standard error: control characters (C0, DEL
// and C1) written out as \e, \n, \r, \t or \xHH, so that no file name, member name or
// setting moves the cursor, rings the bell or retitles the terminal. The book's own text is
// not a name: --dump drops its control characters instead. The bytes of a name that are not
// UTF-8 are written out as \xHH too.
std::u16string EscapeControls(const std::u16string& text);
std::string TerminalName(const std::u16string& name);
std::string TerminalName(const std::string& bytes);
// From here on, what reading a book reports (ReportError) goes to standard error with its
// control characters escaped.
void ReportErrorsOnTerminal();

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
