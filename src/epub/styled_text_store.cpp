/*
 * Turns the calls of a styled-text sink into the records of a book's tables: parts, paragraphs,
 * runs, links, anchors and picture names. Text adds runs to the open paragraph, whose record is
 * written only when it ends. Note bodies are diverted into notes_ while noteDepth_ is above zero,
 * and WriteNotes later replays them into a part of their own. TellContents looks its targets up
 * among the anchors, so it belongs after everything that adds them. When Measured() holds, empty
 * records take the place of text and picture records, while the counts and offsets advance alike.
 */
#include "epub/styled_text_store.h"

#include <algorithm>

#include "document/book_record.h"
#include "document/paragraph.h"

namespace korvo {

namespace {

// A run longer than this is cut: the store's readers walk a run at a time.
constexpr uint32_t kLongestRun = 4096;
// Runs of one or two characters are kept in the run's record itself.
constexpr uint32_t kInlineLimit = 2;
// The colours of the reader's element table: a link's and a note reference's.
constexpr uint16_t kLinkColour = 1;
constexpr uint16_t kNoteColour = 2;

uint8_t AlignmentBits(ParagraphAlign align) {
  switch (align) {
    case ParagraphAlign::kRight:
      return para::kRight;
    case ParagraphAlign::kCenter:
      return para::kCenter;
    case ParagraphAlign::kJustify:
      return para::kJustify;
    default:
      return 0;
  }
}

}  // namespace

uint16_t StyledTextStore::AttrWord(const TextStyle& style, bool inLink, LinkKind link) {
  uint16_t a = 0;
  if (style.attributes & text_attribute::kBold) a |= attr::kBold;
  if (style.attributes & text_attribute::kItalic) a |= attr::kItalic;
  if (style.attributes & text_attribute::kUnderline) a |= attr::kUnderline;
  // A step outside the range is cut to its end: 40 becomes 31.
  a = attr::WithSizeStep(a, std::clamp<int>(style.sizeStep, -32, 31));
  if (inLink && link != LinkKind::kExternal) {
    // Links within the book get a colour besides the underline, notes a different one; an external
    // link is only underlined.
    const uint16_t colour = link == LinkKind::kNote ? kNoteColour : kLinkColour;
    a = static_cast<uint16_t>(a | attr::kUnderline | colour << attr::kColorShift);
  } else if (inLink) {
    a |= attr::kUnderline;
  }
  return a;
}

const char16_t* StyledTextStore::Pool(std::u16string_view text) {
  return tables_->strings.Store(text.data(), static_cast<uint32_t>(text.size()));
}

// With names_ set, equal names share the one string held there; otherwise the text goes into the
// string pool.
const char16_t* StyledTextStore::Name(std::u16string_view text) {
  if (!names_) return Pool(text);
  return names_->emplace(text).first->c_str();
}

void StyledTextStore::AppendEmpty() {
  tables_->paragraphs.Append(ParagraphRecord::Empty(partOffset_));
}

void StyledTextStore::BeginPart(PartKind kind, std::u16string_view name) {
  // Parts are not begun or ended inside a note, whose content is only being recorded.
  if (noteDepth_ > 0) return;
  if (partOpen_) EndPart();
  partOpen_ = true;
  inNotesPart_ = kind == PartKind::kNotes;
  tables_->parts.push_back(PartEntry{static_cast<int32_t>(tables_->paragraphs.Count()), 0, std::u16string(name)});
  partOffset_ = 0;
}

void StyledTextStore::EndPart() {
  if (noteDepth_ > 0 || !partOpen_) return;
  // The paragraph has to end first, or its record would be missing from the part's count.
  if (paragraphOpen_) EndParagraph();
  partOpen_ = false;
  PartEntry& part = tables_->parts.back();
  // The closing empty record is not counted: a part starting at 10 with records 10 to 13 has a
  // count of 4, record 14 closes it and the next part starts at 15.
  part.paragraphCount = static_cast<int32_t>(tables_->paragraphs.Count()) - part.firstParagraph;
  AppendEmpty();  // it ends the part and carries its length
}

void StyledTextStore::StartRecord(bool continuation) {
  paragraphOpen_ = true;
  continuation_ = continuation;
  firstRun_ = tables_->runs.Count();
  firstLink_ = tables_->links.Count();
  charCount_ = 0;
  runCount_ = 0;
  // A link still open goes on in the new record from its first character.
  linkStart_ = 0;
}

void StyledTextStore::EndRecord() {
  // This comes before paragraphOpen_ is cleared, because LinkPiece writes nothing without an open
  // paragraph.
  LinkPiece();
  paragraphOpen_ = false;
  if (runCount_ == 0 || charCount_ == 0) {
    // A continuation with nothing in it leaves no record, so a line break at the very end of a
    // paragraph adds no blank line.
    if (!continuation_) AppendEmpty();  // an empty paragraph is a blank line
    return;
  }
  // One record is appended here just as below, so the paragraph numbers that anchors and parts
  // rely on do not shift.
  if (Measured()) {
    AppendEmpty();
    partOffset_ += charCount_;
    return;
  }
  // A new line of a paragraph has no first-line indent of its own.
  const int32_t first = continuation_ ? 0 : style_.firstIndent;
  tables_->paragraphs.Append(ParagraphRecord::Text(
      firstRun_, runCount_, partOffset_, firstLink_, tables_->links.Count() - firstLink_,
      ParagraphRecord::PackIndents(style_.leftIndent, style_.rightIndent, first), AlignmentBits(style_.align)));
  partOffset_ += charCount_;
}

// Writes the part of the open link that lies in the current record, with positions counted from
// the record's start: opened at 5 with the text now at 12, it starts at 5 and is 7 long. A link
// across several records becomes one piece in each.
void StyledTextStore::LinkPiece() {
  if (!linkTarget_ || !paragraphOpen_ || charCount_ <= linkStart_ || Measured()) return;
  if (tables_->links.Count() - firstLink_ >= ParagraphRecord::kMaxCount) return;
  tables_->links.Append(LinkRecord{static_cast<int32_t>(linkStart_), static_cast<int32_t>(charCount_ - linkStart_),
                                   linkTarget_});
}

// Called before a run is added: when the record's run count would pass its limit, the paragraph
// goes on in a continuation record.
void StyledTextStore::ReserveRuns(uint32_t count) {
  if (runCount_ + count <= ParagraphRecord::kMaxCount) return;
  EndRecord();
  StartRecord(true);
}

void StyledTextStore::BeginParagraph(const ParagraphStyle& style) {
  if (noteDepth_ > 0) return notes_.BeginParagraph(style);
  if (!partOpen_) BeginPart(PartKind::kMain, u"");
  if (paragraphOpen_) EndParagraph();
  style_ = style;
  StartRecord(false);
}

void StyledTextStore::EndParagraph() {
  if (noteDepth_ > 0) return notes_.EndParagraph();
  if (paragraphOpen_) EndRecord();
}

void StyledTextStore::Text(std::u16string_view text, const TextStyle& style) {
  if (noteDepth_ > 0) return notes_.Text(text, style);
  if (text.empty()) return;
  if (!paragraphOpen_) BeginParagraph(ParagraphStyle());
  const uint32_t attrs = AttrWord(style, linkTarget_ != nullptr, linkKind_);
  while (!text.empty()) {
    ReserveRuns(1);
    // A text of 10000 characters becomes runs of 4096, 4096 and 1808.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(text.size(), kLongestRun));
    if (!Measured()) tables_->runs.AppendText(text.data(), n, attrs | (n <= kInlineLimit ? run::kInline : run::kPooled));
    ++runCount_;
    charCount_ += n;
    text.remove_prefix(n);
  }
}

void StyledTextStore::LineBreak() {
  if (noteDepth_ > 0) return notes_.LineBreak();
  if (!paragraphOpen_) return;
  EndRecord();
  StartRecord(true);
}

void StyledTextStore::BeginLink(std::u16string_view target, LinkKind kind) {
  if (noteDepth_ > 0) return notes_.BeginLink(target, kind);
  if (linkTarget_) EndLink();
  // Targets within the book are anchors, which the reader's links name after a '#'; an
  // address outside it has none, so that following it only beeps.
  linkTarget_ = kind == LinkKind::kExternal ? Name(target) : Name(u"#" + std::u16string(target));
  linkKind_ = kind;
  // Between paragraphs this is the count of the previous record, but StartRecord sets the start to
  // 0 before any text follows.
  linkStart_ = charCount_;
}

void StyledTextStore::EndLink() {
  if (noteDepth_ > 0) return notes_.EndLink();
  LinkPiece();
  linkTarget_ = nullptr;
}

void StyledTextStore::Anchor(std::u16string_view name) {
  if (noteDepth_ > 0) return notes_.Anchor(name);
  const char16_t* key = Pool(name);
  // The first of two elements of the same id is the one links lead to.
  if (tables_->anchors.Find(key, false, false)) return;
  // A paragraph's record is appended when it ends, so the count is the number of the open
  // paragraph, or of the next record if none is open.
  tables_->anchors.Find(key, true, false)->value = static_cast<int32_t>(tables_->paragraphs.Count());
}

void StyledTextStore::BeginNote(std::u16string_view name) {
  // While WriteNotes replays the bodies, the start of a note is just an anchor, and its paragraphs
  // are stored like any others.
  if (inNotesPart_) return Anchor(name);
  if (paragraphOpen_) EndParagraph();
  if (noteDepth_++ == 0) {
    notes_.BeginNote(name);
  } else {
    notes_.Anchor(name);  // a note within a note: its body goes on in the outer one
  }
}

void StyledTextStore::EndNote() {
  if (inNotesPart_ || noteDepth_ == 0) return;
  // Only the end of the outermost note closes the recorded one.
  if (--noteDepth_ == 0) notes_.EndNote();
}

// Notes still open would send the replay back into notes_, so each must have ended before this is
// called.
void StyledTextStore::WriteNotes() {
  if (notes_.Empty()) return;
  if (partOpen_) EndPart();
  BeginPart(PartKind::kNotes, u"notes");
  StyledTextRecording notes;
  // The recording is moved out first, so that notes_ is empty and is not the list being replayed.
  std::swap(notes, notes_);
  notes.Replay(*this);
  EndPart();
  // EndPart leaves this flag set, and later notes would be taken for anchors if it stayed.
  inNotesPart_ = false;
}

void StyledTextStore::Picture(std::u16string_view name, std::u16string_view alt) {
  if (noteDepth_ > 0) return notes_.Picture(name, alt);
  if (name.empty()) {
    // A picture nothing can draw shows its text.
    if (!alt.empty()) Text(alt, TextStyle{text_attribute::kItalic, 0});
    return;
  }
  if (!partOpen_) BeginPart(PartKind::kMain, u"");
  const uint32_t index = tables_->pictureNames.Count();
  if (!Measured()) tables_->pictureNames.Append(Name(name));
  // Within a paragraph the picture is a run that counts as one character; on its own it gets a
  // centred record and takes kPictureLength of the part's offset.
  if (paragraphOpen_) {
    ReserveRuns(1);
    const uint32_t a = AttrWord(TextStyle(), linkTarget_ != nullptr, linkKind_);
    if (!Measured()) tables_->runs.Append(index, 1, a | attr::kPicture | run::kPicture);
    ++runCount_;
    ++charCount_;
    return;
  }
  if (Measured()) {
    AppendEmpty();
  } else {
    tables_->paragraphs.Append(ParagraphRecord::Picture(index, partOffset_, 0, para::kCenter));
  }
  partOffset_ += ParagraphRecord::kPictureLength;
}

void StyledTextStore::ContentsEntry(std::u16string_view, int32_t level, std::u16string_view target) {
  if (noteDepth_ > 0) return;
  // The current record number is the place to go to when the entry has no target.
  contents_.push_back(Contents{std::u16string(target), static_cast<int32_t>(tables_->paragraphs.Count()), level});
}

void StyledTextStore::TellContents(BookRecord* record) const {
  if (!record) return;
  for (const Contents& entry : contents_) {
    int32_t paragraph = entry.record;
    // Anchors are filed under their bare names, so a contents target carries no '#'. An entry
    // whose target is not found is left out.
    if (!entry.target.empty() && !tables_->anchors.Lookup(entry.target.c_str(), &paragraph)) continue;
    for (size_t i = 0; i < tables_->parts.size(); ++i) {
      const PartEntry& part = tables_->parts[i];
      // An entry pointing at the empty record that closes a part lies in no part's range and is
      // not told.
      if (paragraph < part.firstParagraph || paragraph >= part.firstParagraph + part.paragraphCount) continue;
      // The paragraph is given relative to its part: record 12 in a part starting at 10 is told as
      // 2. Levels below 1 are raised to 1.
      record->AddContentsEntry(paragraph - part.firstParagraph, 1, static_cast<int32_t>(i), std::max(entry.level, 1));
      break;
    }
  }
}

}  // namespace korvo
