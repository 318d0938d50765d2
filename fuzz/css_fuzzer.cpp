// CSS: the input's bytes as a book's style sheet over the reader's defaults, each rule's selector
// made into elements that it must match, every style of them computed twice; the same text read
// as a style attribute and as a media list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "css/computed_style.h"
#include "css/css_tokenizer.h"
#include "css/html_defaults.h"
#include "css/style_cascade.h"
#include "css/style_sheet.h"
#include "fuzz_target.h"

namespace {

using namespace korvo;

constexpr char kTarget[] = "css";
constexpr size_t kMostRules = 64;  // enough to meet every kind of selector; more only costs time
constexpr size_t kLongestStyleAttribute = 512;

struct Node final : css::StyledElement {
  std::string name, id, classes;
  const Node* parent = nullptr;
  std::string_view LocalName() const override { return name; }
  std::string_view Id() const override { return id; }
  std::string_view ClassNames() const override { return classes; }
  const StyledElement* Parent() const override { return parent; }
};

void CheckStyle(const css::ComputedStyle& s) {
  KORVO_CHECK(kTarget, s.fontSize >= 1 && s.fontSize <= 100000);
  KORVO_CHECK(kTarget, s.rootFontSize >= 1 && s.rootFontSize <= 100000);
  KORVO_CHECK(kTarget, s.fontWeight >= 1 && s.fontWeight <= 1000);
  KORVO_CHECK(kTarget, s.lineHeight >= 0 && s.lineHeightSize >= 0);
  for (int32_t length : {s.textIndent, s.marginTop, s.marginRight, s.marginBottom, s.marginLeft, s.paddingLeft}) {
    KORVO_CHECK(kTarget, length >= -10000 && length <= 10000);
  }
  KORVO_CHECK(kTarget, s.paddingLeft >= 0);
  KORVO_CHECK(kTarget, s.fontFamily <= css::FontFamily::kMonospace);
  KORVO_CHECK(kTarget, s.textAlign <= css::TextAlign::kJustify);
  KORVO_CHECK(kTarget, s.whiteSpace <= css::WhiteSpace::kPreLine);
  KORVO_CHECK(kTarget, s.display <= css::Display::kNone);
  KORVO_CHECK(kTarget, s.listStyle <= css::ListStyle::kNone);
  KORVO_CHECK(kTarget, s.verticalAlign <= css::VerticalAlign::kSuper);
  KORVO_CHECK(kTarget, s.textDecoration <= (css::decoration::kUnderline | css::decoration::kLineThrough));
  const int32_t step = css::SizeStep(s.fontSize, s.rootFontSize);
  KORVO_CHECK(kTarget, step >= -6 && step <= 31);
}

// Elements that stand to each other as the selector's compounds do, each with exactly what its
// compound asks for: a selector that can match must match the innermost.
std::vector<std::unique_ptr<Node>> ElementsOf(const css::Selector& selector, bool* mustMatch) {
  std::vector<std::unique_ptr<Node>> nodes;
  *mustMatch = selector.matchable;
  for (size_t i = selector.compounds.size(); i-- > 0;) {
    const css::Compound& compound = selector.compounds[i];
    auto node = std::make_unique<Node>();
    node->parent = nodes.empty() ? nullptr : nodes.back().get();
    node->name = compound.tag.empty() ? "div" : compound.tag;
    node->id = compound.id;
    for (const std::string& name : compound.classes) {
      // A class whose name holds white space (written escaped) cannot be one of an attribute's.
      if (name.find_first_of(" \t\n\r\f") != std::string::npos || name.empty()) *mustMatch = false;
      node->classes += name + " ";
    }
    if (compound.root && node->parent) *mustMatch = false;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

KORVO_FUZZ_TARGET(css) {
  const std::string text = css::SheetText(std::string_view(reinterpret_cast<const char*>(data), size));
  {
    css::CssTokenizer tokenizer(text);
    size_t tokens = 0;
    while (tokenizer.Next().type != css::TokenType::kEnd) KORVO_CHECK(kTarget, ++tokens <= text.size());
  }
  css::MediaApplies(text);
  const std::string_view attribute = std::string_view(text).substr(0, kLongestStyleAttribute);
  css::ReadStyleAttribute(attribute);

  auto sheet = std::make_shared<const css::StyleSheet>(text);
  for (const css::StyleRule& rule : sheet->Rules()) {
    KORVO_CHECK(kTarget, !rule.selectors.empty() && rule.declarationCount > 0);
    KORVO_CHECK(kTarget, rule.firstDeclaration + rule.declarationCount <= sheet->Declarations().size());
  }
  css::StyleCascade cascade;
  cascade.Add(css::HtmlDefaults());
  cascade.Add(sheet);
  size_t tried = 0;
  for (const css::StyleRule& rule : sheet->Rules()) {
    for (const css::Selector& selector : rule.selectors) {
      if (++tried > kMostRules) return;
      bool mustMatch = false;
      const auto nodes = ElementsOf(selector, &mustMatch);
      if (mustMatch) KORVO_CHECK(kTarget, css::MatchSelector(selector, *nodes.back()));
      std::vector<css::ComputedStyle> styles;
      styles.reserve(nodes.size());  // each is the parent of the next
      for (const auto& node : nodes) {
        const std::string_view own = node == nodes.back() ? attribute : std::string_view();
        const css::ComputedStyle* parent = styles.empty() ? nullptr : &styles.back();
        styles.push_back(cascade.Compute(*node, parent, own));
        CheckStyle(styles.back());
        // Asked again, the cascade answers from what it kept: the same style.
        KORVO_CHECK(kTarget, cascade.Compute(*node, parent, own) == styles.back());
      }
    }
  }
}
