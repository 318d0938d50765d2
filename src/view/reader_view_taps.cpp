// The reader's memory of where it has been (Back and Forward, and in a picture document the
// pictures of its folder instead), and what a tap on the page does: it closes the note, jumps
// along the status bar's gauge, shows a bookmark's note, follows a link, looks a word up, or
// turns the page.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "dictionary/dictionary_document.h"
#include "dictionary/dictionary_list.h"
#include "document/book.h"
#include "document/bookmark_list.h"
#include "document/document.h"
#include "document/opener.h"
#include "platform/file.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "text/letter_case.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr int32_t kStatusStrip = 10;     // a tap this close to the page's bottom is on the status bar
constexpr int32_t kGaugeEnd = 14;        // the gauge runs from here to as far from the fields on the right
constexpr int32_t kBookmarkReach = 2;    // a tap this many characters after a bookmark shows its note
constexpr char16_t kDisable[] = u":Disable";

std::u16string CurrentListEntry() {
  return ParseDictionaryList(Settings::GetString(param::kSection, param::kDictionary)).Current();
}

std::u16string Lower(std::u16string text) {
  LowerCaseUnits(text.data(), text.size());
  return text;
}

bool IsPictureName(const std::u16string& name) {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  const std::u16string extension = Lower(name.substr(dot + 1));
  return extension == u"jpg" || extension == u"png" || extension == u"jpeg";
}

bool IsWordCharacter(char16_t c) { return c == u'\'' || c == u'-' || IsLetter(c); }

}  // namespace

// ---- history ----

void ReaderView::PushHistory() {
  if (formatter_) history_.Push(formatter_->Top());
}

void ReaderView::Back() {
  if (!textDocument_) {
    StepPicture(false);
    return;
  }
  TextPosition target;
  if (formatter_ && history_.Back(formatter_->Top(), &target)) GoTo(target);
}

void ReaderView::Forward() {
  if (!textDocument_) {
    StepPicture(true);
    return;
  }
  TextPosition target;
  if (formatter_ && history_.Forward(formatter_->Top(), &target)) GoTo(target);
}

bool ReaderView::LeaveDictionary() {
  if (!formatter_ || formatter_->Top().part != -1 || history_.Empty()) return false;
  TextPosition target;
  if (history_.BackOutOfDictionary(formatter_->Top(), &target)) GoTo(target);
  return true;
}

// The picture before or after this one among the pictures of its folder, in the order the
// folder lists them; forward wraps round to the first, backward stops at the first. Pictures
// that do not open are passed over.
void ReaderView::StepPicture(bool forward) {
  if (!book_) return;
  const std::u16string current = book_->Path();
  const size_t slash = current.find_last_of(u"\\/");
  const std::u16string folder = slash == std::u16string::npos ? std::u16string() : current.substr(0, slash + 1);
  const std::u16string name = Lower(current.substr(folder.size()));
  std::vector<std::u16string> pictures;
  for (std::u16string& file : FolderFiles(folder)) {
    if (IsPictureName(file)) pictures.push_back(std::move(file));
  }
  const int32_t count = static_cast<int32_t>(pictures.size());
  int32_t self = -1;
  for (int32_t i = 0; i < count && self < 0; ++i) {
    if (Lower(pictures[i]) == name) self = i;
  }
  if (self < 0) return;
  for (int32_t step = 1; step < count; ++step) {
    const int32_t i = forward ? (self + step) % count : self - step;
    if (i < 0) return;
    const std::u16string path = folder + pictures[i];
    if (path == current) return;
    std::unique_ptr<Book> book = OpenBook(path);
    if (!book || !book->MainDocument()) continue;
    host_->SetTitle(pictures[i]);
    SetBook(std::move(book));
    return;
  }
}

// ---- taps ----

const std::u16string& ReaderView::CurrentDictionaryName() {
  if (dictionaryName_.empty()) dictionaryName_ = CurrentListEntry();
  return dictionaryName_;
}

void ReaderView::TapAction(Point at) {
  if (popupVisible_) {
    HidePopup();
    return;
  }
  if (!formatter_) return;
  Point page = at;
  surface_.PointFromScreen(page, clientRect_);
  if (TapStatusBar(page)) return;
  const bool dictionary = CurrentDictionaryName() != kDisable;
  TextPosition position;
  if (HitTest(page, &position)) {
    if (ShowBookmarkNote(position, page) || FollowLink(position)) return;
    if (dictionary) {
      LookUpWordAt(position);
      return;
    }
  }
  if (dictionary) return;
  if (page.y < (pageHeight_ - kStatusStrip) / 2) {
    PageBackward();
  } else {
    PageForward();
  }
}

// The strip along the bottom of the page while the status bar shows: the gauge's left end
// steps back a section, its right end forward, the gauge jumps, the fields leave the
// dictionary.
bool ReaderView::TapStatusBar(Point page) {
  if (!StatusShown() || page.y < pageHeight_ - kStatusStrip || page.y >= pageHeight_) return false;
  const int32_t right = pageWidth_ - status_.RightWidth();
  const int32_t part = formatter_->Top().part;
  if (page.x <= kGaugeEnd - 1) {
    PreviousSection();
  } else if (page.x < right - kGaugeEnd) {
    const int32_t span = right - 2 * kGaugeEnd;
    Document* document = book_->DocumentFor(part);
    if (span <= 0 || !document) return true;
    PushHistory();
    const int64_t target = static_cast<int64_t>(page.x - kGaugeEnd) * book_->PartLength(part) / span;
    const int32_t paragraph = document->FindParagraph(part, static_cast<int32_t>(target));
    const int32_t offset = static_cast<int32_t>(target) - document->ParagraphStart(part, paragraph);
    Show(TextPosition(paragraph, std::max(offset, 0), part));
  } else if (page.x < right) {
    NextSection();
  } else if (part == -1) {
    Back();
  }
  return true;
}

bool ReaderView::ShowBookmarkNote(const TextPosition& position, Point page) {
  const BookmarkList* store = Bookmarks();
  if (!store) return false;
  const int32_t index = store->FindEntry(position, BookmarkList::BookmarkAtOrBefore);
  if (index < 0 || index >= store->EntryCount()) return false;
  const TextPosition mark = store->EntryAt(index).position;
  if (mark.part != position.part || mark.paragraph != position.paragraph ||
      mark.offset < position.offset - kBookmarkReach) {
    return false;
  }
  ShowNote(page, store->EntryText(index, book_.get()));
  return true;
}

// A link to an anchor of the book jumps there; an anchor the book does not have and a link
// out of the book only beep.
bool ReaderView::FollowLink(const TextPosition& position) {
  const Paragraph paragraph = book_->GetParagraph(position.part, position.paragraph);
  for (const Reference& ref : paragraph.refs) {
    if (position.offset < ref.start || position.offset - ref.start >= ref.length) continue;
    TextPosition anchor;
    if (ref.target && ref.target[0] == u'#' &&
        book_->DocumentFor(position.part)->FindAnchor(std::u16string(ref.target + 1), &anchor)) {
      PushHistory();
      GoTo(anchor);
    } else {
      host_->Beep();
    }
    return true;
  }
  return false;
}

// The run of letters, apostrophes and hyphens around the tapped character.
bool ReaderView::LookUpWordAt(const TextPosition& position) {
  const std::u16string text = ParagraphText(position.part, position.paragraph);
  const int32_t n = static_cast<int32_t>(text.size());
  const int32_t tapped = position.offset;
  if (tapped < 0 || tapped >= n) return false;
  int32_t from = tapped + 1;  // leftwards from the tapped character, itself included when it belongs
  while (from > 0 && IsWordCharacter(text[from - 1])) --from;
  int32_t to = tapped + 1;
  while (to < n && IsWordCharacter(text[to])) ++to;
  if (to <= from) return false;
  if (wordLookUp_) {
    wordLookUp_(text.substr(from, to - from));
  } else {
    LookUpInDictionary(text.substr(from, to - from));
  }
  return true;
}

// ---- the dictionary ----

bool ReaderView::AttachDictionary(bool* changed) {
  *changed = false;
  const std::u16string entry = CurrentListEntry();
  if (!entry.empty() && entry[0] == u':') {
    dictionaryName_ = entry;
    return true;
  }
  if (entry != dictionaryName_ || !dictionaryDocument_) {
    dictionaryName_ = entry;
    std::u16string error;
    std::unique_ptr<DictionaryDocument> opened = OpenDictionaryDocument(entry, &error);
    if (!opened) {
      host_->MessageBox(error, u"Error", kMbIconError);
      return false;
    }
    if (book_) book_->SetDictionaryDocument(nullptr);
    dictionaryDocument_ = std::move(opened);
    *changed = true;
  }
  if (book_) book_->SetDictionaryDocument(dictionaryDocument_.get());
  return true;
}

void ReaderView::LookUpInDictionary(const std::u16string& word) {
  const std::u16string name = CurrentDictionaryName();  // a copy: the look-up may change it
  if (name == u":SlovoEd") {
    // The outside dictionary reacts to the same text arriving on the clipboard twice.
    host_->SetClipboardText(word);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    host_->SetClipboardText(word);
  } else if (name != u":Lingvo" && name != kDisable) {
    bool changed = false;
    if (!AttachDictionary(&changed) || !book_ || !formatter_) return;
    TextPosition found;
    if (!book_->LookUpWord(word, &found)) return;
    PushHistory();
    GoTo(found);
  }
  lastLookedUpWord_ = word;
}

void ReaderView::ChooseDictionary(int32_t index) {
  const DictionaryList list = ParseDictionaryList(Settings::GetString(param::kSection, param::kDictionary));
  const std::vector<std::u16string> user(list.entries.begin() + kBuiltinDictionaryCount, list.entries.end());
  if (!Settings::SetString(param::kSection, param::kDictionary, FormatDictionaryList(user, index))) return;
  bool changed = false;
  if (!AttachDictionary(&changed) || !changed) return;
  history_.ForgetDictionary();
  if (!formatter_ || formatter_->Top().part >= 0) return;
  TextPosition found;
  if (lastLookedUpWord_.size() > 1 && book_->LookUpWord(lastLookedUpWord_, &found)) {
    GoTo(found);
  } else {
    GoTo(TextPosition(0, 0, formatter_->Top().part));
  }
}

bool ReaderView::StartDictionaryMode() {
  bool changed = false;
  if (!AttachDictionary(&changed)) return false;
  GoTo(TextPosition(0, 0, -1));
  return true;
}

}  // namespace korvo
