// Page filling and movement: the columns of a page filled forward from a position or
// backward to one, the highlight, and distances in characters.
#include <algorithm>

#include "layout/draw_context.h"
#include "layout/line_formatter.h"

namespace korvo {

namespace {

// Backward layout lays paragraphs out whole; this bounds the height it asks for.
constexpr int32_t kUnlimitedHeight = 32768;

bool IsNull(const TextPosition& p) { return p.paragraph == 0 && p.offset == 0 && p.part == 0; }

}  // namespace

void LineFormatter::StepForward(TextPosition& p) {
  const int32_t count = source_->ParagraphCount(p.part);
  if (p.paragraph >= 0 && p.paragraph < count && p.offset >= source_->ParagraphLength(p.part, p.paragraph)) {
    p = TextPosition(p.paragraph + 1, 0, p.part);
  }
}

void LineFormatter::StepBackward(TextPosition& p) {
  if (p.paragraph <= 0) return;
  const int32_t count = source_->ParagraphCount(p.part);
  if (p.paragraph < count) {
    if (p.offset == 0) p = TextPosition(p.paragraph - 1, source_->ParagraphLength(p.part, p.paragraph - 1), p.part);
  } else if (count > 0) {
    p = TextPosition(count - 1, source_->ParagraphLength(p.part, count - 1), p.part);
  }
}

void LineFormatter::SetTop(const TextPosition& position) {
  TextPosition q = position;
  const int32_t parts = source_->PartCount();
  if (q.part >= parts) q.part = parts - 1;
  // Part -1 is the dictionary; it stays only while the book has one to show.
  if (q.part < -1 || (q.part == -1 && source_->ParagraphCount(-1) <= 0)) q.part = 0;
  const int32_t count = source_->ParagraphCount(q.part);
  if (q.paragraph >= count) q.paragraph = count - 1;
  if (q.paragraph < 0) q.paragraph = 0;
  const int32_t length = source_->ParagraphLength(q.part, q.paragraph);
  if (q.offset >= length) q.offset = length - 1;
  if (q.offset < 0) q.offset = 0;
  top_ = q;
}

bool LineFormatter::LayoutFrom(DrawContext& dc, TextPosition p) {
  if (p.paragraph < 0) p.paragraph = 0;
  if (p.offset < 0) p.offset = 0;
  StepForward(p);
  const int32_t count = source_->ParagraphCount(p.part);
  if (p.paragraph >= count) return false;
  lines_.clear();
  columnLineCounts_.assign(static_cast<size_t>(columns_), 0);
  top_ = p;
  for (int32_t c = 0; c < columns_; ++c) {
    const size_t before = lines_.size();
    int32_t y = 0;
    while (y < columnHeight_ && p.paragraph < count) {
      Paragraph paragraph = source_->GetParagraph(p.part, p.paragraph);
      const int32_t r = LayoutParagraph(dc, paragraph, p, lines_, columnHeight_ - y);
      if (r < 0) break;
      StepForward(p);
      y += r;
    }
    columnLineCounts_[static_cast<size_t>(c)] = static_cast<int32_t>(lines_.size() - before);
  }
  // The first line starts elsewhere only when a picture had to start again from its top.
  if (!lines_.empty()) top_ = lines_.front().start;
  end_ = p;
  FinishPage();
  return true;
}

bool LineFormatter::NextPage(DrawContext& dc) {
  StepForward(end_);
  if (end_.offset > 0 && end_.paragraph < source_->ParagraphCount(end_.part) &&
      (top_.paragraph != end_.paragraph || top_.part != end_.part)) {
    // A picture cut at the bottom of the page is shown again whole on the next one.
    if (source_->GetParagraph(end_.part, end_.paragraph).flags & para::kPicture) end_.offset = 0;
  }
  return LayoutFrom(dc, end_);
}

size_t LineFormatter::FirstKeptLine(const LineArray& collected, bool* clipLast) const {
  *clipLast = false;
  if (collected.empty()) return 0;
  const size_t last = collected.size() - 1;
  int32_t sum = 0;
  for (size_t k = collected.size(); k-- > 0;) {
    sum += collected[k].height;
    if (sum <= columnHeight_) continue;
    if (k == last) {
      // Taller than the whole column: alone at its top, clipped, as forward layout places it.
      *clipLast = true;
      return last;
    }
    return k + 1;
  }
  return 0;
}

bool LineFormatter::LayoutEndingAt(DrawContext& dc, TextPosition e, const TextPosition& anchor) {
  StepBackward(e);
  if (e.paragraph <= 0 && e.offset <= 0) return false;
  if (source_->ParagraphCount(e.part) <= 0) return false;
  const TextPosition pageEnd = e;
  const TextPosition partStart(0, 0, e.part);
  LineArray page;
  std::vector<int32_t> counts(static_cast<size_t>(columns_), 0);

  for (int32_t c = columns_ - 1; c >= 0; --c) {
    // Paragraphs are laid out from their starts, so their lines break exactly as when paging
    // forward; a paragraph cut by the end keeps its whole text, and the break search near the
    // cut sees the same next character.
    LineArray collected;
    TextPosition p = e;
    StepBackward(p);
    int32_t sum = 0;
    auto collectOne = [&]() {
      if (p.paragraph <= 0 && p.offset <= 0) return false;
      Paragraph paragraph = source_->GetParagraph(p.part, p.paragraph);
      if (p.offset < static_cast<int32_t>(paragraph.length)) {
        paragraph.length = static_cast<uint32_t>(p.offset);
      } else {
        p.offset = static_cast<int32_t>(paragraph.length);
      }
      TextPosition from(p.paragraph, 0, p.part);
      LineArray lines;
      LayoutParagraph(dc, paragraph, from, lines, kUnlimitedHeight);
      for (const LayoutLine& line : lines) sum += line.height;
      collected.insert(collected.begin(), std::make_move_iterator(lines.begin()),
                       std::make_move_iterator(lines.end()));
      p.offset = 0;
      StepBackward(p);
      return true;
    };
    // One line more than fits is collected, so the line just above the column is known.
    while (sum <= columnHeight_ && collectOne()) {
    }
    if (collected.empty()) return LayoutFrom(dc, partStart);  // nothing but skipped pictures before
    bool clipLast = false;
    size_t firstKept = FirstKeptLine(collected, &clipLast);

    if (c == 0 && !IsNull(anchor) && !(collected[firstKept].start < anchor)) {
      // The page would not begin before the anchor (line back under a tall top line): begin
      // one line earlier and fill forward from there, so that the end follows the lines.
      while (firstKept == 0) {
        const size_t had = collected.size();
        if (!collectOne()) return LayoutFrom(dc, partStart);
        firstKept = collected.size() - had;
      }
      return LayoutFrom(dc, collected[firstKept - 1].start);
    }

    if (clipLast) {
      collected.back().height = columnHeight_;
      collected.back().flags |= lineflag::kClipped;
    }
    counts[static_cast<size_t>(c)] = static_cast<int32_t>(collected.size() - firstKept);
    page.insert(page.begin(), std::make_move_iterator(collected.begin() + static_cast<ptrdiff_t>(firstKept)),
                std::make_move_iterator(collected.end()));
    e = page.front().start;
    if (e.paragraph == 0 && e.offset == 0) return LayoutFrom(dc, TextPosition(0, 0, e.part));
  }

  lines_ = std::move(page);
  columnLineCounts_ = std::move(counts);
  top_ = lines_.front().start;
  end_ = pageEnd;
  FinishPage();
  return true;
}

bool LineFormatter::AtEnd() {
  TextPosition e = end_;
  StepForward(e);
  return e.paragraph >= source_->ParagraphCount(e.part);
}

bool LineFormatter::ShowPosition(DrawContext& dc, const TextPosition& q) {
  if (top_ <= q && q < end_) return false;
  if (!LayoutFrom(dc, TextPosition(q.paragraph, 0, q.part))) return true;
  while (top_.paragraph == q.paragraph && !(q < end_)) {
    const TextPosition before = top_;
    if (!ContinueFromEnd(dc) || top_ == before) break;
  }
  return true;
}

TextPosition LineFormatter::DocumentEnd() {
  return TextPosition(source_->ParagraphCount(top_.part), 0, top_.part);
}

ColumnView LineFormatter::ColumnLines(int32_t column) const {
  if (column < 0 || column >= static_cast<int32_t>(columnLineCounts_.size())) return ColumnView(nullptr, 0);
  size_t first = 0;
  for (int32_t i = 0; i < column; ++i) first += static_cast<size_t>(columnLineCounts_[static_cast<size_t>(i)]);
  const int32_t count = columnLineCounts_[static_cast<size_t>(column)];
  if (count <= 0 || first + static_cast<size_t>(count) > lines_.size()) return ColumnView(nullptr, 0);
  return ColumnView(lines_.data() + first, count);
}

int32_t LineFormatter::CharDistance(TextPosition a, TextPosition b) {
  if (b < a) return -CharDistance(b, a);
  const int32_t part = a.part;
  const int32_t count = source_->ParagraphCount(part);
  auto clamp = [&](TextPosition& p) {
    if (p.paragraph < 0) p.paragraph = 0;
    if (p.paragraph >= count) {
      p.paragraph = count;
      p.offset = 0;
      return;
    }
    if (p.offset < 0) p.offset = 0;
    const int32_t length = source_->ParagraphLength(part, p.paragraph);
    if (p.offset > length) p.offset = length;
  };
  clamp(a);
  clamp(b);
  if (a.paragraph == b.paragraph) return b.offset - a.offset;
  int64_t distance = source_->ParagraphLength(part, a.paragraph) - a.offset;
  for (int32_t i = a.paragraph + 1; i < b.paragraph; ++i) distance += source_->ParagraphLength(part, i);
  distance += b.offset;
  return static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
}

bool LineFormatter::SetHighlight(const TextPosition& start, int32_t length) {
  if (length == highlightLength_ && (length == 0 || start == highlightStart_)) return false;
  ClearHighlightMarks();
  highlightStart_ = start;
  highlightLength_ = length;
  ApplyHighlight();
  return true;
}

void LineFormatter::ClearHighlightMarks() {
  for (LayoutLine& line : lines_) {
    for (uint16_t& a : line.attrs) a &= static_cast<uint16_t>(~attr::kHighlight);
  }
}

void LineFormatter::ApplyHighlight() {
  if (highlightLength_ == 0 || highlightStart_.part != top_.part) return;
  int32_t h = highlightStart_.paragraph;
  int32_t o = highlightStart_.offset;
  int32_t n = highlightLength_;
  for (size_t li = 0; li < lines_.size(); ++li) {
    LayoutLine& line = lines_[li];
    const int32_t s = line.start.offset;
    const int32_t size = std::min(line.Size(), static_cast<int32_t>(line.attrs.Count()));
    if (line.start.paragraph == h && o < s + line.length && o + n > s && size > 0) {
      const int32_t from = std::max(o, s) - s;
      const int32_t to = std::min(o + n, s + size) - s;
      for (int32_t j = from; j < to; ++j) line.attrs[static_cast<uint32_t>(j)] |= attr::kHighlight;
      line.flags &= ~lineflag::kPlain;
    } else {
      bool plain = true;
      for (uint16_t a : line.attrs) plain = plain && a == 0;
      if (plain) {
        line.flags |= lineflag::kPlain;
      } else {
        line.flags &= ~lineflag::kPlain;
      }
    }
    if (line.start.paragraph == h && li + 1 < lines_.size() && lines_[li + 1].start.paragraph > h) {
      const int32_t length = source_->ParagraphLength(top_.part, h);
      if (o + n > length) {
        n = o + n - length;
        h += 1;
        o = 0;
      }
    }
  }
}

void LineFormatter::FinishPage() {
  ApplyHighlight();
  LayoutLine marker;
  marker.start = end_;
  lines_.push_back(std::move(marker));
}

}  // namespace korvo
