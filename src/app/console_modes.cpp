#include "app/console_modes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/absolute_path.h"
#include "app/reader_setup.h"
#include "document/book.h"
#include "document/file_report.h"
#include "document/opener.h"
#include "platform/parameters.h"
#include "platform/registry.h"
#include "platform/report_error.h"
#include "platform/settings.h"
#include "platform/path_bytes.h"
#include "platform/utf.h"
#include "sources/load_progress_meter.h"

namespace korvo {

namespace {

// Shows a long load on the terminal, on one line that is rewritten in place.
class ConsoleLoadProgress : public LoadProgressMeter {
 public:
  explicit ConsoleLoadProgress(std::u16string name) : LoadProgressMeter(std::move(name)) {}
  // Ends the rewritten line, so that the next message starts on a line of its own; nothing is
  // printed for a load too short to have been shown.
  ~ConsoleLoadProgress() override {
    if (Shown()) std::fputs("\n", stderr);
  }

 protected:
  void Show() override { std::fprintf(stderr, "Loading %s...", TerminalName(Name()).c_str()); }
  void ShowText(const std::u16string& text) override {
    std::fprintf(stderr, "\rLoading %s... %s", TerminalName(Name()).c_str(), ToUtf8(text).c_str());
    std::fflush(stderr);
  }
};

// Prints the reason itself, so callers only decide whether to go on: RunSet and RunGet stop,
// opening a book doesn't.
bool OpenSettings(const ConsoleOptions& options) {
  if (OpenSettingsStore(options.registryPath)) return true;
  std::fprintf(stderr, "%s\n", SettingsStoreError(options.registryPath).c_str());
  return false;
}

// What every mode that opens a book shares with the reader's own start-up.
std::unique_ptr<Book> OpenForConsole(const ConsoleOptions& options, std::u16string* path) {
  ReportErrorsOnTerminal();
  OpenSettings(options);  // without the store the book still opens, with default settings
  PrepareBooks(RecordAccess::ReadOnly);
  if (isatty(STDERR_FILENO)) {
    ReaderBookOptions().progress = [](const std::u16string& name) {
      return std::make_unique<ConsoleLoadProgress>(name);
    };
  }
  *path = AbsolutePath(options.arguments.empty() ? std::string() : options.arguments[0]);
  return OpenConsoleBook(path);
}

int outputError = 0;  // the reason the first write to stdout failed

// What the terminal would act on rather than show: C0 controls, DEL and C1 (U+009B alone is
// a CSI, the start of an escape sequence).
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The book's text as --dump prints it: without its control characters.
std::u16string WithoutControls(const std::u16string& text) {
  std::u16string kept;
  for (char16_t c : text) {
    if (!IsControl(c)) kept += c;
  }
  return kept;
}

// Modes whose arguments are all file names: after "--" a name such as "-d" is a file there.
bool ArgumentsAreFiles(const std::string& mode) { return mode != "--set" && mode != "--get" && mode != "--define"; }

// The options of a mode that take a value: the value is never an option itself.
bool TakesValue(const std::string& mode, const std::string& option) {
  return ((mode == "--render" || mode == "--page-text") && (option == "--size" || option == "--pages")) ||
         (mode == "--make-dic" && option == "--locale") || (mode == "--define" && option == "--dictionary");
}

bool IsMode(const std::string& word) {
  for (const char* mode : {"--dump", "--info", "--set", "--get", "--render", "--page-text", "--make-dic", "--define"}) {
    if (word == mode) return true;
  }
  return false;
}

void Write(const std::string& text) { PrintOutput(text.data(), text.size()); }

// The text of a whole book goes out through one buffer of about a megabyte, so that the
// conversion runs in long stretches and stdout sees few, large writes.
class DumpOutput {
 public:
  DumpOutput() : buffer_(kSize) {}

  void Append(const std::string& bytes) {
    Reserve(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += bytes.size();
  }
  // The text as UTF-8 and a line end.
  void AppendLine(const char16_t* text, size_t length) {
    // Claims the worst case for every UTF-16 unit, plus one byte for the line end, because
    // EncodeUtf8 gets a bare pointer and no size. Afterwards used_ grows only by the bytes really
    // written.
    Reserve(kUtf8PerUnit * length + 1);
    char* end = EncodeUtf8(text, length, buffer_.data() + used_);
    *end++ = '\n';
    used_ = static_cast<size_t>(end - buffer_.data());
  }
  // Has to be called after the last append: no destructor does it, and what is still in the buffer
  // would be lost.
  void Flush() {
    PrintOutput(buffer_.data(), used_);
    used_ = 0;
  }

 private:
  static constexpr size_t kSize = 1u << 20;

  // Makes room for that many bytes after used_. With 1,048,000 bytes used, a request for 1,000
  // would pass the 1,048,576 of the buffer, so the old text is written out and the new starts at
  // 0. Flushing comes before resizing, so a larger buffer is only needed when the request alone
  // exceeds it.
  void Reserve(size_t bytes) {
    if (used_ + bytes > buffer_.size()) Flush();
    if (bytes > buffer_.size()) buffer_.resize(bytes);  // a paragraph longer than the buffer
  }

  std::vector<char> buffer_;
  size_t used_ = 0;
};

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  // The mode first: the options a word may be depend on it, and they may come before it.
  for (int i = 1; i < argc && line.mode.empty(); ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--registry") {
      ++i;
    } else if (IsMode(arg)) {
      line.mode = arg;
    }
  }
  bool modeSeen = false;
  bool operands = false;
  auto fault = [&line](const std::string& why) {
    if (line.error.empty()) line.error = why;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (operands) {
      const bool optionLike = arg.size() > 1 && arg[0] == '-';
      line.options.arguments.push_back(optionLike && ArgumentsAreFiles(line.mode) ? "./" + arg : arg);
    } else if (arg == "--") {
      operands = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
      return line;
    } else if (arg == "--version") {
      line.version = true;
      return line;
    } else if (arg == "--registry" || TakesValue(line.mode, arg)) {
      if (i + 1 == argc) {
        fault("option '" + arg + "' needs a value");
      } else if (arg == "--registry") {
        line.options.registryPath = argv[++i];
      } else {
        line.options.arguments.push_back(arg);
        line.options.arguments.push_back(argv[++i]);
      }
    } else if (arg == line.mode && !modeSeen) {
      modeSeen = true;
    } else if (arg.compare(0, 2, "--") == 0 ||
               (arg.size() > 1 && arg[0] == '-' && ArgumentsAreFiles(line.mode) && !(line.mode.empty() && arg == "-d"))) {
      // Settings and words keep their own '-': a record begins "-1,-1,".
      fault("unknown option '" + arg + "'");
    } else {
      line.options.arguments.push_back(arg);
    }
  }
  return line;
}

std::u16string EscapeControls(const std::u16string& text) {
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string shown;
  shown.reserve(text.size());
  for (char16_t c : text) {
    // A byte of a file name that is not UTF-8 travels as U+F780 ... U+F7FF (path_bytes.h): shown
    // as the byte it is, like a control.
    const bool foreignByte = c >= 0xF780 && c <= 0xF7FF;
    if (foreignByte) c = static_cast<char16_t>(c - 0xF700);
    if (!IsControl(c) && !foreignByte) {
      shown += c;
    } else if (c == 0x1B) {
      shown += u"\\e";
    } else if (c == u'\n') {
      shown += u"\\n";
    } else if (c == u'\r') {
      shown += u"\\r";
    } else if (c == u'\t') {
      shown += u"\\t";
    } else {
      shown += u"\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

std::string TerminalName(const std::u16string& name) { return ToUtf8(EscapeControls(name)); }

std::string TerminalName(const std::string& bytes) { return TerminalName(PathFromBytes(bytes)); }

void ReportErrorsOnTerminal() {
  SetErrorSink([](const std::u16string& message) { std::fprintf(stderr, "%s\n", TerminalName(message).c_str()); });
}

std::unique_ptr<Book> OpenConsoleBook(std::u16string* path) {
  std::vector<std::u16string> members;
  std::u16string reason;
  if (ListArchiveMembers(*path, ReaderBookOptions(), &members, &reason)) {
    if (!reason.empty()) {
      // The archive could not be listed whole (memory ran out): say so rather than "no member".
      std::fprintf(stderr, "%s\n", TerminalName(CantOpenMessage(*path, reason)).c_str());
      return nullptr;
    }
    if (members.size() != 1) {
      const std::string archive = TerminalName(*path);
      if (members.empty()) {
        std::fprintf(stderr, "'%s' is a ZIP archive without a member to open\n", archive.c_str());
      } else {
        std::fprintf(stderr, "'%s' is a ZIP archive of %zu members; open one as '%s/MEMBER':\n", archive.c_str(),
                     members.size(), archive.c_str());
        for (const std::u16string& member : members) std::fprintf(stderr, "  %s\n", TerminalName(member).c_str());
      }
      return nullptr;
    }
    *path += u"/" + members.front();
  }
  std::unique_ptr<Book> book = OpenReaderBook(*path, &reason);
  if (!book) std::fprintf(stderr, "%s\n", TerminalName(CantOpenMessage(*path, reason)).c_str());
  return book;
}

// Keeps the first error only. EIO stands in when errno is 0, because 0 in outputError means that
// no write has failed.
void PrintOutput(const char* bytes, size_t count) {
  if (std::fwrite(bytes, 1, count, stdout) != count && !outputError) outputError = errno ? errno : EIO;
}

// Call it after the last PrintOutput: stdout is buffered, so a full disk may show only at this
// flush.
int OutputStatus() {
  if (std::fflush(stdout) != 0 && !outputError) outputError = errno ? errno : EIO;
  if (!outputError) return 0;
  std::fprintf(stderr, "korvo-reader: can't write the output: %s\n", std::strerror(outputError));
  return 1;
}

int RunDump(const ConsoleOptions& options) {
  std::u16string path;
  std::unique_ptr<Book> book = OpenForConsole(options, &path);
  if (!book) return 1;
  Document* document = book->MainDocument();
  const int32_t parts = document->PartCount();
  DumpOutput out;
  std::u16string shown;
  for (int32_t part = 0; part < parts; ++part) {
    if (parts > 1) out.Append("=== " + ToUtf8(WithoutControls(document->PartName(part))) + " ===\n");
    const int32_t count = document->ParagraphCount(part);
    for (int32_t i = 0; i < count; ++i) {
      // Straight from the document: the text is all the dump needs of what the book adds for
      // layout (the marks of phonetic letters, one space standing for an empty paragraph).
      Paragraph p = document->GetParagraph(part, i);
      if (p.flags & para::kPicture) continue;
      const char16_t* text = p.text.Data();
      size_t length = p.length;
      uint16_t marks = 0;
      unsigned controls = 0;  // IsControl without a branch, so that the loop runs wide
      for (size_t k = 0; k < length; ++k) {
        marks |= p.attrs[k];
        controls |= (text[k] < 0x20) | (static_cast<uint16_t>(text[k] - 0x7F) <= 0x9F - 0x7F);
      }
      if ((marks & attr::kPicture) || controls) {
        shown.clear();
        for (size_t k = 0; k < length; ++k) {
          if (!(p.attrs[k] & attr::kPicture) && !IsControl(text[k])) shown += text[k];
        }
        text = shown.data();
        length = shown.size();
      }
      if (length == 1 && text[0] == u' ') length = 0;  // as an empty paragraph reaches layout
      out.AppendLine(text, length);
    }
  }
  out.Flush();
  return OutputStatus();
}

int RunInfo(const ConsoleOptions& options) {
  std::u16string path;
  std::unique_ptr<Book> book = OpenForConsole(options, &path);
  if (!book) return 1;
  TextPosition position = book->Record() ? book->Record()->Position() : TextPosition();
  std::string report = ToUtf8(FileReport(*book, position, EscapeControls));
  for (size_t at; (at = report.find("\r\n")) != std::string::npos;) report.replace(at, 2, "\n");
  Write(report + "\n");
  return OutputStatus();
}

int RunSet(const ConsoleOptions& options) {
  if (options.arguments.size() != 3) {
    std::fputs("usage: korvo-reader --set SECTION NAME VALUE\n", stderr);
    return 2;
  }
  if (!OpenSettings(options)) return 1;
  const std::u16string section = FromUtf8(options.arguments[0]);
  const std::u16string name = FromUtf8(options.arguments[1]);
  const std::u16string value = FromUtf8(options.arguments[2]);
  // A decimal value is stored as a number, anything else as a string.
  uint32_t number = 0;
  const bool written = ParseDecimal(value, &number) ? Settings::SetInt(section, name, static_cast<int32_t>(number))
                                                    : Settings::SetString(section, name, value);
  if (!written) {
    std::fprintf(stderr, "Can't write setting %s %s: %s\n", TerminalName(options.arguments[0]).c_str(),
                 TerminalName(options.arguments[1]).c_str(), TheRegistry().LastError().c_str());
    return 1;
  }
  return 0;
}

int RunGet(const ConsoleOptions& options) {
  if (options.arguments.size() != 2) {
    std::fputs("usage: korvo-reader --get SECTION NAME\n", stderr);
    return 2;
  }
  if (!OpenSettings(options)) return 1;
  Registry::Value v;
  std::u16string key = Settings::RootKey() + u"\\" + FromUtf8(options.arguments[0]);
  if (!TheRegistry().GetValue(key, FromUtf8(options.arguments[1]), &v)) {
    std::fprintf(stderr, "No value '%s' in '%s'\n", TerminalName(options.arguments[1]).c_str(),
                 TerminalName(options.arguments[0]).c_str());
    return 1;
  }
  if (v.isNumber) {
    Write(std::to_string(static_cast<int32_t>(v.number)) + "\n");
  } else {
    Write(TerminalName(v.text) + "\n");
  }
  return OutputStatus();
}

}  // namespace korvo
