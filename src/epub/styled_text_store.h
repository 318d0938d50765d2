#pragma once
// A styled-text sink that writes into the packed paragraph store (runs kept as text, since an
// EPUB's characters are not where a file offset could find them again): parts, paragraphs with
// their alignment and indents, runs with their attribute words, links, anchors, pictures, and
// contents entries for the book's record. Note bodies are gathered while the main flow is
// told and filed as the "notes" part when it ends.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "epub/styled_text_recording.h"
#include "fiction_book/fiction_book_tables.h"
#include "styled_text/styled_text_sink.h"

namespace korvo {

class BookRecord;

class StyledTextStore : public StyledTextSink {
 public:
  // `tables` are initialised and empty. With `names`, link targets and picture names are kept
  // there, one each, rather than in the tables: they then outlive the tables.
  explicit StyledTextStore(FictionBookTables* tables, std::set<std::u16string>* names = nullptr)
      : tables_(tables), names_(names) {}

  // While on, the main part's paragraphs are measured, not kept: their records hold only where
  // they begin, and links and pictures are left out; anchors, notes and contents entries are
  // kept as ever. The same chapter told again with it off gives the same records, text and all.
  void SetMeasuring(bool on) { measuring_ = on; }

  void BeginPart(PartKind kind, std::u16string_view name) override;
  void EndPart() override;
  void BeginParagraph(const ParagraphStyle& style) override;
  void EndParagraph() override;
  void Text(std::u16string_view text, const TextStyle& style) override;
  void LineBreak() override;
  void BeginLink(std::u16string_view target, LinkKind kind) override;
  void EndLink() override;
  void Anchor(std::u16string_view name) override;
  void BeginNote(std::u16string_view name) override;
  void EndNote() override;
  void Picture(std::u16string_view name, std::u16string_view alt) override;
  void ContentsEntry(std::u16string_view title, int32_t level, std::u16string_view target) override;

  // The note bodies gathered so far, as a part of their own; nothing when there are none.
  void WriteNotes();
  // The contents entries whose targets the book has, into `record`.
  void TellContents(BookRecord* record) const;

  // The attribute word text of that style shows in, inside a link of `link` kind or none.
  static uint16_t AttrWord(const TextStyle& style, bool inLink, LinkKind link);

 private:
  struct Contents {
    std::u16string target;
    int32_t record;  // when `target` is empty
    int32_t level;
  };

  const char16_t* Pool(std::u16string_view text);
  // A link target or a picture name.
  const char16_t* Name(std::u16string_view text);
  bool Measured() const { return measuring_ && !inNotesPart_; }
  void StartRecord(bool continuation);
  void EndRecord();
  void AppendEmpty();
  void LinkPiece();
  // Ends the open record and goes on in the next when `count` more runs would not fit in it.
  void ReserveRuns(uint32_t count);

  FictionBookTables* tables_;
  std::set<std::u16string>* names_;
  bool measuring_ = false;
  uint32_t runCount_ = 0;  // of the open record
  StyledTextRecording notes_;
  int32_t noteDepth_ = 0;  // inside a note body told in the main flow: it is being gathered
  bool inNotesPart_ = false;
  bool partOpen_ = false;
  uint32_t partOffset_ = 0;

  bool paragraphOpen_ = false;
  ParagraphStyle style_;
  bool continuation_ = false;
  uint32_t firstRun_ = 0;
  uint32_t firstLink_ = 0;
  uint32_t charCount_ = 0;

  const char16_t* linkTarget_ = nullptr;
  LinkKind linkKind_ = LinkKind::kInternal;
  uint32_t linkStart_ = 0;

  std::vector<Contents> contents_;
};

}  // namespace korvo
