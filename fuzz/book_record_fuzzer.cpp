// The stored record of a book and its bookmark strings, as another version of the program or a
// damaged store may have left them: loaded, searched, edited, saved and loaded again, and the
// records of other books pruned and listed.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bookmarks/bookmark_store.h"
#include "fuzz_target.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/utf.h"

namespace {

using namespace korvo;

constexpr char kTarget[] = "book_record";
constexpr char16_t kSection[] = u"Bookmarks";
constexpr char16_t kBook[] = u"/books/book.txt";

// A store of its own in a folder of its own, removed when the process ends.
void OpenStore() {
  static std::string folder;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvo-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data()) || !TheRegistry().Open(pattern + "/registry.sqlite3")) std::abort();
  folder = pattern;
  std::atexit([] {
    TheRegistry().Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

std::vector<std::u16string> Lines(const uint8_t* data, size_t size) {
  std::vector<std::u16string> lines;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(FromUtf8(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The input, line by line: the book's file record, its position, then its bookmarks; a line
// "@NAME=TEXT" is instead the file record of another book.
void Store(const std::vector<std::u16string>& lines) {
  SettingsKey section = Settings::OpenSection(kSection);
  Registry::Batch batch(TheRegistry());
  section.SetString(u"book.txt", lines[0]);
  SettingsKey record = section.CreateSubkey(u"book.txt");
  int bookmark = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    const size_t equals = line.find(u'=');
    if (line.size() > 1 && line[0] == u'@' && equals != std::u16string::npos) {
      section.SetString(line.substr(1, equals - 1), line.substr(equals + 1));
    } else if (i == 1) {
      record.SetString(u"", line);
    } else {
      record.SetString(FormatText("%d", bookmark++), line);
    }
  }
}

struct Mark {
  TextPosition position;
  std::u16string text;
};

// The bookmarks in order of position and text: each load puts a bookmark before those already
// at its position, so bookmarks of one position change their order from save to save.
std::vector<Mark> Marks(const BookmarkStore& store) {
  std::vector<Mark> marks;
  for (const BookmarkEntry& e : store.Entries()) {
    if (e.IsBookmark()) marks.push_back({e.position, e.text});
  }
  std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
    return a.position < b.position || (a.position == b.position && a.text < b.text);
  });
  return marks;
}

void CheckOrder(const BookmarkStore& store) {
  const std::vector<BookmarkEntry>& entries = store.Entries();
  int32_t bookmarks = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) KORVO_CHECK(kTarget, !(entries[i].position < entries[i - 1].position));
    bookmarks += entries[i].IsBookmark();
  }
  KORVO_CHECK(kTarget, bookmarks == store.BookmarkCount());
}

void Search(const BookmarkStore& store) {
  const int32_t count = store.EntryCount();
  std::vector<TextPosition> probes = {TextPosition(), TextPosition(INT32_MAX, INT32_MAX, INT32_MAX),
                                      TextPosition(INT32_MIN, INT32_MIN, INT32_MIN)};
  for (const BookmarkEntry& e : store.Entries()) {
    probes.push_back(e.position);
    if (e.position.offset < INT32_MAX) probes.push_back(e.position.Advanced(1));
  }
  for (const TextPosition& at : probes) {
    for (int mode = BookmarkList::ContentsAtOrBefore; mode <= BookmarkList::BookmarkAtOrBefore; ++mode) {
      const int32_t i = store.FindEntry(at, static_cast<BookmarkList::FindMode>(mode));
      KORVO_CHECK(kTarget, i >= -1 && i <= count);
      if (i >= 0 && i < count) {
        store.EntryAt(i);
        store.EntryText(i, nullptr);
      }
    }
    TextPosition from = at;
    if (store.FirstBookmarkBetween(&from, TextPosition(INT32_MAX, INT32_MAX, INT32_MAX))) {
      KORVO_CHECK(kTarget, !(from < at));
    }
    store.HasBookmarkBetween(TextPosition(), at);
  }
}

}  // namespace

KORVO_FUZZ_TARGET(book_record) {
  static const bool opened = (OpenStore(), true);
  (void)opened;
  TheRegistry().DeleteKey(Settings::RootKey() + u"\\" + kSection);
  const std::vector<std::u16string> lines = Lines(data, size);
  Store(lines);

  std::vector<Mark> saved;
  {
    BookmarkStore store(kBook);
    store.LoadBookmarks();
    CheckOrder(store);
    // The contents a document would add, at the bookmarks' paragraphs.
    for (size_t i = 0; i < store.Entries().size() && i < 64; i += 2) {
      const TextPosition at = store.Entries()[i].position;
      store.AddContentsEntry(at.paragraph, 1, at.part, static_cast<int32_t>(i % 3));
    }
    store.NormaliseContentsLevels();
    CheckOrder(store);
    Search(store);

    // The contents and bookmarks dialog: some deleted, some renamed, then kept.
    auto edit = [&store] {
      for (int32_t i = 0; i < store.EntryCount(); ++i) {
        if (i % 3 == 0) store.MarkDeleted(i);
        if (i % 2 == 1) store.SetPendingText(i, store.Entries()[i].text + u" (renamed)");
      }
    };
    edit();
    store.DiscardEdits();
    edit();
    const int32_t selected = store.ApplyEdits(store.EntryCount() / 2);
    KORVO_CHECK(kTarget, selected >= 0 && selected <= store.EntryCount());
    store.AddBookmark(u"Mark", store.Position());
    CheckOrder(store);
    Search(store);
    KORVO_CHECK(kTarget, store.SavePosition(TextPosition(store.Position().paragraph, 0, store.Position().part)));
    saved = Marks(store);
  }

  // What was saved loads as it was kept.
  BookmarkStore again(kBook);
  again.LoadBookmarks();
  const std::vector<Mark> loaded = Marks(again);
  KORVO_CHECK(kTarget, loaded.size() == saved.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    KORVO_CHECK(kTarget, loaded[i].position == saved[i].position && loaded[i].text == saved[i].text);
  }

  std::vector<std::u16string> recent;
  BookmarkStore::RecentFiles(&recent, 64);
  BookmarkStore::MostRecentFile();
  KORVO_CHECK(kTarget, BookmarkStore::Prune(static_cast<int>(lines.size() % 4)));
  recent.clear();
  BookmarkStore::RecentFiles(&recent, 64);
  KORVO_CHECK(kTarget, recent.size() <= lines.size() % 4);
}
