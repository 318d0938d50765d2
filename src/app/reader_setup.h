#pragma once
// What every way of reading a book sets up first, the window and the command-line modes alike.
#include <memory>
#include <string>

#include "bookmarks/bookmark_store.h"
#include "document/book_options.h"

namespace korvo {

class Book;
class StyleTable;

// Opens the settings store named by --registry, $KORVO_REGISTRY or the default location (a store
// already open there is kept). False when it does not open: the defaults then serve.
bool OpenSettingsStore(const std::string& registryPath);
// "Can't open settings store 'PATH': REASON", after OpenSettingsStore failed.
std::string SettingsStoreError(const std::string& registryPath);

// Every format the reader opens, in the table of formats. PrepareBooks does it too.
void RegisterBookFormats();
// What the settings say books are read with: the stream block size from "FileBufSize", the
// ZIP name code page from "ZipEncoding", "Gamma", and book records from the "Bookmarks"
// section, written as the book is read or, for a look from the command line, only read.
// No progress is shown.
BookOptions ReadBookOptions(RecordAccess records);
// Builds the table of element styles (the program's: TheStyleTable) from the preset that
// "StylePreset" names ("Handheld" or "Desktop") with the user's overrides from "Styles" on top.
void LoadElementStyles(StyleTable& table);
// Keeps the table's preset in "StylePreset" and the styles the user changed in "Styles" (a
// style as its preset has it is removed there); false when a value could not be written.
bool SaveElementStyles(const StyleTable& table);
// Registers the formats, loads the element styles and makes ReaderBookOptions those the
// settings say.
void PrepareBooks(RecordAccess records);

// The options every book the program opens is read with.
BookOptions& ReaderBookOptions();
// Opens a book with ReaderBookOptions; what reading it raised is shown through ReportError,
// in order, whether it opened or not. `reason` as OpenBook's report gives it.
std::unique_ptr<Book> OpenReaderBook(const std::u16string& path, std::u16string* reason);

}  // namespace korvo
