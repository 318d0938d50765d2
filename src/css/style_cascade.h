#pragma once
// The cascade: which declarations of which sheets apply to an element, which of them wins for
// each property (origin and "!important", then specificity, then order), and the element's
// computed style from them and its parent's.
//
// How a format uses the room:
//   1. Read each style sheet of the book once, as the book links it:
//        auto sheet = std::make_shared<const StyleSheet>(SheetText(bytes));
//      and the sheets its Imports() name, resolved against the sheet's own address (once each:
//      a sheet that imports itself, directly or not, must not be read again). A "link" or
//      "style" whose "media" attribute fails MediaApplies is left out.
//   2. For each chapter, a StyleCascade holding, in order, the reader's defaults
//      (HtmlDefaults(), or the format's own sheet of Origin::kReader), then the chapter's
//      sheets and "style" elements in document order, every import just before the sheet that
//      imports it. Chapters that link the same sheets (most books) share one cascade, and so
//      the work it keeps. When the user turned the book's styles off, only the reader's.
//   3. While walking the chapter's elements, ask for each one's style, giving the parent's:
//        css::ComputedStyle style = cascade.Compute(element, &parentStyle, styleAttribute);
//      An element whose display is none is not shown, nor anything inside it: its children
//      need no style. The element passed in implements StyledElement over the format's own
//      node (an entry of its stack of open elements will do), parents included.
//   4. Turn the style into the reader's: SizeStep(style.fontSize, bodyStyle.fontSize) for the
//      attribute word, Bold(), italic, underline from textDecoration, the indents (units of
//      1/25 inch, as ElementStyle has them), space before and after from the margins, and so
//      on; what the user set in the reader's own styles goes over it.
//
// Speed. Rules are filed under the id, else a class, else the element name of the compound
// their selector ends in, so an element is matched only against rules that can apply to it;
// a rule that asks for ancestors is passed over at once when a filter of the names, ids and
// classes of the element's ancestors shows that one of those it asks for is not there.
// The styles computed are kept, keyed by what decides them (the rules that matched, the style
// attribute, the parent's style), so the many elements alike cost one computation.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "css/computed_style.h"
#include "css/style_sheet.h"
#include "css/styled_element.h"

namespace korvo::css {

class StyleCascade {
 public:
  StyleCascade() = default;
  StyleCascade(const StyleCascade&) = delete;
  StyleCascade& operator=(const StyleCascade&) = delete;

  // Adds a sheet after those added before: of two rules alike, the later wins.
  void Add(std::shared_ptr<const StyleSheet> sheet);

  // The style of `element`, whose parent has `parent` (null for the root). `styleAttribute` is
  // the element's "style" attribute, which counts as the book's, above any selector.
  ComputedStyle Compute(const StyledElement& element, const ComputedStyle* parent,
                        std::string_view styleAttribute = {});

 private:
  static constexpr size_t kAncestorKeys = 4;
  struct Entry {
    const Selector* selector;
    const Declaration* declarations;
    uint32_t count;
    uint32_t specificity;
    uint32_t order;
    Origin origin;
    uint32_t ancestorKeys[kAncestorKeys];  // of names, ids and classes ancestors must have; 0 for none
    bool keyOnly;  // the element's own compound is nothing but the key it is filed under
  };
  // A Bloom filter of the keys of an element's ancestors.
  struct AncestorFilter {
    uint64_t bits[8];
    void Add(uint32_t key);
    bool MayHave(uint32_t key) const;
  };
  struct Remembered {
    bool rooted;  // the element had no parent
    ComputedStyle parent;
    std::vector<uint32_t> matched;
    std::string styleAttribute;
    ComputedStyle style;
  };
  // What a look-up finds first, kept together so that passing over a rule touches only this.
  struct Candidate {
    uint32_t entry;
    uint32_t ancestorKey;  // the first of the entry's
    bool simple;           // a key-only compound by itself: it matches where it is filed
  };
  using Candidates = std::vector<Candidate>;
  using Index = std::unordered_map<std::string_view, Candidates>;

  void Gather(const Index& index, std::string_view key, const StyledElement& element);
  void Gather(const Candidates& candidates, const StyledElement& element);
  bool SubjectMatches(const Compound& subject, const StyledElement& element) const;
  const AncestorFilter& Ancestors(const StyledElement& element);
  uint64_t Key(const ComputedStyle* parent, std::string_view styleAttribute) const;

  std::vector<std::shared_ptr<const StyleSheet>> sheets_;
  std::vector<Entry> entries_;
  Index byId_;
  Index byClass_;
  Index byTag_;
  Candidates universal_;
  uint32_t rules_ = 0;

  std::unordered_map<uint64_t, Remembered> remembered_;
  std::vector<uint32_t> matched_;  // of the element at hand, sorted
  std::vector<std::string_view> classes_;  // sorted, each once
  std::string lowerName_;
  std::string_view id_;
  AncestorFilter ancestors_;
  bool ancestorsKnown_ = false;
};

}  // namespace korvo::css
