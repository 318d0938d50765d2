#pragma once
// Element trees for the cascade, written as a path of elements from the root:
//   "html>body>div#main.note.wide>p{font-size: 2em}"
// each step a name, an optional #id, any .classes and an optional {style attribute}.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "css/computed_style.h"
#include "css/html_defaults.h"
#include "css/style_cascade.h"
#include "css/styled_element.h"

namespace korvo::testing {

struct CssNode final : css::StyledElement {
  std::string name, id, classes, style;
  const CssNode* parent = nullptr;

  std::string_view LocalName() const override { return name; }
  std::string_view Id() const override { return id; }
  std::string_view ClassNames() const override { return classes; }
  const StyledElement* Parent() const override { return parent; }
};

// The nodes of a path, each the parent of the next; they point at each other, so they stay where
// they were made.
inline std::vector<std::unique_ptr<CssNode>> CssPath(const std::string& path) {
  std::vector<std::unique_ptr<CssNode>> nodes;
  size_t at = 0;
  while (at <= path.size()) {
    auto node = std::make_unique<CssNode>();
    node->parent = nodes.empty() ? nullptr : nodes.back().get();
    std::string* field = &node->name;
    for (; at < path.size() && path[at] != '>'; ++at) {
      const char c = path[at];
      if (c == '{') {
        const size_t close = path.find('}', at);
        node->style = path.substr(at + 1, close - at - 1);
        at = close;
      } else if (c == '#') {
        field = &node->id;
      } else if (c == '.') {
        if (!node->classes.empty()) node->classes += ' ';
        field = &node->classes;
      } else {
        *field += c;
      }
    }
    ++at;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// The style of the path's last element, every element styled from its parent's as a format would.
inline css::ComputedStyle StyleAt(css::StyleCascade& cascade, const std::string& path) {
  const auto nodes = CssPath(path);
  css::ComputedStyle style;
  const css::ComputedStyle* parent = nullptr;
  for (const auto& node : nodes) {
    style = cascade.Compute(*node, parent, node->style);
    parent = &style;
  }
  return style;
}

// The values that differ from a style nobody set, in a fixed order: "size=2000 bold italic".
inline std::string Describe(const css::ComputedStyle& s) {
  const css::ComputedStyle plain;
  std::string out;
  auto add = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
  auto number = [&](const char* name, int32_t value, int32_t unset) {
    if (value != unset) add(name + ("=" + std::to_string(value)));
  };
  number("size", s.fontSize, plain.fontSize);
  number("weight", s.fontWeight, plain.fontWeight);
  if (s.italic) add("italic");
  if (s.smallCaps) add("small-caps");
  if (!s.hyphens) add("no-hyphens");
  static const char* const kFamilies[] = {"", "serif", "sans-serif", "monospace"};
  if (s.fontFamily != plain.fontFamily) add(kFamilies[static_cast<int>(s.fontFamily)]);
  static const char* const kAligns[] = {"", "left", "right", "center", "justify"};
  if (s.textAlign != plain.textAlign) add(kAligns[static_cast<int>(s.textAlign)]);
  static const char* const kSpaces[] = {"", "pre", "pre-line"};
  if (s.whiteSpace != plain.whiteSpace) add(kSpaces[static_cast<int>(s.whiteSpace)]);
  static const char* const kLists[] = {"disc", "circle", "square", "decimal", "decimal-leading-zero",
                                       "lower-alpha", "upper-alpha", "lower-roman", "upper-roman",
                                       "lower-greek", "none"};
  if (s.listStyle != plain.listStyle) add(std::string("list=") + kLists[static_cast<int>(s.listStyle)]);
  number("indent", s.textIndent, plain.textIndent);
  number("line", s.lineHeight, plain.lineHeight);
  static const char* const kDisplays[] = {"inline", "block", "list-item", "table", "table-row", "table-cell", "none"};
  if (s.display != plain.display) add(kDisplays[static_cast<int>(s.display)]);
  if (s.pageBreakBefore) add("break");
  number("top", s.marginTop, 0);
  number("right", s.marginRight, 0);
  number("bottom", s.marginBottom, 0);
  number("left", s.marginLeft, 0);
  number("padding", s.paddingLeft, 0);
  if (s.textDecoration & css::decoration::kUnderline) add("underline");
  if (s.textDecoration & css::decoration::kLineThrough) add("line-through");
  if (s.verticalAlign == css::VerticalAlign::kSub) add("sub");
  if (s.verticalAlign == css::VerticalAlign::kSuper) add("super");
  return out;
}

// A cascade of the book's `sheet` alone, or over the reader's defaults.
inline std::unique_ptr<css::StyleCascade> CascadeOf(const std::string& sheet, bool defaults = false) {
  auto cascade = std::make_unique<css::StyleCascade>();
  if (defaults) cascade->Add(css::HtmlDefaults());
  cascade->Add(std::make_shared<const css::StyleSheet>(sheet));
  return cascade;
}

}  // namespace korvo::testing
