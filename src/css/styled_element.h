#pragma once
// An element as the cascade sees it: the caller's own node, asked only for these. The texts
// must stay as they are while the cascade looks at the element (its ancestors included).
#include <string_view>

namespace korvo::css {

class StyledElement {
 public:
  // The name without its namespace prefix; matched ignoring ASCII case, as HTML names are.
  virtual std::string_view LocalName() const = 0;
  virtual std::string_view Id() const = 0;
  // The "class" attribute as written: names between white space.
  virtual std::string_view ClassNames() const = 0;
  // Null for the root.
  virtual const StyledElement* Parent() const = 0;

 protected:
  ~StyledElement() = default;
};

}  // namespace korvo::css
