// Line breaking: one paragraph into laid-out lines, and free text for the popup box.
#include "layout/line_formatter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <climits>

#include "layout/draw_context.h"
#include "layout/font_cache.h"
#include "layout/hyphen_language.h"
#include "layout/hyphen_patterns.h"
#include "layout/hyphenation.h"

namespace korvo {

namespace {

constexpr int32_t kNarrowestLine = 50;
constexpr int32_t kMinSliceHeight = 16;
// How far a wrapped line of a ragged paragraph (a verse line) hangs in, in 1/25 inch.
constexpr uint32_t kHangingIndent = 8;

bool IsDash(char16_t c) { return c == u'-' || c == 0x2013 || c == 0x2014; }

bool IsSpaceOrLetter(char16_t c) { return c == u' ' || u_isalpha(c); }

// The letters the built-in rule marks (the Cyrillic of MarkHyphenation).
bool IsBuiltinLetter(char16_t c) { return c >= 0x0401 && c <= 0x0491; }

constexpr int32_t kMostHyphensInARow = 2;
constexpr int32_t kShortestLastPiece = 4;       // letters of a paragraph's last word alone on a line
constexpr size_t kRememberedLineStarts = 8192;  // then the memory starts again
constexpr size_t kScriptSample = 4000;          // letters looked at to tell a book's script

// Whether a break before text[at] would leave fewer than four letters for the paragraph's last
// line (the tail of its last word, alone or with a short word after it).
bool LeavesRunt(const char16_t* text, int32_t at, int32_t textSize) {
  int32_t letters = 0;
  for (int32_t k = at; k < textSize && letters < kShortestLastPiece; ++k) {
    if (u_isalpha(text[k])) ++letters;
  }
  return letters < kShortestLastPiece;
}

SharedArray<char16_t> Spaces(int32_t n) {
  SharedArray<char16_t> text(static_cast<uint32_t>(n));
  std::fill(text.begin(), text.end(), u' ');
  return text;
}

template <typename T>
SharedArray<T> Zeros(int32_t n) {
  SharedArray<T> a(static_cast<uint32_t>(n));
  std::fill(a.begin(), a.end(), T(0));
  return a;
}

}  // namespace

// source_ is initialised from ownedSource_, so ownedSource_ must stay declared before it in the
// class.
LineFormatter::LineFormatter(Book* book)
    : ownedSource_(std::make_unique<BookParagraphs>(book)), source_(ownedSource_.get()) {}

LineFormatter::LineFormatter(ParagraphSource* source) : source_(source) {}

LineFormatter::~LineFormatter() = default;

void LineFormatter::SetGeometry(int32_t columnWidth, int32_t margin, int32_t columnHeight, int32_t columns,
                                int32_t orientation) {
  columnWidth_ = columnWidth;
  margin_ = margin;
  const int64_t text = static_cast<int64_t>(columnWidth) - 2 * static_cast<int64_t>(margin);
  textWidth_ = text <= 0 ? 1 : static_cast<int32_t>(std::min<int64_t>(text, INT32_MAX));
  columnHeight_ = columnHeight < 1 ? 1 : columnHeight;
  columns_ = columns < 1 ? 1 : columns;
  orientation_ = orientation;
  hyphenRuns_.clear();
}

void LineFormatter::SetHyphenLanguage(const std::string& fallback, bool russianPatterns) {
  fallbackLanguage_ = fallback;
  russianPatterns_ = russianPatterns;
  hyphenResolved_ = false;
  hyphenRuns_.clear();
}

void LineFormatter::ResolveHyphenation() {
  if (hyphenResolved_) return;
  hyphenResolved_ = true;
  const std::string declared = source_->Language();
  Script script = Script::kNone;
  if (PrimaryLanguage(declared).empty()) {
    std::u16string sample;
    const int32_t count = source_->ParagraphCount(0);
    for (int32_t i = 0; i < count && sample.size() < kScriptSample; ++i) {
      const Paragraph paragraph = source_->GetParagraph(0, i);
      if (paragraph.flags & para::kPicture) continue;
      sample.append(paragraph.text.Data(), std::min<size_t>(paragraph.text.Count(), kScriptSample));
    }
    script = ScriptOf(sample.data(), sample.size());
  }
  hyphenLanguage_ = HyphenLanguage(declared, script, fallbackLanguage_);
  const bool russian = PrimaryLanguage(hyphenLanguage_) == "ru";
  patterns_ = russian && !russianPatterns_ ? nullptr : HyphenPatterns::For(hyphenLanguage_);
  // Cyrillic words in a book of another script still get the built-in rule.
  builtinCyrillic_ = !patterns_ || !patterns_->Cyrillic();
}

const std::string& LineFormatter::HyphenationLanguage() {
  ResolveHyphenation();
  return hyphenLanguage_;
}

const HyphenPatterns* LineFormatter::Patterns() {
  ResolveHyphenation();
  return patterns_;
}

int32_t LineFormatter::HyphenRunAt(DrawContext& dc, Paragraph& paragraph, const TextPosition& p) {
  if (p.offset <= 0) return 0;
  auto it = hyphenRuns_.find(p);
  if (it == hyphenRuns_.end()) {
    // A page that begins inside a paragraph nobody has laid out yet: lay it out whole once, out
    // of sight, to learn how its lines end.
    TextPosition start(p.paragraph, 0, p.part);
    LineArray scratch;
    LayoutParagraph(dc, paragraph, start, scratch, INT32_MAX / 2);
    it = hyphenRuns_.find(p);
  }
  return it == hyphenRuns_.end() ? 0 : it->second;
}

int32_t LineFormatter::MarkEndingWord(Paragraph& paragraph, int32_t from, int32_t fit, int32_t textSize) const {
  const char16_t* text = paragraph.text.Data();
  int32_t end = fit;
  if (end >= textSize || !u_isalpha(text[end])) {
    // The line ends before punctuation: the word is the one the punctuation follows.
    while (end > from && text[end - 1] != u' ' && !u_isalpha(text[end - 1])) --end;
    if (end == from || !u_isalpha(text[end - 1])) return fit;
  } else {
    if (fit == from || !u_isalpha(text[fit - 1])) return fit;  // the line ends between words
    while (end < textSize && u_isalpha(text[end])) ++end;
  }
  int32_t start = std::min(end, fit) - 1;
  while (start > 0 && u_isalpha(text[start - 1])) --start;
  if (start < 0) start = 0;
  patterns_->MarkWord(text, paragraph.attrs.Data(), start, end);
  return start;
}

// Left and first-line indents move x and narrow the width; the right indent only narrows it. At 96
// pixels per inch a first indent of 3 gives 96 * 3 / 25 = 11 pixels, so a width of 300 becomes 289
// with x at 11.
void LineFormatter::ApplyIndents(int32_t& width, int32_t& x, uint32_t left, uint32_t right, uint32_t first,
                                 int32_t pixelsPerInch) {
  const int64_t ppi = pixelsPerInch;
  int64_t shift = ppi * (static_cast<int64_t>(left) + first) / 25;
  // The left edge gives way first: with width 60 and a shift of 38, the shift is cut to 10 and the
  // line keeps 50.
  if (width - shift < kNarrowestLine) shift = width - kNarrowestLine;
  if (shift < 0) shift = 0;  // a column already narrower than the narrowest line keeps its edge
  width -= static_cast<int32_t>(shift);
  x += static_cast<int32_t>(shift);
  int64_t w = width - ppi * right / 25;
  width = w < kNarrowestLine ? kNarrowestLine : static_cast<int32_t>(w);
}

// Measures from `from` until the width or the n characters run out. Afterwards cum_[k] is the
// width of the line's first k characters; the caller sets cum_[0] and sizes cum_ for n + 1 values.
// Height and ascent come from the tallest content met.
LineFormatter::Measured LineFormatter::MeasureRuns(DrawContext& dc, const Paragraph& paragraph, int32_t from,
                                                    int32_t width, int32_t n) {
  Measured m;
  const char16_t* text = paragraph.text.Data();
  const uint16_t* attrs = paragraph.attrs.Data();
  int32_t* cum = cum_.data();
  int32_t avail = width;
  int32_t sum = 0;
  int32_t count = 0;
  const int32_t end = from + n;
  int32_t i = from;
  while (i < end && avail > 0) {
    const uint16_t a = attrs[i];
    if (a & attr::kPicture) {
      int32_t advance = 0;
      // For a picture inside the text, the character is an index into refs. If the picture cannot
      // be had, the character still counts, with no width.
      const uint32_t k = text[i];
      PictureInfo info;
      if (k < paragraph.refs.Count() &&
          source_->GetPicture(paragraph.refs[k].target, dc.BackColor(), avail, columnHeight_, orientation_, &info)) {
        // The picture stands on the baseline, so the part below it is kept: with height 15 and
        // ascent 12, a picture 40 high gives height 43 and ascent 40.
        if (info.height > m.ascent) {
          m.lineHeight += info.height - m.ascent;
          m.ascent = info.height;
        }
        advance = info.width;
      }
      cum[count + 1] = sum + advance;
      ++count;
      if (++i == end) break;
      sum += advance;
      avail -= advance;
      continue;
    }
    int32_t runEnd = i + 1;
    while (runEnd < end && ((attrs[runEnd] ^ a) & attr::kFontMask) == 0) ++runEnd;
    // The metrics are taken before measuring, so a line has a proper height even when not one
    // character of its first run fits.
    dc.SelectFont(attr::SizeStep(a), a & fontflag::kAttributeMask, true);
    const LineMetrics metrics = dc.GetLineMetrics();
    if (metrics.height > m.lineHeight) {
      m.lineHeight = metrics.height;
      m.ascent = metrics.ascent;
    }
    // A long run is measured a piece at a time, each piece about as many characters as could
    // possibly fit, so a long paragraph is not measured to its end for every one of its lines.
    bool stop = false;
    while (i < runEnd) {
      // With 300 pixels left, a piece is at most 166 characters.
      const int32_t piece = std::min(runEnd - i, avail / 2 + 16);
      int32_t total = 0;
      const int32_t fit = dc.MeasureText(text + i, piece, avail, cum + count + 1, &total);
      if (fit <= 0) {
        stop = true;
        break;
      }
      // The extents are counted from the start of the piece; adding sum makes them count from the
      // start of the line.
      for (int32_t j = 0; j < fit; ++j) cum[count + 1 + j] += sum;
      count += fit;
      i += fit;
      if (i == end) {
        stop = true;
        break;
      }
      sum += total;
      avail -= total;
      if (fit < piece || avail <= 0) {
        stop = true;
        break;
      }
    }
    if (stop) break;
  }
  m.count = count;
  return m;
}

void LineFormatter::SpaceLine(int32_t& height, int32_t& ascent) const {
  if (lineSpacing_ == 100) return;
  const int64_t spaced = std::max<int64_t>(1, (static_cast<int64_t>(height) * lineSpacing_ + 50) / 100);
  const int32_t change = static_cast<int32_t>(std::min<int64_t>(spaced, INT32_MAX / 2)) - height;
  // Room added goes half above the text and half below it. Room taken goes from above the
  // baseline: lines are painted from the top down, each over its own background, so glyphs
  // that reach above their line stay visible while descenders below it would be covered.
  ascent = std::max(0, ascent + (change > 0 ? change / 2 : change));
  height += change;
}

int32_t LineFormatter::LayoutBlank(DrawContext& dc, TextPosition& p, uint32_t length, LineArray& lines,
                                   int32_t available) {
  dc.SelectFont(0, 0, true);
  const LineMetrics metrics = dc.GetLineMetrics();
  LayoutLine line;
  line.start = p;
  line.height = metrics.height;
  line.ascent = metrics.ascent;
  SpaceLine(line.height, line.ascent);
  if (available < line.height) {
    if (!PlacesTallLine(0, available)) return -1;
    line.height = available;
    line.flags |= lineflag::kClipped;
  }
  lines.push_back(std::move(line));
  // Never stand still, even on a paragraph that has no characters at all.
  p.offset = length == 0 ? 1 : static_cast<int32_t>(length);
  return lines.back().height;
}

int32_t LineFormatter::LayoutParagraph(DrawContext& dc, Paragraph& paragraph, TextPosition& p, LineArray& lines,
                                       int32_t available) {
  if (available <= 0) return 0;
  if (paragraph.flags & para::kPicture) return LayoutPicture(dc, paragraph, p, lines, available);
  const int32_t textSize = static_cast<int32_t>(std::min(paragraph.text.Count(), paragraph.attrs.Count()));
  const int32_t length = std::min(static_cast<int32_t>(paragraph.length), textSize);
  if (length == 0 || (length == 1 && paragraph.text[0] == u' ')) {
    return LayoutBlank(dc, p, static_cast<uint32_t>(length), lines, available);
  }
  if (p.offset < 0) p.offset = 0;
  int32_t hyphenRun = 0;
  // Only a paragraph seen whole tells where its lines start: a shortened one (backward layout)
  // may end its last line otherwise.
  const bool whole = length == textSize && !freeText_;
  if (hyphenate_) {
    ResolveHyphenation();
    if (builtinCyrillic_) MarkHyphenation(paragraph);
    hyphenRun = HyphenRunAt(dc, paragraph, p);
  }
  if (static_cast<int32_t>(cum_.size()) < length + 1) cum_.resize(static_cast<size_t>(length) + 1);
  const char16_t* text = paragraph.text.Data();
  const uint16_t* attrs = paragraph.attrs.Data();
  const bool ragged = para::IsRagged(paragraph.flags);
  const bool aside = !ragged && (paragraph.flags & (para::kRight | para::kCenter)) != 0;
  int32_t y = 0;
  while (p.offset < length) {
    int32_t width = textWidth_;
    int32_t x = 0;
    uint32_t first = p.offset == 0 && !aside ? paragraph.firstIndent : 0;
    if (ragged && p.offset > 0) first = kHangingIndent;
    ApplyIndents(width, x, paragraph.leftIndent, paragraph.rightIndent, first, dc.PixelsPerInch());
    cum_[0] = 0;
    Measured measured = MeasureRuns(dc, paragraph, p.offset, width, length - p.offset);
    SpaceLine(measured.lineHeight, measured.ascent);
    bool clipped = false;
    if (y + measured.lineHeight > available) {
      if (!PlacesTallLine(y, available)) return -1;
      measured.lineHeight = available;
      clipped = true;
    }
    int32_t count = measured.count;
    if (count == 0) {
      // The first character goes on the line even though it does not fit.
      int32_t extent = 0;
      int32_t total = 0;
      dc.MeasureText(text + p.offset, 1, INT_MAX, &extent, &total);
      count = 1;
      cum_[1] = total;
    }
    bool hyphen = false;
    if (p.offset + count < textSize) {
      const char16_t* at = text + p.offset;
      const uint16_t* atAttrs = attrs + p.offset;
      // The patterns' breaks count only inside the word the line runs into; the built-in
      // rule's marks anywhere.
      const int32_t patternWord =
          hyphenate_ && patterns_ ? MarkEndingWord(paragraph, p.offset, p.offset + count, textSize) - p.offset : 0;
      // After two hyphenated lines in a row a third is taken only when the line has no other break.
      for (int pass = hyphenRun >= kMostHyphensInARow ? 0 : 1; pass < 2; ++pass) {
        const bool mayHyphenate = hyphenate_ && pass == 1;
        int32_t chosen = 0;
        for (int32_t i = count; i >= 1; --i) {
          if (at[i] == u' ') {
            chosen = i;
            break;
          }
          if (i < count && IsDash(at[i]) && IsSpaceOrLetter(at[i + 1])) {
            chosen = i + 1;
            break;
          }
          if (mayHyphenate && (atAttrs[i] & attr::kHyphenPoint) && cum_[i] + dc.HyphenWidth() <= width &&
              (i >= patternWord || (builtinCyrillic_ && IsBuiltinLetter(at[i]))) &&
              !LeavesRunt(text, p.offset + i, textSize)) {
            chosen = i;
            hyphen = true;
            break;
          }
        }
        if (chosen > 0) {
          count = chosen;
          break;
        }
      }
    }
    BuildLine(dc, paragraph, p, count, hyphen, width, x, measured, lines);
    if (clipped) lines.back().flags |= lineflag::kClipped;
    p.offset += count;
    while (p.offset < length && text[p.offset] == u' ') ++p.offset;
    hyphenRun = hyphen ? hyphenRun + 1 : 0;
    if (hyphenate_ && whole) {
      if (hyphenRuns_.size() >= kRememberedLineStarts) hyphenRuns_.clear();
      hyphenRuns_[p] = hyphenRun;
    }
    y += measured.lineHeight;
    if (y >= available) break;
  }
  return y;
}

void LineFormatter::BuildLine(DrawContext& dc, const Paragraph& paragraph, const TextPosition& p, int32_t count,
                              bool hyphen, int32_t width, int32_t indentX, const Measured& measured,
                              LineArray& lines) {
  const int32_t textSize = static_cast<int32_t>(std::min(paragraph.text.Count(), paragraph.attrs.Count()));
  const int32_t* cum = cum_.data();
  const int32_t used = cum[count];
  const uint8_t align = paragraph.flags;
  LayoutLine line;
  line.start = p;
  line.height = measured.lineHeight;
  line.ascent = measured.ascent;
  line.length = count;
  line.x = indentX;
  const int32_t size = count + (hyphen ? 1 : 0);
  line.widths = SharedArray<int32_t>(static_cast<uint32_t>(size));
  int32_t* widths = line.widths.Data();
  for (int32_t j = 0; j < count; ++j) widths[j] = cum[j + 1] - cum[j];
  line.attrs = SharedArray<uint16_t>(paragraph.attrs.Data() + p.offset, static_cast<uint32_t>(count));
  if (p.offset == 0 && count == textSize) {
    // The whole paragraph on one line: aligned, never justified. Its text is shared as it is.
    if (paragraph.text.Count() == static_cast<uint32_t>(count)) {
      line.text = paragraph.text;
    } else {
      line.text = SharedArray<char16_t>(paragraph.text.Data(), static_cast<uint32_t>(count));
    }
    line.flags = lineflag::kFirst | lineflag::kLast;
    if (used < width && !para::IsRagged(align)) {
      if (align & para::kCenter) {
        line.x += (width - used) / 2;
      } else if (align & para::kRight) {
        line.x += width - used;
      }
    }
  } else {
    line.text = SharedArray<char16_t>(static_cast<uint32_t>(size));
    std::copy(paragraph.text.Data() + p.offset, paragraph.text.Data() + p.offset + count, line.text.Data());
    line.flags = (p.offset == 0 ? lineflag::kFirst : 0) | (p.offset + count == textSize ? lineflag::kLast : 0);
    int32_t room = width;
    if (hyphen) {
      const int32_t hyphenWidth = dc.HyphenWidth();
      line.text[count] = u'-';
      widths[count] = hyphenWidth;
      room -= hyphenWidth;
    }
    if (used < width && !para::IsRagged(align)) {
      if (align & para::kCenter) {
        line.x += (room - used) / 2;
      } else if (align & para::kRight) {
        line.x += room - used;
      } else if ((justify_ || (align & para::kJustify)) && !(line.flags & lineflag::kLast) && count > 0) {
        // Spaces the line ends with (a double space before the break) get no width, so the
        // last glyph reaches the right edge.
        int32_t visible = count;
        while (visible > 0 && line.text[visible - 1] == u' ') --visible;
        int32_t spaces = 0;
        for (int32_t j = 0; j < visible; ++j) spaces += line.text[j] == u' ';
        const int32_t extra = room - cum[visible];
        if (spaces > 0 && extra > 0) {
          const int32_t each = extra / spaces;
          int32_t more = extra % spaces;
          for (int32_t j = 0; j < visible; ++j) {
            if (line.text[j] != u' ') continue;
            widths[j] += each;
            if (more > 0) {
              ++widths[j];
              --more;
            }
          }
          for (int32_t j = visible; j < count; ++j) widths[j] = 0;
        }
      }
    }
  }
  if (hyphen) {
    SharedArray<uint16_t> attrs(static_cast<uint32_t>(size));
    std::copy(line.attrs.begin(), line.attrs.end(), attrs.Data());
    attrs[count] = count > 0 ? attrs[count - 1] : 0;
    line.attrs = std::move(attrs);
  }
  for (uint16_t& a : line.attrs) a &= static_cast<uint16_t>(~attr::kHyphenPoint);
  lines.push_back(std::move(line));
}

// Cuts a picture into horizontal slices, each a line of its own, so that a picture can continue in
// another column. Slice k starts at text offset k, which lets an ordinary position name a place
// inside the picture.
int32_t LineFormatter::LayoutPicture(DrawContext& dc, Paragraph& paragraph, TextPosition& p, LineArray& lines,
                                     int32_t available) {
  const int32_t length = static_cast<int32_t>(paragraph.length);
  PictureInfo info;
  if (paragraph.refs.Count() == 0 ||
      !source_->GetPicture(paragraph.refs[0].target, dc.BackColor(), columnWidth_, columnHeight_, orientation_,
                           &info) ||
      info.height <= 0) {
    // Without a usable picture the paragraph is passed over and takes no height.
    p.offset += length;
    return 0;
  }
  const int32_t w = info.width;
  const int32_t h = info.height;
  // Slices are cut by the paragraph's whole text, so a paragraph shortened by backward layout
  // is cut exactly as forward layout cuts it.
  const int32_t textSize = std::max<int32_t>(1, static_cast<int32_t>(paragraph.text.Count()));
  // Rounded up so that the slices cover the picture. Height 100 over 50 characters gives 2, raised
  // to 16: seven slices, the last 4 high.
  int32_t sliceHeight = (h + textSize - 1) / textSize;
  if (sliceHeight < kMinSliceHeight) sliceHeight = kMinSliceHeight;
  if (sliceHeight > h) sliceHeight = h;
  const int32_t slices = std::min((h + sliceHeight - 1) / sliceHeight, textSize);
  // A position stored for another column size may lie past the slices the picture has now.
  if (p.offset >= slices || p.offset < 0) p.offset = 0;
  const std::u16string name = paragraph.refs[0].target ? paragraph.refs[0].target : u"";
  int32_t y = 0;
  bool placed = false;
  for (int32_t k = p.offset; k < slices && k < length; ++k) {
    const bool last = k == slices - 1;
    // The last slice takes all remaining characters, so p.offset reaches the paragraph's end even
    // with fewer slices than characters.
    const int32_t cover = last ? std::min(textSize, length) - k : 1;
    LayoutLine line;
    line.start = p;
    line.flags = lineflag::kPicture;
    // Centred in the whole column, but x counts from the text edge, so it can be negative: column
    // 400, picture 380 and margin 20 give -10.
    line.x = (columnWidth_ - w) / 2 - margin_;
    line.height = last ? h - k * sliceHeight : sliceHeight;
    line.ascent = columnWidth_;
    line.length = cover;
    line.picture = name;
    line.sliceTop = k * sliceHeight;
    line.pictureMaxHeight = columnHeight_;
    if (y + line.height > available) {
      if (!PlacesTallLine(y, available)) break;
      line.height = available;
      line.flags |= lineflag::kClipped;
    }
    // Zero-width spaces stand in for the characters covered, so the arrays agree with the line's
    // length.
    line.text = Spaces(cover);
    line.attrs = Zeros<uint16_t>(cover);
    line.widths = Zeros<int32_t>(cover);
    y += line.height;
    lines.push_back(std::move(line));
    placed = true;
    p.offset += cover;
    if (y >= available) break;
  }
  // Unlike LayoutParagraph's text loop, this reports the height of the slices placed even if the
  // next one did not fit; -1 means none was.
  return placed ? y : -1;
}

void LineFormatter::LayoutText(DrawContext& dc, int32_t& width, int32_t& height, uint16_t attribute,
                               const char16_t* text, int32_t length, LineArray& out) {
  out.clear();
  const int32_t savedWidth = textWidth_;
  const bool savedJustify = justify_;
  const int32_t savedSpacing = lineSpacing_;
  textWidth_ = width > 0 ? width : 1;
  justify_ = false;
  lineSpacing_ = 100;  // the popup box is set in its own lines, not the page's
  freeText_ = true;  // its pieces are no paragraphs of the book: nothing to remember of their lines
  const int32_t maximum = height;
  int32_t used = 0;
  int32_t i = 0;
  while (i < length && used < maximum) {
    while (i < length && (text[i] == u'\r' || text[i] == u'\n')) ++i;
    const int32_t from = i;
    while (i < length && text[i] != u'\r' && text[i] != u'\n') ++i;
    if (i == from) break;
    Paragraph piece;
    piece.text = SharedArray<char16_t>(text + from, static_cast<uint32_t>(i - from));
    piece.attrs = SharedArray<uint16_t>(static_cast<uint32_t>(i - from));
    std::fill(piece.attrs.begin(), piece.attrs.end(), static_cast<uint16_t>(attribute & attr::kSizeMask));
    piece.length = static_cast<uint32_t>(i - from);
    piece.firstIndent = 3;
    const size_t before = out.size();
    TextPosition position;
    const int32_t r = LayoutParagraph(dc, piece, position, out, maximum - used);
    if (r < 0) {
      for (size_t k = before; k < out.size(); ++k) used += out[k].height;
      break;
    }
    used += r;
  }
  textWidth_ = savedWidth;
  justify_ = savedJustify;
  lineSpacing_ = savedSpacing;
  freeText_ = false;

  int32_t usedWidth = 0;
  int32_t smallestX = INT_MAX;
  for (const LayoutLine& line : out) {
    usedWidth = std::max(usedWidth, line.x + line.Advance(line.Size()));
    smallestX = std::min(smallestX, line.x);
  }
  if (!out.empty() && smallestX > 0) {
    for (LayoutLine& line : out) line.x -= smallestX;
    usedWidth -= smallestX;
  }
  width = usedWidth;
  height = used;
}

}  // namespace korvo
