// The dialogs built on the program's list, from nothing to their first painted page: the
// open-file dialog on a folder of 10,000 files and on a ZIP archive of 10,000 members, and the
// contents dialog of a book with 20,000 contents entries and 2,000 bookmarks.
#include <benchmark/benchmark.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "generated_books.h"
#include "bookmarks/bookmark_store.h"
#include "controls/x_list_box.h"
#include "dialogs/contents_dialog.h"
#include "dialogs/open_file_dialog.h"
#include "document/book.h"
#include "document/book_options.h"
#include "document/opener.h"
#include "platform/utf.h"
#include "sources/zip_archive.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace korvo::bench {
namespace {

// Times how long a dialog takes to be built, filled and drawn into an off-screen image. The
// inputs, a folder, an archive and a book with its entries, are made before the timed loops, so an
// iteration covers just the dialog's construction, painting and destruction. The two open-file
// benchmarks share one routine and differ in the path they pass. Each benchmark checks its row or
// entry count, so that a short list can't pass for a fast one.
constexpr int kFiles = 10000;

// Multiplying by 7919, which shares no factor with 10000, gives each i below kFiles its own number
// but out of order: 1 gives 7919, 2 gives 5838. The names thus stay distinct and reach the dialog
// unsorted.
std::string Name(int i) { return "Book number " + std::to_string(i * 7919 % kFiles) + ".txt"; }

// Built on the first call and kept in a static, since the library may call a benchmark function
// several times while it settles the iteration count.
const std::string& FolderOfFiles() {
  static const std::string folder = [] {
    const std::string path = ScratchDir() + "/folder-of-files";
    std::filesystem::create_directories(path);
    for (int i = 0; i < kFiles; ++i) std::ofstream(path + "/" + Name(i)) << i;
    return path;
  }();
  return folder;
}

const std::string& ZipOfMembers() {
  static const std::string path = [] {
    testing::ZipWriter zip;
    for (int i = 0; i < kFiles; ++i) zip.AddStored(Name(i), std::to_string(i));
    const std::string file = ScratchDir() + "/members.zip";
    std::ofstream(file, std::ios::binary) << zip.Finish();
    return file;
  }();
  return path;
}

void PaintedOpenFileDialog(const std::string& start, benchmark::State& state) {
  testing::EnsureWidgetApplication();
  QImage image(480, 600, QImage::Format_RGB32);
  const std::u16string folder = FromUtf8(start);
  for (auto _ : state) {
    OpenFileDialog dialog(nullptr, folder, kZipNamesByHost);
    dialog.resize(480, 640);
    dialog.List()->resize(480, 600);
    dialog.List()->viewport()->render(&image);
    // A whole listing has one row more than there are files.
    if (dialog.List()->GetCount() != kFiles + 1) state.SkipWithError("the listing is not whole");
  }
}

void BM_OpenFileDialogOnAFolderOf10000FilesToFirstPaint(benchmark::State& state) {
  PaintedOpenFileDialog(FolderOfFiles(), state);
}
BENCHMARK(BM_OpenFileDialogOnAFolderOf10000FilesToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFileDialogOnAZipOf10000MembersToFirstPaint(benchmark::State& state) {
  PaintedOpenFileDialog(ZipOfMembers(), state);
}
BENCHMARK(BM_OpenFileDialogOnAZipOf10000MembersToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContentsDialogOf20000EntriesAndBookmarksToFirstPaint(benchmark::State& state) {
  testing::EnsureWidgetApplication();
  testing::TempRegistry registry;
  std::string text;
  constexpr int kParagraphs = 60000;
  for (int p = 0; p < kParagraphs; ++p) text += "Paragraph " + std::to_string(p) + " of a long book.\n";
  const std::string path = ScratchDir() + "/contents.txt";
  std::ofstream(path, std::ios::binary) << text;
  BookOptions options;
  // The cast of book->Record() below relies on this loader supplying the record.
  options.records = &BookmarkStore::Load;
  std::unique_ptr<Book> book = OpenBook(FromUtf8(path), options);
  auto* store = book ? dynamic_cast<BookmarkStore*>(book->Record()) : nullptr;
  if (!store) {
    state.SkipWithError("the book did not open");
    return;
  }
  // Entries fall on paragraphs 0, 3, up to 59997, all below kParagraphs, with the last argument
  // cycling through 0, 1 and 2. Bookmarks fall on 1, 31, up to 59971, so none shares a paragraph
  // with an entry.
  for (int k = 0; k < 20000; ++k) store->AddContentsEntry(k * 3, 1, 0, k % 3);
  for (int k = 0; k < 2000; ++k) store->AddBookmark(u"A bookmark of mine", TextPosition(k * 30 + 1, 0));
  if (store->EntryCount() != 22000) state.SkipWithError("the entries are not all there");
  QImage image(480, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    ContentsDialog dialog(nullptr, *store, *book, TextPosition(kParagraphs / 2, 0));
    dialog.resize(480, 640);
    dialog.List()->resize(480, 600);
    // Scrolls to the selected row first, so the painted page is the one around the selection.
    dialog.List()->EnsureVisible(dialog.List()->GetSelection(), true);
    dialog.List()->viewport()->render(&image);
  }
}
BENCHMARK(BM_ContentsDialogOf20000EntriesAndBookmarksToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvo::bench
