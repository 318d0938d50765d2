#include "css/style_cascade.h"

#include <algorithm>
#include <utility>

#include "css/declaration.h"

namespace korvo::css {

namespace {

// The styles kept: enough for every kind of element of a book many times over; past it they
// are forgotten all at once, which costs only their computing again.
constexpr size_t kMostRemembered = 8192;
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
  return Rank(origin, important) << 61 | static_cast<uint64_t>(inStyleAttribute) << 60 |
         static_cast<uint64_t>(specificity & kLargestOrder) << 30 | (order & kLargestOrder);
}

void Mix(uint64_t* hash, uint64_t value) { *hash = (*hash ^ value) * 0x100000001b3ull; }

}  // namespace

void StyleCascade::Add(std::shared_ptr<const StyleSheet> sheet) {
  if (!sheet) return;
  remembered_.clear();
  for (const StyleRule& rule : sheet->Rules()) {
    const uint32_t order = rules_ < kLargestOrder ? rules_++ : kLargestOrder;
    for (const Selector& selector : rule.selectors) {
      if (!selector.matchable) continue;
      const auto id = static_cast<uint32_t>(entries_.size());
      entries_.push_back({&selector, sheet->Declarations().data() + rule.firstDeclaration, rule.declarationCount,
                          selector.specificity, order, sheet->origin()});
      const Compound& subject = selector.Subject();
      if (!subject.id.empty()) {
        byId_[subject.id].push_back(id);
      } else if (!subject.classes.empty()) {
        byClass_[subject.classes.front()].push_back(id);
      } else if (!subject.tag.empty()) {
        byTag_[subject.tag].push_back(id);
      } else {
        universal_.push_back(id);
      }
    }
  }
  sheets_.push_back(std::move(sheet));
}

void StyleCascade::Gather(const std::vector<uint32_t>& entries, const StyledElement& element) {
  for (uint32_t id : entries) {
    if (MatchSelector(*entries_[id].selector, element)) matched_.push_back(id);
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
    const std::string_view id = element.Id();
    if (!id.empty()) Gather(byId_, id, element);
    if (!byClass_.empty()) {
      classes_.clear();
      const std::string_view names = element.ClassNames();
      for (size_t at = 0; at < names.size();) {
        while (at < names.size() && IsAsciiSpace(names[at])) ++at;
        const size_t start = at;
        while (at < names.size() && !IsAsciiSpace(names[at])) ++at;
        if (at > start) classes_.push_back(names.substr(start, at - start));
      }
      std::sort(classes_.begin(), classes_.end());
      classes_.erase(std::unique(classes_.begin(), classes_.end()), classes_.end());
      for (std::string_view name : classes_) Gather(byClass_, name, element);
    }
    if (!byTag_.empty()) {
      lowerName_.assign(element.LocalName());
      for (char& c : lowerName_) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      Gather(byTag_, lowerName_, element);
    }
    Gather(universal_, element);
    std::sort(matched_.begin(), matched_.end());
  }

  const uint64_t key = Key(parent, styleAttribute);
  const auto found = remembered_.find(key);
  if (found != remembered_.end()) {
    const Remembered& kept = found->second;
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
  std::vector<Declaration> own;
  if (!styleAttribute.empty()) {
    own = ReadStyleAttribute(styleAttribute);
    for (const Declaration& declaration : own) offer(declaration, Priority(Origin::kBook, declaration.important, true, 0, 0));
  }
  const ComputedStyle style = ComputeStyle(parent, winners);

  if (remembered_.size() >= kMostRemembered) remembered_.clear();
  Remembered& kept = remembered_[key];
  kept.rooted = !parent;
  if (parent) kept.parent = *parent;
  kept.matched = matched_;
  kept.styleAttribute.assign(styleAttribute);
  kept.style = style;
  return style;
}

}  // namespace korvo::css
