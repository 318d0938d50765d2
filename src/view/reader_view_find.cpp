// Find text: forward through the current part, paragraph by paragraph, with or without regard
// to letter case. A hit becomes the selection and the page moves to it unless it is already
// on screen; a miss beeps. Matches never span paragraphs.
#include "document/book.h"
#include "document/document.h"
#include "text/letter_case.h"
#include "view/command_ids.h"
#include "view/reader_view.h"
#include "view/text_search.h"

namespace korvo {

namespace {

// The hourglass for as long as the search runs, whichever way it ends.
class WaitCursor {
 public:
  explicit WaitCursor(WindowHost* host) : host_(host) { host_->SetWaitCursor(true); }
  ~WaitCursor() { host_->SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  WindowHost* host_;
};

// Finds the pattern from paragraph `from` (at `offset` in it) to the end of the part; the hit's
// position, or false.
bool Search(Document& document, int32_t part, int32_t from, int32_t offset, const TextSearch& search,
            TextPosition* hit) {
  static const char16_t kBlank = u' ';  // an empty paragraph reads as one space
  const int32_t n = document.ParagraphCount(part);
  for (int32_t i = from; i < n; ++i) {
    const Paragraph p = document.GetParagraph(part, i);
    const char16_t* text = &kBlank;
    int32_t size = 1;
    if (p.length > 0 && p.text.Data()) {
      text = p.text.Data();
      size = static_cast<int32_t>(std::min<size_t>(p.length, p.text.Count()));
    }
    const int32_t at = search.Find(text, size, i == from ? offset : 0);
    if (at >= 0) {
      *hit = TextPosition(i, at, part);
      return true;
    }
  }
  return false;
}

}  // namespace

std::u16string ReaderView::ParagraphText(int32_t part, int32_t index) const {
  const Paragraph p = book_->DocumentFor(part)->GetParagraph(part, index);
  if (p.length == 0 || !p.text.Data()) return u" ";  // an empty paragraph reads as one space
  return std::u16string(p.text.Data(), std::min<size_t>(p.length, p.text.Count()));
}

void ReaderView::FindText() {
  if (!formatter_) return;
  std::u16string text;
  if (!SelectedText(&text)) text = pattern_;
  bool matchCase = matchCase_;
  if (!host_->FindTextDialog(&text, &matchCase) || text.empty()) return;
  findPosition_ = TextPosition(0, 0, formatter_->Top().part);
  matchCase_ = matchCase;
  if (!matchCase_) LowerCaseUnits(text.data(), text.size());
  pattern_ = std::move(text);
  host_->QueueCommand(command::kRunSearch);
}

void ReaderView::ForgetFindPosition() {
  if (formatter_) findPosition_ = formatter_->DocumentEnd();
}

// The next search would start after the last hit, inside the part on show.
bool ReaderView::CanFindNext() {
  if (pattern_.empty() || !formatter_ || !book_) return false;
  const int32_t part = formatter_->Top().part;
  const int64_t after = static_cast<int64_t>(findPosition_.offset) + static_cast<int64_t>(pattern_.size());
  const TextPosition end(book_->ParagraphCount(part), 0, part);
  return TextPosition(findPosition_.paragraph, static_cast<int32_t>(std::min<int64_t>(after, INT32_MAX)),
                      findPosition_.part) < end;
}

void ReaderView::FindNext() {
  if (!CanFindNext()) return;
  findPosition_.offset += static_cast<int32_t>(pattern_.size());  // hits do not overlap
  RunSearch();
}

void ReaderView::RunSearch() {
  if (!formatter_ || !book_) return;
  const int32_t part = findPosition_.part;
  Document* document = book_->DocumentFor(part);
  if (!document) return;
  const int32_t n = document->ParagraphCount(part);
  const int32_t length = static_cast<int32_t>(std::min<size_t>(pattern_.size(), INT32_MAX));
  TextPosition hit;
  bool found = false;
  if (findPosition_.paragraph >= 0 && findPosition_.paragraph < n && length > 0) {
    WaitCursor wait(host_);
    found = Search(*document, part, findPosition_.paragraph, findPosition_.offset, TextSearch(pattern_, !matchCase_),
                   &hit);
  }
  if (!found) {
    // "Find next" stays off until "Find..." starts again from the part's start.
    findPosition_ = TextPosition(n, 0, part);
    SetSelection(TextPosition(), 0);
    popupVisible_ = false;
    host_->Invalidate(nullptr);
    host_->Beep();
    return;
  }
  findPosition_ = hit;
  if (hit < formatter_->Top() || hit >= formatter_->End()) {
    PushHistory();
    Show(hit);
  }
  SetSelection(hit, length);
  popupVisible_ = false;
  host_->Invalidate(nullptr);
}

}  // namespace korvo
