#pragma once
// What a marked-up book (FictionBook, EPUB, HTML) tells the paragraph store as it is read, in
// the store's own terms: parts, paragraphs with their look, text with its attributes, line
// breaks, links, anchors, notes, pictures and contents entries. A format keeps its own grammar
// and calls these in reading order; the store decides how it keeps them.
//
// Order. Paragraphs come inside a part; text, line breaks, links and inline pictures inside a
// paragraph. A picture given while no paragraph is open is a paragraph of its own. Text arrives
// as it is to be shown: white space already collapsed (or kept, in preformatted paragraphs) and
// no space at the start or the end of a paragraph. Links do not cross a paragraph's end: a
// format that sees one open at the end ends it there and begins it again in the next paragraph.
//
// Notes. A note body (BeginNote ... EndNote) holds paragraphs of its own, which the store files
// in the notes part under the note's name, whatever part it stands in; the paragraphs of the
// part it interrupts go on after it. No paragraph is open when a note begins or ends.
//
// Units. Indents and spaces are in the reader's indent unit, 1/25 inch.
#include <cstdint>
#include <string_view>

namespace korvo {

namespace text_attribute {
constexpr uint16_t kBold = 1u << 0;
constexpr uint16_t kItalic = 1u << 1;
constexpr uint16_t kUnderline = 1u << 2;
constexpr uint16_t kStrike = 1u << 3;
constexpr uint16_t kSubscript = 1u << 4;
constexpr uint16_t kSuperscript = 1u << 5;
constexpr uint16_t kMonospace = 1u << 6;
constexpr uint16_t kSmallCaps = 1u << 7;
}  // namespace text_attribute

struct TextStyle {
  uint16_t attributes = 0;  // text_attribute:: bits
  int8_t sizeStep = 0;      // pixels of the reader's 12-pixel text, larger or smaller

  bool operator==(const TextStyle& other) const {
    return attributes == other.attributes && sizeStep == other.sizeStep;
  }
  bool operator!=(const TextStyle& other) const { return !(*this == other); }
};

// kDefault: nothing said, which is left or justified as the reader's option says.
enum class ParagraphAlign : uint8_t { kDefault, kLeft, kRight, kCenter, kJustify };

namespace paragraph_flag {
constexpr uint32_t kPreformatted = 1u << 0;    // lines and spaces as written, never justified
constexpr uint32_t kVerse = 1u << 1;           // a line of a poem
constexpr uint32_t kCitation = 1u << 2;        // inside a quotation
constexpr uint32_t kPageBreakBefore = 1u << 3; // begins on a new page
constexpr uint32_t kNoHyphens = 1u << 4;       // not to be hyphenated
constexpr uint32_t kTableCell = 1u << 5;       // the text of a table cell
constexpr uint32_t kTableHeader = 1u << 6;     // of a header cell
constexpr uint32_t kRowStart = 1u << 7;        // the first cell paragraph of a table row
constexpr uint32_t kRule = 1u << 8;            // a horizontal rule: a paragraph without text
constexpr uint32_t kListItem = 1u << 9;        // begins with a list item's bullet or number
}  // namespace paragraph_flag

struct ParagraphStyle {
  ParagraphAlign align = ParagraphAlign::kDefault;
  int32_t leftIndent = 0;
  int32_t rightIndent = 0;
  int32_t firstIndent = 0;  // of the first line, over the left indent
  int32_t spaceBefore = 0;
  int32_t spaceAfter = 0;
  int32_t titleLevel = 0;   // 1 for the outermost titles; 0 for text
  uint32_t flags = 0;       // paragraph_flag:: bits

  bool operator==(const ParagraphStyle& other) const {
    return align == other.align && leftIndent == other.leftIndent && rightIndent == other.rightIndent &&
           firstIndent == other.firstIndent && spaceBefore == other.spaceBefore &&
           spaceAfter == other.spaceAfter && titleLevel == other.titleLevel && flags == other.flags;
  }
};

enum class PartKind : uint8_t { kMain, kNotes };

// kNote: a reference to a note, shown as a note's pop-up; kExternal: outside the book.
enum class LinkKind : uint8_t { kInternal, kNote, kExternal };

class StyledTextSink {
 public:
  virtual ~StyledTextSink() = default;

  virtual void BeginPart(PartKind kind, std::u16string_view name) = 0;
  virtual void EndPart() = 0;

  virtual void BeginParagraph(const ParagraphStyle& style) = 0;
  virtual void EndParagraph() = 0;

  virtual void Text(std::u16string_view text, const TextStyle& style) = 0;
  // The text after it begins a new line of the same paragraph.
  virtual void LineBreak() = 0;

  // `target` is "path#fragment" (or a path alone) within the book, or the address as written
  // for an external link.
  virtual void BeginLink(std::u16string_view target, LinkKind kind) = 0;
  virtual void EndLink() = 0;

  // A name ("path#id", or a chapter's path) for the current position: the open paragraph's
  // next character, or the next paragraph when none is open.
  virtual void Anchor(std::u16string_view name) = 0;

  // `name` is what note links target ("path#id").
  virtual void BeginNote(std::u16string_view name) = 0;
  virtual void EndNote() = 0;

  // `name` is the picture's resource (a member path); `alt` the text shown where the picture
  // cannot be.
  virtual void Picture(std::u16string_view name, std::u16string_view alt) = 0;

  // A contents entry leading to `target` (an anchor's name), or to the current position when
  // it is empty; `level` 1 for the outermost entries.
  virtual void ContentsEntry(std::u16string_view title, int32_t level, std::u16string_view target) = 0;
};

}  // namespace korvo
