#pragma once
// What every way of reading a book sets up first, the window and the command-line modes alike.
#include <string>

#include "bookmarks/bookmark_store.h"

namespace korvo {

class StyleTable;
// Opens the settings store named by --registry, $KORVO_REGISTRY or the default location (a store
// already open there is kept). False when it does not open: the defaults then serve.
bool OpenSettingsStore(const std::string& registryPath);
// "Can't open settings store 'PATH': REASON", after OpenSettingsStore failed.
std::string SettingsStoreError(const std::string& registryPath);
// The stream block size from "FileBufSize", and book records from the "Bookmarks" section,
// written as the book is read or, for a look from the command line, only read.
// Every format the reader opens, in the table of formats. PrepareBooks does it too.
void RegisterBookFormats();
// Builds the table of element styles (the program's: TheStyleTable) with the user's overrides
// from "Styles".
void LoadElementStyles(StyleTable& table);
// Keeps the table's styles in "Styles"; false when a value could not be written.
bool SaveElementStyles(const StyleTable& table);
// Registers the formats and loads the element styles, then sets up the streams and records.
void PrepareBooks(RecordAccess records);

}  // namespace korvo
