/*
 * Ties the settings store to the opening of books: it opens the store, registers the formats, and
 * turns stored parameters into the style table and one shared BookOptions. The store is opened
 * first, because PrepareBooks fills both from Settings. PrepareBooks comes before OpenReaderBook,
 * which otherwise works with default-constructed options. Later changes in the store reach those
 * options only when something assigns them again.
 */
#include "app/reader_setup.h"

#include "document/book.h"
#include "document/opener.h"
#include "epub/epub_format.h"
#include "fiction_book/element_style.h"
#include "fiction_book/fiction_book_format.h"
#include "pictures/picture_formats.h"
#include "plain_text/plain_text_format.h"
#include "platform/parameters.h"
#include "platform/registry.h"
#include "platform/report_error.h"
#include "platform/settings.h"
#include "text/code_page.h"
#include "view/color_themes.h"

namespace korvo {

namespace {
constexpr char16_t kStylesSection[] = u"Styles";
}  // namespace

bool OpenSettingsStore(const std::string& registryPath) {
  const std::string location = Registry::Location(registryPath);
  Registry& registry = TheRegistry();
  // Asking again for the store already open succeeds without reopening it; another location goes
  // to Open.
  if (registry.IsOpen() && registry.Path() == location) return true;
  return registry.Open(location);
}

// Reads the registry's last error when called, so call it straight after the failed open.
std::string SettingsStoreError(const std::string& registryPath) {
  return "Can't open settings store '" + Registry::Location(registryPath) + "': " + TheRegistry().LastError();
}

void RegisterBookFormats() {
  RegisterFictionBookFormat();
  RegisterPictureFormats();
  RegisterEpubFormat();
  RegisterPlainTextFormats();  // takes any bytes, so it is asked last
}

BookOptions ReadBookOptions(RecordAccess records) {
  BookOptions options;
  options.records = records == RecordAccess::ReadOnly ? &BookmarkStore::LoadReadOnly : &BookmarkStore::Load;
  // The cast comes before the normalising, so a stored -1 arrives there as 4294967295.
  options.blockSize = NormaliseFileBufSize(
      static_cast<uint32_t>(Settings::GetInt(param::kSection, param::kFileBufSize, kDefaultBlockSize)));
  // A name that names no code page leaves the choice to the archive, as an empty one does.
  const std::u16string zipEncoding = Settings::GetString(param::kSection, param::kZipEncoding);
  options.zipNameCodePage = zipEncoding.empty() ? kZipNamesByHost : FindCodePageByName(zipEncoding);
  if (options.zipNameCodePage < 0) options.zipNameCodePage = kZipNamesByHost;
  options.pictures.gamma = Settings::GetInt(param::kSection, param::kGamma, 2200000);
  options.pictures.dimmed = ColorThemes::DimPictures();
  return options;
}

void LoadElementStyles(StyleTable& table) {
  const StylePreset preset = StylePresetNamed(Settings::GetString(param::kSection, param::kStylePreset));
  table.LoadPreset(preset, [](const std::u16string& name) { return Settings::GetString(kStylesSection, name); });
}

bool SaveElementStyles(const StyleTable& table) {
  bool written = Settings::SetString(param::kSection, param::kStylePreset, StylePresetName(table.Preset()));
  const SettingsKey styles = Settings::OpenSection(kStylesSection);
  for (const auto& [name, value] : table.Overrides()) {
    // A style as its preset has it keeps no value, so it follows whichever preset is chosen.
    if (value.empty()) {
      // A failed delete counts only if a value still reads back; a style that never had one is no
      // failure.
      if (!styles.DeleteValue(name) && !Settings::GetString(kStylesSection, name).empty()) written = false;
    } else {
      // The write stands left of && so that an earlier failure does not skip the remaining styles.
      written = Settings::SetString(kStylesSection, name, value) && written;
    }
  }
  return written;
}

void PrepareBooks(RecordAccess records) {
  RegisterBookFormats();
  LoadElementStyles(TheStyleTable());
  // Replaces the options whole, so `progress` has to be set after this call, as ReaderApp::Start
  // does.
  ReaderBookOptions() = ReadBookOptions(records);
}

BookOptions& ReaderBookOptions() {
  static BookOptions options;
  return options;
}

std::unique_ptr<Book> OpenReaderBook(const std::u16string& path, std::u16string* reason) {
  OpenReport report;
  std::unique_ptr<Book> book = OpenBook(path, ReaderBookOptions(), &report);
  // Messages are reported even when a book was opened; `reason` may be null.
  for (const std::u16string& message : report.messages) ReportError(message);
  if (reason) *reason = report.reason;
  return book;
}

}  // namespace korvo
