/*
 * Computes an element's style from the sheets added so far and its style attribute. Add files each
 * matchable selector in one index by id, class or name, and Compute looks up only the lists the
 * element can belong to, dropping candidates with a filter of its ancestors before walking the
 * tree. The matched entries, the parent's style and the style attribute together key a memory of
 * finished styles; on a miss, the strongest declaration of each property goes to ComputeStyle.
 * Compute keeps its working data in members, so calls on one cascade must not overlap.
 */
#include "css/style_cascade.h"

#include <algorithm>
#include <utility>

#include "css/declaration.h"

namespace korvo::css {

namespace {

// The styles kept: enough for every kind of element of a book many times over; past it they
// are forgotten all at once, which costs only their computing again.
constexpr size_t kMostRemembered = 8192;
// Thirty bits, the width of both the order and the specificity in Priority.
constexpr uint32_t kLargestOrder = (1u << 30) - 1;

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The order of the cascade: the reader's, the user's and the book's declarations, then the
// book's, the user's and the reader's important ones.
uint64_t Rank(Origin origin, bool important) {
  const uint64_t normal = origin == Origin::kReader ? 0 : origin == Origin::kUser ? 1 : 2;
  return important ? 5 - normal : normal;
}

// What decides between two declarations of a property: the larger wins.
uint64_t Priority(Origin origin, bool important, bool inStyleAttribute, uint32_t specificity, uint32_t order) {
  // Rank takes bits 61 to 63, the style attribute bit 60, specificity bits 30 to 59 and order bits
  // 0 to 29. A higher field outweighs all the lower ones together: "h1.title" with 1025 beats "h1"
  // with 1 however late the latter comes, if rank and place are equal.
  return Rank(origin, important) << 61 | static_cast<uint64_t>(inStyleAttribute) << 60 |
         static_cast<uint64_t>(specificity & kLargestOrder) << 30 | (order & kLargestOrder);
}

// The result depends on the order of the values mixed in.
void Mix(uint64_t* hash, uint64_t value) { *hash = (*hash ^ value) * 0x100000001b3ull; }

// The values seed the hash, so that "note" as a name, an id and a class starts from different
// states.
enum class KeyKind : uint32_t { kTag = 0x811c9dc5u, kId = 0x2f1d3a97u, kClass = 0x5bd1e995u };

// The filter's key of an element name (any case), id or class; never 0.
uint32_t KeyOf(KeyKind kind, std::string_view text) {
  uint32_t hash = static_cast<uint32_t>(kind);
  for (char c : text) {
    if (kind == KeyKind::kTag && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    hash = (hash ^ static_cast<uint8_t>(c)) * 0x01000193u;
  }
  return hash | 1;
}

// Passes views into `names`, skips empty words and keeps repeats.
template <typename Each>
void ForEachClass(std::string_view names, Each each) {
  for (size_t at = 0; at < names.size();) {
    while (at < names.size() && IsAsciiSpace(names[at])) ++at;
    const size_t start = at;
    while (at < names.size() && !IsAsciiSpace(names[at])) ++at;
    if (at > start) each(names.substr(start, at - start));
  }
}

}  // namespace

void StyleCascade::AncestorFilter::Add(uint32_t key) {
  // Each key sets two bits, chosen by separate parts of the key. Key 132737 sets bit 1 of word 2
  // and bit 3 of word 4.
  bits[(key >> 6) & 7] |= 1ull << (key & 63);
  bits[(key >> 15) & 7] |= 1ull << ((key >> 9) & 63);
}

bool StyleCascade::AncestorFilter::MayHave(uint32_t key) const {
  // Both bits must be set. False proves that the key was not added; true may come from other keys,
  // so it is only a reason to look closer.
  return (bits[(key >> 6) & 7] >> (key & 63) & 1) && (bits[(key >> 15) & 7] >> ((key >> 9) & 63) & 1);
}

void StyleCascade::Add(std::shared_ptr<const StyleSheet> sheet) {
  if (!sheet) return;
  remembered_.clear();
  for (const StyleRule& rule : sheet->Rules()) {
    // All selectors of a rule share its order, and the count runs on from sheet to sheet, so at
    // equal rank and specificity the sheet added later wins.
    const uint32_t order = rules_ < kLargestOrder ? rules_++ : kLargestOrder;
    for (const Selector& selector : rule.selectors) {
      if (!selector.matchable) continue;
      const auto id = static_cast<uint32_t>(entries_.size());
      // The entry points into the sheet's own rules and declarations; `sheets_` keeps the sheet
      // alive for as long as the entries are used.
      Entry entry{&selector, sheet->Declarations().data() + rule.firstDeclaration, rule.declarationCount,
                  selector.specificity, order, sheet->origin(), {}, false};
      // What the ancestors must have, the rarest first: ids, then classes, then names.
      size_t keys = 0;
      // "#main .note p" stores the id key first, then the class key. Slots left at 0 mean no
      // further demand, so a key can follow only a filled slot.
      for (KeyKind kind : {KeyKind::kId, KeyKind::kClass, KeyKind::kTag}) {
        for (size_t i = 1; i < selector.compounds.size() && keys < kAncestorKeys; ++i) {
          const Compound& compound = selector.compounds[i];
          if (kind == KeyKind::kId && !compound.id.empty()) {
            entry.ancestorKeys[keys++] = KeyOf(kind, compound.id);
          } else if (kind == KeyKind::kClass) {
            for (size_t k = 0; k < compound.classes.size() && keys < kAncestorKeys; ++k) {
              entry.ancestorKeys[keys++] = KeyOf(kind, compound.classes[k]);
            }
          } else if (kind == KeyKind::kTag && !compound.tag.empty()) {
            entry.ancestorKeys[keys++] = KeyOf(kind, compound.tag);
          }
        }
      }
      const Compound& subject = selector.Subject();
      const size_t parts = !subject.tag.empty() + !subject.id.empty() + subject.classes.size() + subject.root;
      // True when being found in the index already proves the subject matches: "p" or ".note"
      // alone, but not "p.note", which is filed under the class only. ":root" needs its parent
      // test, so it is excluded.
      entry.keyOnly = parts == 0 || (parts == 1 && !subject.root);
      entries_.push_back(entry);
      const Candidate candidate{id, entry.ancestorKeys[0], entry.keyOnly && selector.compounds.size() == 1};
      // Each entry goes into exactly one list, so an element with several matching parts does not
      // collect it twice.
      if (!subject.id.empty()) {
        byId_[subject.id].push_back(candidate);
      } else if (!subject.classes.empty()) {
        byClass_[subject.classes.front()].push_back(candidate);
      } else if (!subject.tag.empty()) {
        byTag_[subject.tag].push_back(candidate);
      } else {
        universal_.push_back(candidate);
      }
    }
  }
  sheets_.push_back(std::move(sheet));
}

// Does the work of MatchCompound with the lowered name, id and sorted classes that Compute has
// prepared for this element. They must be set before this is called.
bool StyleCascade::SubjectMatches(const Compound& subject, const StyledElement& element) const {
  if (subject.unmatchable) return false;
  if (!subject.tag.empty() && subject.tag != lowerName_) return false;
  if (!subject.id.empty() && subject.id != id_) return false;
  if (subject.root && element.Parent()) return false;
  for (const std::string& name : subject.classes) {
    if (!std::binary_search(classes_.begin(), classes_.end(), std::string_view(name))) return false;
  }
  return true;
}

const StyleCascade::AncestorFilter& StyleCascade::Ancestors(const StyledElement& element) {
  // Built at most once per element, and only when a candidate asks for it; Compute resets the
  // flag.
  if (!ancestorsKnown_) {
    ancestorsKnown_ = true;
    ancestors_ = AncestorFilter{};
    for (const StyledElement* ancestor = element.Parent(); ancestor; ancestor = ancestor->Parent()) {
      ancestors_.Add(KeyOf(KeyKind::kTag, ancestor->LocalName()));
      const std::string_view id = ancestor->Id();
      if (!id.empty()) ancestors_.Add(KeyOf(KeyKind::kId, id));
      ForEachClass(ancestor->ClassNames(), [this](std::string_view name) { ancestors_.Add(KeyOf(KeyKind::kClass, name)); });
    }
  }
  return ancestors_;
}

void StyleCascade::Gather(const Candidates& candidates, const StyledElement& element) {
  for (const Candidate& candidate : candidates) {
    // One compound with one part at most: the index lookup was the whole test.
    if (candidate.simple) {
      matched_.push_back(candidate.entry);
      continue;
    }
    if (candidate.ancestorKey != 0 && !Ancestors(element).MayHave(candidate.ancestorKey)) continue;
    const Entry& entry = entries_[candidate.entry];
    bool possible = true;
    // Reading `ancestors_` directly is sound here: a second key exists only if the first is not 0,
    // and then the line above has already built the filter.
    for (size_t k = 1; k < kAncestorKeys && entry.ancestorKeys[k] != 0 && possible; ++k) {
      possible = ancestors_.MayHave(entry.ancestorKeys[k]);
    }
    if (!possible) continue;
    const Selector& selector = *entry.selector;
    if (!entry.keyOnly && !SubjectMatches(selector.Subject(), element)) continue;
    // MatchAncestors takes the subject's match for granted, which the index or SubjectMatches has
    // established by now.
    if (selector.compounds.size() > 1 && !MatchAncestors(selector, element)) continue;
    matched_.push_back(candidate.entry);
  }
}

void StyleCascade::Gather(const Index& index, std::string_view key, const StyledElement& element) {
  if (index.empty()) return;
  const auto found = index.find(key);
  if (found != index.end()) Gather(found->second, element);
}

uint64_t StyleCascade::Key(const ComputedStyle* parent, std::string_view styleAttribute) const {
  uint64_t hash = 0xcbf29ce484222325ull;
  Mix(&hash, parent ? parent->Hash() : 0);
  for (uint32_t id : matched_) Mix(&hash, id);
  Mix(&hash, std::hash<std::string_view>()(styleAttribute));
  return hash;
}

ComputedStyle StyleCascade::Compute(const StyledElement& element, const ComputedStyle* parent,
                                    std::string_view styleAttribute) {
  matched_.clear();
  if (!entries_.empty()) {
    ancestorsKnown_ = false;
    id_ = element.Id();
    // Tags in selectors are stored in lower case, so "P" must become "p" to be found in the index.
    lowerName_.assign(element.LocalName());
    for (char& c : lowerName_) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    classes_.clear();
    ForEachClass(element.ClassNames(), [this](std::string_view name) { classes_.push_back(name); });
    // Sorted for the binary search in SubjectMatches. Removing repeats keeps class="a a" from
    // gathering the list of "a" twice.
    std::sort(classes_.begin(), classes_.end());
    classes_.erase(std::unique(classes_.begin(), classes_.end()), classes_.end());

    if (!id_.empty()) Gather(byId_, id_, element);
    for (std::string_view name : classes_) Gather(byClass_, name, element);
    Gather(byTag_, lowerName_, element);
    Gather(universal_, element);
    // Ids rise in the order the entries were added, so among equal priorities the later entry is
    // offered last and wins. This settles rules that share the largest order.
    std::sort(matched_.begin(), matched_.end());
  }

  const uint64_t key = Key(parent, styleAttribute);
  const auto found = remembered_.find(key);
  if (found != remembered_.end()) {
    const Remembered& kept = found->second;
    // Equal hashes do not prove equal input, so everything the style depends on is compared before
    // it is reused.
    if (kept.rooted == !parent && (!parent || kept.parent == *parent) && kept.matched == matched_ &&
        kept.styleAttribute == styleAttribute) {
      return kept.style;
    }
  }

  const Declaration* winners[kPropertyCount] = {};
  uint64_t best[kPropertyCount] = {};
  auto offer = [&](const Declaration& declaration, uint64_t priority) {
    const auto property = static_cast<size_t>(declaration.property);
    // Of two alike, the later in the block.
    if (!winners[property] || priority >= best[property]) {
      winners[property] = &declaration;
      best[property] = priority;
    }
  };
  for (uint32_t id : matched_) {
    const Entry& entry = entries_[id];
    for (uint32_t i = 0; i < entry.count; ++i) {
      const Declaration& declaration = entry.declarations[i];
      offer(declaration, Priority(entry.origin, declaration.important, false, entry.specificity, entry.order));
    }
  }
  // Declared outside the block because `winners` may point into it until ComputeStyle has run.
  std::vector<Declaration> own;
  if (!styleAttribute.empty()) {
    own = ReadStyleAttribute(styleAttribute);
    for (const Declaration& declaration : own) offer(declaration, Priority(Origin::kBook, declaration.important, true, 0, 0));
  }
  const ComputedStyle style = ComputeStyle(parent, winners);

  // Cleared before the new slot is taken, since clearing afterwards would leave `kept` dangling.
  if (remembered_.size() >= kMostRemembered) remembered_.clear();
  // After a hash collision this is the other element's slot, so each field that counts is
  // overwritten. An old parent may remain, but `rooted` keeps it from being compared.
  Remembered& kept = remembered_[key];
  kept.rooted = !parent;
  if (parent) kept.parent = *parent;
  kept.matched = matched_;
  kept.styleAttribute.assign(styleAttribute);
  kept.style = style;
  return style;
}

}  // namespace korvo::css
