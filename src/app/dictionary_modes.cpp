/*
 * Two console modes: one compiles source files into a ".dic" dictionary, the other looks one word
 * up in a dictionary and prints its article. Both sort the arguments first and return 2 with a
 * usage line when these do not fit, 1 when a later step fails. Compiling settles the output name
 * and the sort locale before it opens a source, then passes the opened sources to the compiler
 * together. The look-up takes its dictionary from the arguments or else from the settings, and
 * keeps standard output for the article: headword, match kind and errors go to stderr.
 */
#include "app/dictionary_modes.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/absolute_path.h"
#include "app/reader_setup.h"
#include "dictionary/dictionary_compiler.h"
#include "dictionary/dictionary_file.h"
#include "dictionary/dictionary_list.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "text/text_collation.h"

namespace korvo {

namespace {

const char kMakeUsage[] = "usage: korvo-reader --make-dic OUT.dic [--locale NAME-or-LCID] SOURCE...\n";
const char kDefineUsage[] = "usage: korvo-reader --define WORD [--dictionary PATH]\n";

// Each step on one line of the terminal, rewritten as it goes; nothing when stderr is not one.
class ConsoleCompileProgress : public CompileProgress {
 public:
  // Destroying the object finishes the open line, so whoever prints a message next must reset the
  // progress first, or the text lands behind the percentage.
  ~ConsoleCompileProgress() override { EndLine(); }

  void Report(const std::string& stage, uint64_t done, uint64_t total) override {
    // A total of 0 counts as finished, which also avoids a division by zero; 1 of 3 shows as 33.
    const int percent = total ? static_cast<int>(done * 100 / total) : 100;
    // Sources and compiler may report far more often than the whole percentage changes; repeats
    // are not written.
    if (stage == stage_ && percent == percent_) return;
    // A new stage starts a new line, so the last state of the one before stays readable.
    if (stage != stage_) EndLine();
    stage_ = stage;
    percent_ = percent;
    std::fprintf(stderr, "\r%s... %d%%", stage.c_str(), percent);
    std::fflush(stderr);
  }

 private:
  // An empty stage_ means that no line is open, so a second call writes nothing.
  void EndLine() {
    if (!stage_.empty()) std::fputs("\n", stderr);
    stage_.clear();
  }
  std::string stage_;
  int percent_ = -1;
};

// The headword of an article: its first line up to two spaces in a row.
std::string HeadwordOf(const std::u16string& article) {
  // Without a line break find gives npos, and substr then takes the whole article.
  std::u16string line = article.substr(0, article.find(u'\n'));
  // A single space belongs to the headword: "ice cream  noun" gives "ice cream".
  const size_t gap = line.find(u"  ");
  return ToUtf8(gap == std::u16string::npos ? line : line.substr(0, gap));
}

// A file at `path` that does not begin as a ".dic" does: the compiler never replaces one.
bool ExistsAndIsNoDictionary(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char magic[4] = {};
  // A file shorter than four bytes, even an empty one, fails the read count and so is protected
  // from being replaced too.
  const bool dictionary = std::fread(magic, 1, sizeof magic, file) == sizeof magic && std::memcmp(magic, "DICq", 4) == 0;
  std::fclose(file);
  return !dictionary;
}

}  // namespace

int RunMakeDictionary(const ConsoleOptions& options) {
  std::string output;
  std::string localeName;
  std::vector<std::string> paths;
  for (size_t i = 0; i < options.arguments.size(); ++i) {
    const std::string& arg = options.arguments[i];
    // The option may stand anywhere, and the last one given wins. The first argument left over is
    // the output, the others are sources in their order.
    if (arg == "--locale" && i + 1 < options.arguments.size()) {
      localeName = options.arguments[++i];
    } else if (output.empty()) {
      output = arg;
    } else {
      paths.push_back(arg);
    }
  }
  if (output.empty() || paths.empty()) {
    std::fputs(kMakeUsage, stderr);
    return 2;
  }
  if (ExistsAndIsNoDictionary(output)) {
    // Most likely a source named first by mistake: replacing it would lose it.
    std::fprintf(stderr, "korvo-reader: '%s' exists and is not a dictionary; nothing written\n", TerminalName(output).c_str());
    return 1;
  }
  CompileOptions compile;
  compile.locale = localeName.empty() ? UserLocale() : ParseLocale(localeName);
  // Zero stands for no usable locale, whether it came from the environment or from the option; the
  // two cases differ only in the message.
  if (compile.locale == 0) {
    if (localeName.empty()) {
      std::fputs(
          "korvo-reader: the environment names no language to sort the headwords by; "
          "give it with --locale (en, de_DE, ru-RU, 0x0409 ...)\n",
          stderr);
    } else {
      std::fprintf(stderr, "korvo-reader: unknown locale '%s' (try en, de_DE, ru-RU or 0x0409)\n", TerminalName(localeName).c_str());
    }
    return 1;
  }
  std::unique_ptr<ConsoleCompileProgress> progress;
  // When stderr is redirected the pointer stays null, and null is what the sources and the
  // compiler get.
  if (isatty(STDERR_FILENO)) progress = std::make_unique<ConsoleCompileProgress>();
  std::vector<std::unique_ptr<DictionarySource>> sources;
  // Borrowed pointers in the order of the command line; sources owns the objects and must live
  // until the compiler returns.
  std::vector<DictionarySource*> reading;
  std::string error;
  for (const std::string& path : paths) {
    sources.push_back(OpenDictionarySource(path, progress.get(), &error));
    if (!sources.back()) {
      progress.reset();
      std::fprintf(stderr, "korvo-reader: %s\n", TerminalName(error).c_str());
      return 1;
    }
    reading.push_back(sources.back().get());
  }
  CompileSummary summary;
  const bool written = CompileDictionary(reading, output, compile, progress.get(), &summary, &error);
  progress.reset();
  if (!written) {
    std::fprintf(stderr, "korvo-reader: %s; nothing written\n", TerminalName(error).c_str());
    return 1;
  }
  auto count = [](uint32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string report = TerminalName(output) + ": " + count(summary.entries, "entry", "entries") + " in " +
                       count(summary.blocks, "block", "blocks") + ", " + std::to_string(summary.bytes) +
                       " bytes, headwords sorted for " + LocaleName(compile.locale);
  char id[16];
  // Sixteen bytes are enough even for eight hex digits: 13 characters and the terminator.
  std::snprintf(id, sizeof id, " (0x%04X)", compile.locale);
  report += id;
  if (summary.merged)
    report += "; " + count(summary.merged, "article", "articles") + " merged into an entry of the same headword";
  if (summary.skipped) report += "; " + count(summary.skipped, "empty headword", "empty headwords") + " left out";
  std::printf("%s\n", report.c_str());
  return 0;
}

int RunDefine(const ConsoleOptions& options) {
  std::string path;
  std::vector<std::string> words;
  for (size_t i = 0; i < options.arguments.size(); ++i) {
    if (options.arguments[i] == "--dictionary" && i + 1 < options.arguments.size()) {
      path = options.arguments[++i];
    } else {
      words.push_back(options.arguments[i]);
    }
  }
  // Trimmed as the headwords were, so that " word " finds "word".
  const std::string word = words.size() == 1 ? NormaliseHeadword(words.front()) : std::string();
  // Exactly one word is accepted, so a headword of several words needs quotes in the shell; one
  // that normalises to nothing also ends here.
  if (word.empty()) {
    std::fputs(kDefineUsage, stderr);
    return 2;
  }
  std::u16string dictionaryPath = path.empty() ? std::u16string() : AbsolutePath(path);
  if (dictionaryPath.empty()) {
    // The settings store is opened only when no path was given, and it must be open before the
    // dictionary list is read from it.
    if (!OpenSettingsStore(options.registryPath)) {
      std::fprintf(stderr, "%s\n", SettingsStoreError(options.registryPath).c_str());
      return 1;
    }
    const DictionaryList list = ParseDictionaryList(Settings::GetString(param::kSection, param::kDictionary));
    if (IsBuiltinDictionary(list.Current())) {
      std::fprintf(stderr,
                   "korvo-reader: the settings choose no dictionary file (the choice is '%s'); "
                   "name one with --dictionary PATH\n",
                   TerminalName(list.Current()).c_str());
      return 1;
    }
    dictionaryPath = list.Current();
  }
  std::u16string errorText;
  std::unique_ptr<DictionaryFile> dictionary = OpenDictionary(dictionaryPath, &errorText);
  if (!dictionary) {
    std::fprintf(stderr, "%s\n", TerminalName(errorText).c_str());
    return 1;
  }
  const std::u16string text = FromUtf8(word);
  int32_t index = 0;
  int32_t kind = 0;
  const bool exact = dictionary->Find(text, &index, &kind, false);
  // Lookup runs only after Find has failed, and overwrites index and kind with its own result.
  if (!exact && !dictionary->Lookup(text, &index, &kind)) {
    std::fprintf(stderr, "%s: the dictionary's block for it cannot be read\n", TerminalName(word).c_str());
    return 1;
  }
  const std::u16string article = dictionary->GetArticle(index);
  // An empty article is treated as a failed read, since there would be no headword to show.
  if (article.empty()) {
    std::fprintf(stderr, "%s: the dictionary's block for it cannot be read\n", TerminalName(word).c_str());
    return 1;
  }
  const std::string headword = TerminalName(HeadwordOf(article));
  if (exact) {
    std::fprintf(stderr, "exact: %s\n", headword.c_str());
  } else if (kind == DictionaryFile::kExact) {
    std::fprintf(stderr, "inflection: %s -> %s\n", TerminalName(word).c_str(), headword.c_str());
  } else if (kind == DictionaryFile::kNearest) {
    std::fprintf(stderr, "nearest entry: %s\n", headword.c_str());
  } else {
    std::fprintf(stderr, "nearest entry: %s (the word sorts before the first headword)\n", headword.c_str());
  }
  const std::string out = ToUtf8(article) + "\n";
  PrintOutput(out.data(), out.size());
  return OutputStatus();
}

}  // namespace korvo
