#pragma once
// The list a book's record keeps of the contents entries its document found and the user's
// bookmarks, in one order by position (part, paragraph, offset), as the reader reads it: the
// section and bookmark steps walk it, the page and the status bar mark it, the status bar
// names the chapter from it. The record behind it lives in a higher layer.
#include <cstdint>
#include <string>

#include "document/text_position.h"

namespace korvo {

class Book;

class BookmarkList {
 public:
  // Where a search for a position P lands.
  enum FindMode {
    ContentsAtOrBefore = 0,  // the last contents entry at or before P; the first entry when none is
    ContentsAtOrAfter = 1,   // the first contents entry at or after P
    LastAtOrBefore = 2,      // the last entry of either kind at or before P; the first entry when none is
    FirstAtOrAfter = 3,      // the first entry of either kind at or after P
    InsertionPoint = 4,      // where a new entry at P goes: after the contents entries there
    BookmarkAtOrBefore = 5,  // the last bookmark at or before P; -1 when none is
  };

  struct Entry {
    TextPosition position;
    int32_t level = -1;     // depth of a contents entry, 0 at the top
    bool bookmark = false;  // the user's bookmark rather than a contents entry
  };

  virtual ~BookmarkList() = default;

  virtual int32_t EntryCount() const = 0;
  virtual Entry EntryAt(int32_t index) const = 0;
  // A bookmark's text, or a contents entry's title read from the book's paragraphs.
  virtual std::u16string EntryText(int32_t index, const Book* book) const = 0;
  // The index of the entry; for a search after P, EntryCount() when nothing lies there.
  virtual int32_t FindEntry(const TextPosition& position, FindMode mode) const = 0;
  virtual int32_t BookmarkCount() const = 0;
  // Bookmarks and top-level contents entries together.
  virtual int32_t MarkCount() const = 0;
  virtual bool HasBookmarkBetween(const TextPosition& from, const TextPosition& to) const = 0;
  // Moves `from` to the first bookmark in [from, to); false when there is none.
  virtual bool FirstBookmarkBetween(TextPosition* from, const TextPosition& to) const = 0;

  // The user's bookmarks changed: a new one at once (its index comes back); a new text or a
  // deletion waits, shown as it will be, until ApplyEdits keeps the waiting edits (and returns
  // where the entry `selected` moved to) or DiscardEdits forgets them. Contents entries are
  // never edited.
  virtual int32_t AddBookmark(const std::u16string& text, const TextPosition& position) = 0;
  virtual void SetPendingText(int32_t index, const std::u16string& text) = 0;
  virtual void MarkDeleted(int32_t index) = 0;
  virtual int32_t ApplyEdits(int32_t selected) = 0;
  virtual void DiscardEdits() = 0;
};

}  // namespace korvo
