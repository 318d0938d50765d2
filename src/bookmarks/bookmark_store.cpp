/*
 * Keeps the reading position, format, encoding and bookmarks of one book in the settings store,
 * and merges the table of contents into the same list in memory. The section holds one value per
 * file, with its time and path, and a subkey of the same name with the position and the numbered
 * bookmarks. The list stays sorted by position because lookups are binary searches. Changes set
 * changed_; SavePosition writes both parts, while the destructor writes the file record alone.
 * User edits wait as flags on the entries until ApplyEdits or DiscardEdits.
 */
#include "bookmarks/bookmark_store.h"

#include <algorithm>

#include "document/book.h"
#include "platform/clock.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "platform/utf.h"
#include "sources/file_names.h"

namespace korvo {

namespace {

constexpr char16_t kSection[] = u"Bookmarks";

// Reads the fields of a stored record the way "%d,%d,%u,%u,%[^\x01]" reads them: numbers
// may be preceded by white space and carry a sign; the text runs to the end of the string
// (or a U+0001) and must not be empty. Count() is the number of fields read before the
// first mismatch.
class FieldScanner {
 public:
  explicit FieldScanner(const std::u16string& s) : s_(s) {}

  bool Number(int64_t* out) {
    // A failure is final: later reads fail too, so Count() stays at the fields before the
    // mismatch.
    if (failed_) return false;
    while (i_ < s_.size() && (s_[i_] == u' ' || (s_[i_] >= u'\t' && s_[i_] <= u'\r'))) ++i_;
    bool negative = false;
    if (i_ < s_.size() && (s_[i_] == u'-' || s_[i_] == u'+')) negative = s_[i_++] == u'-';
    size_t digits = i_;
    int64_t v = 0;
    while (i_ < s_.size() && s_[i_] >= u'0' && s_[i_] <= u'9') {
      // Once v reaches 2^40, further digits are consumed but not added. This keeps v below 2^44,
      // so a long number can't overflow, and the field still counts as read.
      if (v < (int64_t(1) << 40)) v = v * 10 + (s_[i_] - u'0');
      ++i_;
    }
    if (i_ == digits) return Fail();
    *out = negative ? -v : v;
    ++count_;
    return true;
  }
  bool Comma() {
    if (failed_ || i_ >= s_.size() || s_[i_] != u',') return Fail();
    ++i_;
    return true;
  }
  bool Rest(std::u16string* out) {
    if (failed_) return false;
    size_t end = s_.find(u'\x01', i_);
    if (end == std::u16string::npos) end = s_.size();
    if (end == i_) return Fail();
    *out = s_.substr(i_, end - i_);
    i_ = end;
    ++count_;
    return true;
  }
  int Count() const { return count_; }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  // Held by reference, so the scanned string must outlive the scanner.
  const std::u16string& s_;
  size_t i_ = 0;
  int count_ = 0;
  bool failed_ = false;
};

struct FileRecord {
  std::u16string name;
  int32_t format = -1;
  int32_t encoding = -1;
  uint64_t time = 0;
  std::u16string path;
};

// "%d,%d,%u,%u" and, when `withPath`, ",%[^\x01]": every field must be there.
bool ParseFileRecord(const std::u16string& text, bool withPath, FileRecord* out) {
  FieldScanner scan(text);
  int64_t format, encoding, low, high;
  // The chain stops at the first mismatch, or after the fourth number when no path is wanted. The
  // numbers have no initial value, so they may be used only after the count check below.
  scan.Number(&format) && scan.Comma() && scan.Number(&encoding) && scan.Comma() && scan.Number(&low) &&
      scan.Comma() && scan.Number(&high) && withPath && scan.Comma() && scan.Rest(&out->path);
  if (scan.Count() < (withPath ? 5 : 4)) return false;
  out->format = static_cast<int32_t>(format);
  out->encoding = static_cast<int32_t>(encoding);
  // The low half comes first in the text: low 5 and high 1 give 0x100000005. The casts to 32 bits
  // keep a signed or oversized number from spilling into the other half.
  out->time = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
  return true;
}

std::vector<FileRecord> GatherRecords(bool withPath) {
  std::vector<FileRecord> records;
  for (const Registry::Value& v : Settings::OpenSection(kSection).Values()) {
    FileRecord r;
    // Values that are numbers, have no name or don't parse are passed over without an error.
    if (!v.isNumber && !v.name.empty() && ParseFileRecord(v.text, withPath, &r)) {
      r.name = v.name;
      records.push_back(std::move(r));
    }
  }
  // Newest first; records of the same time keep the order they were enumerated in.
  std::stable_sort(records.begin(), records.end(),
                   [](const FileRecord& a, const FileRecord& b) { return a.time > b.time; });
  return records;
}

std::u16string PositionText(const TextPosition& p) {
  return FormatText("%d,%d,%d", static_cast<int>(p.paragraph), static_cast<int>(p.offset), static_cast<int>(p.part));
}

}  // namespace

// A readable record supplies both format and encoding. Otherwise the format is -1 and the encoding
// comes from the default in the settings, or -1 if there is none.
BookmarkStore::BookmarkStore(const std::u16string& path, RecordAccess access)
    : path_(path), fileName_(FileNameOfPath(path)), access_(access) {
  std::u16string stored;
  FileRecord r;
  if (Settings::OpenSection(kSection).GetString(RecordName(), &stored) && !stored.empty() &&
      ParseFileRecord(stored, false, &r)) {
    format_ = r.format;
    encoding_ = r.encoding;
  } else {
    format_ = -1;
    encoding_ = Settings::GetInt(param::kSection, param::kDefEncoding, -1);
  }
}

// Does nothing when no change is waiting or the store is read-only. Changed bookmarks need
// SavePosition before this point, since only the file record is written here.
BookmarkStore::~BookmarkStore() { WriteFileRecord(); }

std::unique_ptr<BookRecord> BookmarkStore::Load(const std::u16string& path) {
  return std::make_unique<BookmarkStore>(path);
}

std::unique_ptr<BookRecord> BookmarkStore::LoadReadOnly(const std::u16string& path) {
  return std::make_unique<BookmarkStore>(path, RecordAccess::ReadOnly);
}

// Built from the file name without its folder, so a book moved elsewhere keeps its record.
std::u16string BookmarkStore::RecordName() const { return EscapeRegistryName(fileName_); }

void BookmarkStore::SetFormatAndEncoding(int32_t format, int32_t encoding) {
  if (format != format_ || encoding != encoding_) changed_ = true;
  format_ = format;
  encoding_ = encoding;
}

// Entries are added through AddBookmark, so loading even one bookmark leaves changed_ set.
void BookmarkStore::LoadBookmarks() {
  SettingsKey key = Settings::OpenSection(kSection).Subkey(RecordName());
  if (!key.IsOpen()) return;
  std::u16string text;
  if (key.GetString(u"", &text)) {
    if (text.size() > 4096) text.resize(4096);  // 8192 bytes of UTF-16
    FieldScanner scan(text);
    int64_t paragraph = 0, offset = 0, part = 0;
    scan.Number(&paragraph) && scan.Comma() && scan.Number(&offset) && scan.Comma() && scan.Number(&part);
    // The part may be missing: "12,40" gives paragraph 12, offset 40, part 0. A lone "12" leaves
    // the position as it was.
    if (scan.Count() >= 2) {
      SetPosition(TextPosition(static_cast<int32_t>(paragraph), static_cast<int32_t>(offset),
                               scan.Count() >= 3 ? static_cast<int32_t>(part) : 0));
    }
  }
  // Bookmarks are numbered from 0, and the first missing number ends the loop, so nothing after a
  // gap is read. WriteBookmarks numbers them without gaps.
  for (int i = 0;; ++i) {
    Registry::Value v;
    if (!key.GetValue(FormatText("%d", i), &v) || v.isNumber) break;
    int64_t paragraph = 0, offset = 0, part = 0;
    std::u16string note;
    FieldScanner full(v.text);
    full.Number(&paragraph) && full.Comma() && full.Number(&offset) && full.Comma() && full.Number(&part) &&
        full.Comma() && full.Rest(&note);
    if (full.Count() == 4) {
      AddBookmark(note, TextPosition(static_cast<int32_t>(paragraph), static_cast<int32_t>(offset),
                                     static_cast<int32_t>(part)));
      continue;
    }
    FieldScanner old(v.text);  // the older form without a part
    // For "12,40,note" the first scan stops at "note" with two fields, and this one reads all
    // three. A value that fits neither form is skipped, and the loop goes on to the next number.
    old.Number(&paragraph) && old.Comma() && old.Number(&offset) && old.Comma() && old.Rest(&note);
    if (old.Count() == 3) {
      AddBookmark(note, TextPosition(static_cast<int32_t>(paragraph), static_cast<int32_t>(offset), 0));
    }
  }
}

// Among equal positions this may return any one of them, so a caller that needs the first or last
// must walk along the run. With entries at 10, 20 and 30, a search for 25 tries index 1, then 2,
// and ends with hi at 1, the entry at 20. An empty list gives -1.
int32_t BookmarkStore::Search(const TextPosition& position, bool* found) const {
  int32_t lo = 0;
  int32_t hi = EntryCount() - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    const TextPosition& p = entries_[mid].position;
    if (p == position) {
      *found = true;
      return mid;
    }
    if (p < position) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  *found = false;
  return hi;  // the last entry with a smaller position, -1 if none
}

int32_t BookmarkStore::Insert(BookmarkEntry entry) {
  changed_ = true;
  // Found before the entry is moved away. Both kinds of entry are added through here, which keeps
  // the list sorted; indexes at or after this one shift by one.
  int32_t at = FindEntry(entry.position, InsertionPoint);
  entries_.insert(entries_.begin() + at, std::move(entry));
  return at;
}

int32_t BookmarkStore::AddBookmark(const std::u16string& text, const TextPosition& position) {
  BookmarkEntry e;
  e.text = text;
  e.position = position;
  e.flags = BookmarkEntry::EntryBookmark;
  e.level = -1;
  ++bookmarkCount_;
  ++markCount_;
  return Insert(std::move(e));
}

// The text is left empty; EntryText gathers it from the book when it is asked for. Only entries of
// level 0 count as marks, together with the bookmarks.
void BookmarkStore::AddContentsEntry(int32_t paragraph, int32_t paragraphCount, int32_t part, int32_t level) {
  BookmarkEntry e;
  e.position = TextPosition(paragraph, 0, part);
  e.contentsParagraph = paragraph;
  e.contentsCount = paragraphCount;
  e.contentsPart = part;
  e.level = level;
  if (level == 0) ++markCount_;
  Insert(std::move(e));
}

// Shifts the contents levels so that the lowest becomes 0: levels 2, 3, 2 become 0, 1, 0. Both
// counts are rebuilt because the shift changes which entries have level 0. With no contents
// entries the lowest stays INT32_MAX, but then it is not subtracted from anything.
void BookmarkStore::NormaliseContentsLevels() {
  int32_t lowest = INT32_MAX;
  for (const BookmarkEntry& e : entries_) {
    if (!e.IsBookmark()) lowest = std::min(lowest, e.level);
  }
  bookmarkCount_ = markCount_ = 0;
  for (BookmarkEntry& e : entries_) {
    if (e.IsBookmark()) {
      ++bookmarkCount_;
      ++markCount_;
    } else {
      e.level -= lowest;
      if (e.level == 0) ++markCount_;
    }
  }
}

void BookmarkStore::SetPosition(const TextPosition& position) {
  if (position != position_) changed_ = true;
  position_ = position;
}

bool BookmarkStore::SavePosition(const TextPosition& position) {
  SetPosition(position);
  // True here means there was nothing to write, not that something was saved.
  if (!changed_ || !Writable()) return true;
  Registry::Batch batch(TheRegistry());
  // WriteFileRecord clears changed_, so its result, not the flag, must decide whether the
  // bookmarks are written as well.
  if (WriteFileRecord()) WriteBookmarks();
  if (batch.Commit()) return true;
  changed_ = true;  // written again at the next save
  return false;
}

bool BookmarkStore::WriteFileRecord() {
  if (!changed_ || !Writable()) return false;
  uint64_t now = LocalFileTime();
  // The path goes last because it may contain commas; the reader takes everything after the fourth
  // comma as the path.
  Settings::OpenSection(kSection).SetString(
      RecordName(), FormatText("%d,%d,%u,%u,", static_cast<int>(format_), static_cast<int>(encoding_),
                               static_cast<unsigned>(now & 0xFFFFFFFFu), static_cast<unsigned>(now >> 32)) +
                        path_);
  changed_ = false;
  return true;
}

void BookmarkStore::WriteBookmarks() {
  if (!Writable()) return;
  SettingsKey section = Settings::OpenSection(kSection);
  // Deleting and writing again happen in one transaction: a crash keeps the old bookmarks.
  Registry::Batch batch(TheRegistry());
  // Removes numbers left by a longer list. With three old bookmarks and two new ones, the old "2"
  // would otherwise be loaded again.
  section.DeleteSubkey(RecordName());
  SettingsKey key = section.CreateSubkey(RecordName());
  if (!key.IsOpen()) return;
  key.SetString(u"", PositionText(position_));
  int number = 0;
  for (const BookmarkEntry& e : entries_) {
    // Contents entries are not stored. The number advances only for bookmarks, so no gap arises to
    // stop LoadBookmarks early.
    if (!e.IsBookmark()) continue;
    key.SetString(FormatText("%d", number++), PositionText(e.position) + u"," + e.text);
  }
}

// The index is not checked, unlike in EntryText: it must be from 0 to EntryCount() - 1.
BookmarkList::Entry BookmarkStore::EntryAt(int32_t index) const {
  const BookmarkEntry& e = entries_[index];
  return Entry{e.position, e.level, e.IsBookmark()};
}

std::u16string BookmarkStore::EntryText(int32_t index, const Book* book) const {
  if (index < 0 || index >= EntryCount()) return std::u16string();
  const BookmarkEntry& e = entries_[index];
  // A pending edit is shown in place of the stored text before it is applied.
  if (e.IsBookmark()) return (e.flags & BookmarkEntry::EntryPending) && e.pendingText ? *e.pendingText : e.text;
  if (!e.text.empty()) return e.text;
  std::u16string text;
  if (!book) return text;
  // A heading may span several paragraphs, joined by spaces: start 7 and count 2 join paragraphs 7
  // and 8.
  for (int32_t i = 0; i < e.contentsCount; ++i) {
    Paragraph p = book->GetParagraph(e.contentsPart, e.contentsParagraph + i);
    if (i > 0) text += u' ';
    text.append(p.text.Data(), p.length);
  }
  return text;
}

// Only sets a flag, so indexes stay valid and DiscardEdits can undo it; ApplyEdits removes the
// entry.
void BookmarkStore::MarkDeleted(int32_t index) {
  if (index >= 0 && index < EntryCount() && entries_[index].IsBookmark()) {
    entries_[index].flags |= BookmarkEntry::EntryDeleted;
  }
}

void BookmarkStore::SetPendingText(int32_t index, const std::u16string& text) {
  if (index < 0 || index >= EntryCount() || !entries_[index].IsBookmark()) return;
  entries_[index].pendingText = std::make_unique<std::u16string>(text);
  entries_[index].flags |= BookmarkEntry::EntryPending;
}

// Returns `selected` adjusted for the entries removed before it. If 1 and 3 are deleted and 4 is
// selected, it falls to 3 and then to 2, where the same entry now stands. If the selected entry
// itself goes, the index stays and may equal the new count.
int32_t BookmarkStore::ApplyEdits(int32_t selected) {
  bool edited = false;
  for (int32_t i = 0; i < EntryCount();) {
    BookmarkEntry& e = entries_[i];
    if (e.flags & BookmarkEntry::EntryPending) {
      if (e.pendingText) e.text = *e.pendingText;
      e.pendingText.reset();
      e.flags &= ~BookmarkEntry::EntryPending;
      edited = true;
    }
    if (e.flags & BookmarkEntry::EntryDeleted) {
      entries_.erase(entries_.begin() + i);
      --bookmarkCount_;
      --markCount_;
      if (i < selected) --selected;
      edited = true;
      // The next entry has moved into slot i, so i must not advance.
      continue;
    }
    ++i;
  }
  if (edited) changed_ = true;
  return selected;
}

void BookmarkStore::DiscardEdits() {
  for (BookmarkEntry& e : entries_) {
    e.pendingText.reset();
    e.flags &= ~(BookmarkEntry::EntryPending | BookmarkEntry::EntryDeleted);
  }
}

int32_t BookmarkStore::FindEntry(const TextPosition& position, FindMode mode) const {
  bool found;
  int32_t k = Search(position, &found);
  const int32_t count = EntryCount();
  auto isBookmark = [this](int32_t i) { return entries_[i].IsBookmark(); };
  switch (mode) {
    // Falls back to 0 even when entry 0 is a bookmark or the list is empty, so the result need not
    // be a contents entry.
    case ContentsAtOrBefore: {
      int32_t i = k;
      if (i < 0) return 0;
      while (i > 0 && isBookmark(i)) --i;
      return i;
    }
    // Gives the entry count when no contents entry follows; check the result before using it as an
    // index.
    case ContentsAtOrAfter: {
      int32_t i = found ? k : k + 1;
      while (i < count && isBookmark(i)) ++i;
      return i;
    }
    case LastAtOrBefore:
      return found ? k : (k < 0 ? 0 : k);
    case FirstAtOrAfter:
      return found ? k : k + 1;
    case InsertionPoint: {
      if (!found) return k + 1;
      // Among equal positions: after the contents entries, before the bookmarks.
      int32_t i = k;
      while (i > 0 && entries_[i - 1].position == position) --i;
      while (i < count && entries_[i].position == position && !isBookmark(i)) ++i;
      return i;
    }
    case BookmarkAtOrBefore: {
      for (int32_t i = k; i >= 0; --i) {
        if (isBookmark(i)) return i;
      }
      return -1;
    }
  }
  return -1;
}

bool BookmarkStore::HasBookmarkBetween(const TextPosition& from, const TextPosition& to) const {
  // A copy, because FirstBookmarkBetween overwrites its starting position.
  TextPosition at = from;
  return FirstBookmarkBetween(&at, to);
}

// The range includes `from` and excludes `to`: with bookmarks at 10 and 20, searching from 10 to
// 20 finds only the one at 10. On success `from` moves to the bookmark found; otherwise it is
// unchanged.
bool BookmarkStore::FirstBookmarkBetween(TextPosition* from, const TextPosition& to) const {
  if (bookmarkCount_ == 0) return false;
  for (int32_t i = FindEntry(*from, FirstAtOrAfter); i < EntryCount() && entries_[i].position < to; ++i) {
    if (entries_[i].IsBookmark()) {
      *from = entries_[i].position;
      return true;
    }
  }
  return false;
}

std::u16string BookmarkStore::MostRecentFile() {
  std::vector<FileRecord> records = GatherRecords(true);
  return records.empty() ? std::u16string() : records.front().path;
}

// Appends to the list without clearing it. The result is the time of the newest record, or 0 when
// there is none, whatever `max` is.
uint64_t BookmarkStore::RecentFiles(std::vector<std::u16string>* list, int max) {
  std::vector<FileRecord> records = GatherRecords(true);
  for (int i = 0; i < max && i < static_cast<int>(records.size()); ++i) list->push_back(records[i].path);
  return records.empty() ? 0 : records.front().time;
}

// Keeps the newest records: with five records and keep 2, indexes 2 to 4 go. A negative keep
// removes nothing. Paths are not required here, so records without one are counted and removed
// too.
bool BookmarkStore::Prune(int keep) {
  std::vector<FileRecord> records = GatherRecords(false);
  if (keep < 0 || static_cast<int>(records.size()) <= keep) return true;
  SettingsKey section = Settings::OpenSection(kSection);
  Registry::Batch batch(TheRegistry());
  for (size_t i = static_cast<size_t>(keep); i < records.size(); ++i) {
    // The bookmarks and the file record share a name and go together in one batch.
    section.DeleteSubkey(records[i].name);
    section.DeleteValue(records[i].name);
  }
  return batch.Commit();
}

}  // namespace korvo
