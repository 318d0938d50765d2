/*
 * Keeps a running sum of paragraph lengths that must match each paragraph's start and, at the end,
 * the part's length.
 */
#include "document_walk.h"

#include "fuzz_target.h"

namespace korvo::fuzz {

void WalkPart(Document& document, int32_t part, const char* target,
              const std::function<void(const Reference&)>& link) {
  document.PartName(part);
  const int32_t count = document.ParagraphCount(part);
  int32_t shown = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t length = document.ParagraphLength(part, i);
    KORVO_CHECK(target, length >= 0);
    KORVO_CHECK(target, document.ParagraphStart(part, i) == shown);
    Paragraph p = document.GetParagraph(part, i);
    KORVO_CHECK(target, static_cast<int32_t>(p.length) == length);
    for (uint32_t k = 0; k < p.refs.Count(); ++k) {
      const Reference& r = p.refs[k];
      KORVO_CHECK(target, r.target != nullptr);
      KORVO_CHECK(target, r.start >= 0 && r.length >= 0 && static_cast<uint32_t>(r.start + r.length) <= p.length);
      link(r);
    }
    // An empty paragraph shares its start with the next one: lengths 3, 0, 4 start at 0, 3, 3, so
    // only paragraphs with text are looked up by offset.
    if (length > 0) KORVO_CHECK(target, document.FindParagraph(part, shown) == i);
    shown += length;
  }
  KORVO_CHECK(target, shown == document.PartLength(part));
  // At most 64 paragraphs: of 100, indexes 99 down to 36.
  for (int32_t i = count - 1; i >= 0 && i >= count - 64; --i) {
    KORVO_CHECK(target, static_cast<int32_t>(document.GetParagraph(part, i).length) ==
                            document.ParagraphLength(part, i));
  }
  // One index and one offset past the end; the answers are ignored, the calls need only return.
  document.GetParagraph(part, count);
  document.FindParagraph(part, shown + 1);
}

}  // namespace korvo::fuzz
