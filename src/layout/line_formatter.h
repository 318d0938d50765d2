#pragma once
// Turns the paragraphs of a book into the lines of one screen page: measuring text run by
// run, breaking lines at spaces, after dashes and at hyphenation points, indents, alignment,
// justification and picture slices (line_formatter.cpp); filling the page's columns forward
// or backward and moving through the book (line_formatter_page.cpp).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/paragraph.h"
#include "document/text_position.h"
#include "layout/layout_line.h"
#include "layout/paragraph_source.h"

namespace korvo {

class Book;
class DrawContext;
class HyphenPatterns;

// The lines of one column of the current page. Over the page, Line(Count()) is the line after
// the column: the next column's first line or the page's end marker.
class ColumnView {
 public:
  ColumnView(const LayoutLine* first, int32_t count) : first_(first), count_(count) {}
  int32_t Count() const { return count_; }
  const LayoutLine& Line(int32_t k) const { return first_[k]; }

 private:
  const LayoutLine* first_;
  int32_t count_;
};

class LineFormatter {
 public:
  explicit LineFormatter(Book* book);
  // The source is not owned.
  explicit LineFormatter(ParagraphSource* source);
  ~LineFormatter();
  LineFormatter(const LineFormatter&) = delete;
  LineFormatter& operator=(const LineFormatter&) = delete;

  // ---- line breaking ----

  void SetGeometry(int32_t columnWidth, int32_t margin, int32_t columnHeight, int32_t columns, int32_t orientation);
  void SetJustify(bool on) { justify_ = on; }
  // Every text line's advance in per cent of its font's line height (100 = the font's own);
  // the font itself stays as it is. Picture slices keep the picture's rows.
  void SetLineSpacing(int32_t percent) { lineSpacing_ = percent < 1 ? 1 : percent; }
  void SetHyphenate(bool on) {
    hyphenate_ = on;
    hyphenRuns_.clear();
  }
  // The language hyphenated in when the book names none and its letters do not tell, and
  // whether Russian takes the patterns instead of the built-in rule for Cyrillic. The book's
  // language is looked for again at the next layout (after the document was rebuilt, too).
  void SetHyphenLanguage(const std::string& fallback, bool russianPatterns);
  // The language the book is hyphenated in, and its patterns (null: the built-in rule only).
  const std::string& HyphenationLanguage();
  const HyphenPatterns* Patterns();

  // Lays the paragraph out from p.offset into `lines`, advancing p.offset: the height used,
  // 0, or -1 when not even the next line fits into `available`. A line taller than a whole
  // column is placed alone, clipped to the column, when the column is still empty.
  int32_t LayoutParagraph(DrawContext& dc, Paragraph& paragraph, TextPosition& p, LineArray& lines,
                          int32_t available);
  // A free text (the popup box) into `out`, at most `width` × `height`; both receive the
  // size used. The page is left as it is.
  void LayoutText(DrawContext& dc, int32_t& width, int32_t& height, uint16_t attribute, const char16_t* text,
                  int32_t length, LineArray& out);

  // ---- the page ----

  // Clamps the position into the book and makes it the top, without layout.
  void SetTop(const TextPosition& position);
  // Fills the page forward; false (page unchanged) when the position lies past the last paragraph.
  bool LayoutFrom(DrawContext& dc, TextPosition position);
  // Fills the page backward so that it ends at `position`; a non-null anchor is a position the
  // new page must begin before. False at the start of the part.
  bool LayoutEndingAt(DrawContext& dc, TextPosition position, const TextPosition& anchor);
  void Relayout(DrawContext& dc) {
    hyphenRuns_.clear();
    LayoutFrom(dc, top_);
  }
  bool NextPage(DrawContext& dc);
  bool ContinueFromEnd(DrawContext& dc) { return LayoutFrom(dc, end_); }
  bool AtStart() const { return top_.paragraph == 0 && top_.offset == 0; }
  bool AtEnd();
  // Makes the page contain the position; false when it already did.
  bool ShowPosition(DrawContext& dc, const TextPosition& position);
  // False when nothing changed.
  bool SetHighlight(const TextPosition& start, int32_t length);
  int32_t CharDistance(TextPosition a, TextPosition b);
  TextPosition DocumentEnd();
  ColumnView ColumnLines(int32_t column) const;
  // A paragraph's end and the next one's start are the same place seen from two directions.
  void StepForward(TextPosition& p);
  void StepBackward(TextPosition& p);

  ParagraphSource& Source() { return *source_; }
  const TextPosition& Top() const { return top_; }
  const TextPosition& End() const { return end_; }
  // Every line of the page, column after column, then the end marker.
  const LineArray& Lines() const { return lines_; }
  const std::vector<int32_t>& ColumnLineCounts() const { return columnLineCounts_; }
  int32_t Columns() const { return columns_; }
  int32_t ColumnWidth() const { return columnWidth_; }
  int32_t ColumnHeight() const { return columnHeight_; }
  int32_t TextWidth() const { return textWidth_; }
  int32_t Margin() const { return margin_; }
  int32_t Orientation() const { return orientation_; }
  bool Justify() const { return justify_; }
  bool Hyphenate() const { return hyphenate_; }
  int32_t LineSpacing() const { return lineSpacing_; }
  const TextPosition& HighlightStart() const { return highlightStart_; }
  int32_t HighlightLength() const { return highlightLength_; }

 private:
  struct Measured {
    int32_t count = 0;
    int32_t lineHeight = 1;
    int32_t ascent = 1;
  };

  Measured MeasureRuns(DrawContext& dc, const Paragraph& paragraph, int32_t from, int32_t width, int32_t n);
  static void ApplyIndents(int32_t& width, int32_t& x, uint32_t left, uint32_t right, uint32_t first,
                           int32_t pixelsPerInch);
  int32_t LayoutPicture(DrawContext& dc, Paragraph& paragraph, TextPosition& p, LineArray& lines,
                        int32_t available);
  void SpaceLine(int32_t& height, int32_t& ascent) const;
  int32_t LayoutBlank(DrawContext& dc, TextPosition& p, uint32_t length, LineArray& lines, int32_t available);
  // Whether a line that does not fit `available` goes on anyway, alone and clipped: only
  // into an empty column, where it could never fit later either.
  bool PlacesTallLine(int32_t used, int32_t available) const {
    return used == 0 && available >= columnHeight_;
  }
  void ResolveHyphenation();
  // How many lines in a row just before the line starting at p ended with an added hyphen.
  int32_t HyphenRunAt(DrawContext& dc, Paragraph& paragraph, const TextPosition& p);
  // Marks the breaks the patterns allow in the word the line [from, fit) ends in; returns
  // where that word begins (breaks before it are not the patterns' to give).
  int32_t MarkEndingWord(Paragraph& paragraph, int32_t from, int32_t fit, int32_t textSize) const;
  void BuildLine(DrawContext& dc, const Paragraph& paragraph, const TextPosition& p, int32_t count, bool hyphen,
                 int32_t width, int32_t indentX, const Measured& measured, LineArray& lines);

  // Of the lines collected for one backward-filled column, the first that is kept at its
  // bottom; clipLast when only the last line is kept, being taller than the column.
  size_t FirstKeptLine(const LineArray& collected, bool* clipLast) const;
  void ApplyHighlight();
  void ClearHighlightMarks();
  void FinishPage();

  std::unique_ptr<ParagraphSource> ownedSource_;
  ParagraphSource* source_;

  int32_t textWidth_ = 1;
  int32_t columnWidth_ = 1;
  int32_t margin_ = 0;
  int32_t columnHeight_ = 1;
  bool justify_ = false;
  bool hyphenate_ = false;
  int32_t lineSpacing_ = 100;
  int32_t orientation_ = 0;

  TextPosition top_;
  TextPosition end_;
  int32_t columns_ = 1;
  std::vector<int32_t> columnLineCounts_;
  LineArray lines_;
  TextPosition highlightStart_;
  int32_t highlightLength_ = 0;

  std::vector<int32_t> cum_;  // cumulative widths of the line being built

  std::string fallbackLanguage_ = "en";
  bool russianPatterns_ = false;
  bool hyphenResolved_ = false;
  std::string hyphenLanguage_;
  const HyphenPatterns* patterns_ = nullptr;
  bool builtinCyrillic_ = true;
  // Line starts met so far, with the number of hyphenated lines in a row just before each,
  // so that a page beginning inside a paragraph keeps counting where the page before stopped.
  std::map<TextPosition, int32_t> hyphenRuns_;
  bool freeText_ = false;  // LayoutText at work
};

}  // namespace korvo
