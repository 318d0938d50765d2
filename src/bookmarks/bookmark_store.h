#pragma once
// The record of one book: its format and encoding, the reading position, the user's
// bookmarks and, while the book is open, the contents entries its document found, merged
// into one list sorted by position. Stored in the "Bookmarks" section, keyed by file name,
// which also serves as the list of recently read files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/book_record.h"
#include "document/bookmark_list.h"
#include "document/text_position.h"

namespace korvo {

class Book;

// The window records what is read; a look at a book from the command line reads its record
// for the format, encoding and place it reports and leaves every record as it was.
enum class RecordAccess { ReadWrite, ReadOnly };

struct BookmarkEntry {
  enum Flags : uint32_t { EntryBookmark = 0x1, EntryDeleted = 0x4, EntryPending = 0x8 };

  std::u16string text;
  TextPosition position;
  int32_t contentsParagraph = 0;
  int32_t contentsCount = 0;
  int32_t contentsPart = 0;
  uint32_t flags = 0;
  int32_t level = -1;
  std::unique_ptr<std::u16string> pendingText;

  bool IsBookmark() const { return flags & EntryBookmark; }
};

class BookmarkStore final : public BookRecord, public BookmarkList {
 public:
  explicit BookmarkStore(const std::u16string& path, RecordAccess access = RecordAccess::ReadWrite);
  ~BookmarkStore() override;

  // The factory a Book uses to load its record.
  static std::unique_ptr<BookRecord> Load(const std::u16string& path);
  static std::unique_ptr<BookRecord> LoadReadOnly(const std::u16string& path);

  int32_t Format() const override { return format_; }
  int32_t Encoding() const override { return encoding_; }
  void SetFormatAndEncoding(int32_t format, int32_t encoding) override;
  void LoadBookmarks() override;
  void AddContentsEntry(int32_t paragraph, int32_t paragraphCount, int32_t part, int32_t level) override;
  void NormaliseContentsLevels() override;
  TextPosition Position() const override { return position_; }
  bool SavePosition(const TextPosition& position) override;
  const BookmarkList* Bookmarks() const override { return this; }
  BookmarkList* BookmarksToEdit() override { return this; }
  bool ReadOnly() const override { return access_ == RecordAccess::ReadOnly; }

  int32_t AddBookmark(const std::u16string& text, const TextPosition& position) override;
  void SetPosition(const TextPosition& position);
  bool WriteFileRecord();
  void WriteBookmarks();

  int32_t EntryCount() const override { return static_cast<int32_t>(entries_.size()); }
  Entry EntryAt(int32_t index) const override;
  std::u16string EntryText(int32_t index, const Book* book) const override;
  int32_t FindEntry(const TextPosition& position, FindMode mode) const override;
  int32_t BookmarkCount() const override { return bookmarkCount_; }
  int32_t MarkCount() const override { return markCount_; }
  bool HasBookmarkBetween(const TextPosition& from, const TextPosition& to) const override;
  bool FirstBookmarkBetween(TextPosition* from, const TextPosition& to) const override;

  void MarkDeleted(int32_t index) override;
  void SetPendingText(int32_t index, const std::u16string& text) override;
  int32_t ApplyEdits(int32_t selected) override;
  void DiscardEdits() override;

  const std::vector<BookmarkEntry>& Entries() const { return entries_; }
  bool Changed() const { return changed_; }
  const std::u16string& Path() const { return path_; }
  const std::u16string& FileName() const { return fileName_; }

  // Registry-wide: the path read most recently (empty when none), the newest paths first
  // (returns the newest record's time), and the records beyond the `keep` newest removed
  // (false when the store refused that).
  static std::u16string MostRecentFile();
  static uint64_t RecentFiles(std::vector<std::u16string>* list, int max);
  static bool Prune(int keep);

 private:
  int32_t Insert(BookmarkEntry entry);
  // Index of an entry with an equal position (found) or of the last smaller one.
  int32_t Search(const TextPosition& position, bool* found) const;
  // "NUL", the empty book, is never remembered.
  bool Writable() const { return !ReadOnly() && fileName_ != u"NUL"; }
  std::u16string RecordName() const;

  std::vector<BookmarkEntry> entries_;
  int32_t format_ = -1;
  int32_t encoding_ = -1;
  TextPosition position_;
  std::u16string path_;
  std::u16string fileName_;
  RecordAccess access_;
  bool changed_ = true;
  int32_t bookmarkCount_ = 0;
  int32_t markCount_ = 0;
};

}  // namespace korvo
