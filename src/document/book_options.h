#pragma once
// What the program tells the opener and the book, so that nothing below it reads settings or
// process-wide state: the services it plugs in and the values it took from the settings.
// app/reader_setup fills them; a default set opens books that remember nothing and show no
// progress, with every setting at its default.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/book_record.h"
#include "document/document.h"
#include "sources/byte_stream.h"
#include "sources/load_progress.h"
#include "sources/zip_archive.h"

namespace korvo {

// Where a book's record comes from (the store lives in a higher layer), and what shows the
// progress of a long load; either may give null.
using RecordFactory = std::function<std::unique_ptr<BookRecord>(const std::u16string& path)>;
using ProgressFactory = std::function<std::unique_ptr<LoadProgress>(const std::u16string& path)>;

struct BookOptions {
  RecordFactory records;      // none: a book remembers nothing
  ProgressFactory progress;   // none: nothing is shown
  uint32_t blockSize = kDefaultBlockSize;    // "FileBufSize", as the streams read it
  int32_t zipNameCodePage = kZipNamesByHost;  // "ZipEncoding"
  PictureOptions pictures;                   // "Gamma" and the screen's pixel format
};

}  // namespace korvo
