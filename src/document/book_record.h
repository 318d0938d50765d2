#pragma once
// What a book keeps about its file between runs: the chosen format and encoding, the
// reading position and the bookmarks, plus the contents entries its document finds.
// The store behind it lives in a higher layer and is plugged in through BookOptions::records.
#include <cstdint>

#include "document/text_position.h"

namespace korvo {

class BookmarkList;

class BookRecord {
 public:
  virtual ~BookRecord() = default;
  virtual int32_t Format() const = 0;
  virtual int32_t Encoding() const = 0;
  // Copies the book's choice in; the record is marked changed when either differs.
  virtual void SetFormatAndEncoding(int32_t format, int32_t encoding) = 0;
  virtual void LoadBookmarks() = 0;
  virtual void AddContentsEntry(int32_t paragraph, int32_t paragraphCount, int32_t part, int32_t level) = 0;
  virtual void NormaliseContentsLevels() = 0;
  virtual TextPosition Position() const = 0;
  // Writes the position (and whatever else changed); false when that did not reach the store.
  virtual bool SavePosition(const TextPosition& position) = 0;
  // The contents entries and bookmarks, for the reader to step through and mark; null for a
  // record that keeps none.
  virtual const BookmarkList* Bookmarks() const { return nullptr; }
  // The same list for the user to add to and edit; null for a record that keeps none.
  virtual BookmarkList* BookmarksToEdit() { return nullptr; }
  // A record that is only looked at: neither it nor the other records are written.
  virtual bool ReadOnly() const { return false; }
};

}  // namespace korvo
