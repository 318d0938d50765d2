#pragma once
// Selectors: type (any namespace), "*", ".class", "#id", ":root", compounds of them, and the
// descendant and child combinators. What else the grammar allows (attribute selectors, other
// pseudo-classes, pseudo-elements, the sibling combinators) is read and counted for specificity,
// but needs what the reader does not follow (attributes, siblings, states, generated text), so a
// selector holding one matches nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "css/css_tokenizer.h"
#include "css/styled_element.h"

namespace korvo::css {

// How the next compound (to the left in the text) stands to this one.
enum class Combinator : uint8_t { kDescendant, kChild, kUnmatched };

struct Compound {
  std::string tag;  // lower case; empty for any element
  std::string id;
  std::vector<std::string> classes;
  bool root = false;
  bool unmatchable = false;
  Combinator next = Combinator::kDescendant;
};

struct Selector {
  std::vector<Compound> compounds;  // the element itself first, then its ancestors' as written
  uint32_t specificity = 0;         // ids << 20 | classes << 10 | types, each at most 1023
  bool matchable = true;

  // The element's own compound: what the cascade files the selector under.
  const Compound& Subject() const { return compounds.front(); }
};

// Reads a comma-separated list; false, with nothing added, when any selector in it is invalid,
// since CSS then drops the whole rule.
bool ReadSelectorList(const Token* tokens, size_t count, std::vector<Selector>* out);

bool MatchCompound(const Compound& compound, const StyledElement& element);
bool MatchSelector(const Selector& selector, const StyledElement& element);
// The rest of the selector, for an element its own compound is known to match.
bool MatchAncestors(const Selector& selector, const StyledElement& element);

// True when the white-space separated `classNames` holds `name`.
bool HasClass(std::string_view classNames, std::string_view name);

}  // namespace korvo::css
