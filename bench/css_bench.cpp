// Style sheets: reading a large generated sheet (the class soup converters write, headings,
// descendant and child selectors, media blocks), and the cascade over a generated chapter tree of
// 100,000 elements with a sheet of a book's size and with the large one, over the reader's
// defaults, each element styled from its parent's as a format does while it reads a chapter.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "css/html_defaults.h"
#include "css/style_cascade.h"
#include "css/style_sheet.h"

namespace korvo {
namespace {

constexpr int kLargeSheetRules = 10000;
constexpr int kBookSheetRules = 300;
constexpr size_t kElements = 100000;

const char* const kBlockNames[] = {"p", "div", "h2", "blockquote", "li"};
const char* const kInlineNames[] = {"span", "em", "a", "strong", "sup", "i"};

std::string Declarations(std::mt19937& random) {
  static const char* const kDeclarations[] = {
      "font-weight: bold",        "font-style: italic",        "font-size: 1.2em",
      "font-size: 0.83333em",     "text-align: center",        "text-align: justify",
      "text-indent: 1.5em",       "margin: 0 0 1em",           "margin-left: 5%",
      "line-height: 1.2",         "font-family: serif",        "display: block",
      "page-break-before: always", "text-decoration: underline", "vertical-align: super",
      "white-space: pre-wrap",    "color: #333",               "letter-spacing: 0.1em"};
  std::string out;
  for (int n = 3 + static_cast<int>(random() % 4); n > 0; --n) {
    out += kDeclarations[random() % std::size(kDeclarations)];
    out += random() % 16 == 0 ? " !important; " : "; ";
  }
  return out;
}

// `rules` rules over classes calibre1 ... calibre(rules / 25).
std::string GeneratedSheet(int rules) {
  const int classes = rules / 25 < 12 ? 12 : rules / 25;
  std::mt19937 random(20);
  std::string sheet = "@charset \"utf-8\";\n";
  for (int i = 0; i < rules; ++i) {
    const int kind = static_cast<int>(random() % 10);
    const std::string cls = ".calibre" + std::to_string(1 + random() % classes);
    std::string selector;
    if (kind < 5) {
      selector = cls;
    } else if (kind == 5) {
      selector = std::string(kBlockNames[random() % 5]) + cls;
    } else if (kind == 6) {
      selector = "div" + cls + " > " + kBlockNames[random() % 5];
    } else if (kind == 7) {
      selector = cls + " " + kInlineNames[random() % 6] + ", #id" + std::to_string(random() % 1000);
    } else if (kind == 8) {
      selector = std::string(kBlockNames[random() % 5]) + " " + kInlineNames[random() % 6] + cls;
    } else {
      selector = "a[href]" + cls + ":hover, " + kInlineNames[random() % 6] + "::before";
    }
    if (i % 500 == 0) sheet += "@media screen { ";
    sheet += selector + " { " + Declarations(random) + "}\n";
    if (i % 500 == 0) sheet += "}\n";
    if (i % 1000 == 0) sheet += "/* a converter's note */\n@media print { p { font-size: 10pt } }\n";
  }
  return sheet;
}

struct Node final : css::StyledElement {
  std::string name, id, classes;
  const Node* parent = nullptr;
  int32_t parentIndex = -1;
  std::string_view LocalName() const override { return name; }
  std::string_view Id() const override { return id; }
  std::string_view ClassNames() const override { return classes; }
  const StyledElement* Parent() const override { return parent; }
};

// A chapter in document order: html, body, then sections of blocks holding inline runs, the
// classes of the kind a converter gives every paragraph.
std::vector<Node> ChapterTree() {
  std::mt19937 random(7);
  std::vector<Node> nodes;
  nodes.reserve(kElements);
  auto add = [&nodes](const std::string& name, int32_t parent, const std::string& classes) {
    Node node;
    node.name = name;
    node.classes = classes;
    node.parentIndex = parent;
    nodes.push_back(std::move(node));
    return static_cast<int32_t>(nodes.size() - 1);
  };
  const int32_t html = add("html", -1, "");
  const int32_t body = add("body", html, "calibre");
  int32_t section = body;
  while (nodes.size() + 8 < kElements) {
    if (random() % 40 == 0) {
      section = add("div", body, "calibre" + std::to_string(1 + random() % 40));
      if (random() % 4 == 0) nodes.back().id = "id" + std::to_string(random() % 1000);
    }
    // Few classes in use at once, as in one book: most paragraphs are alike.
    const int32_t block = add(kBlockNames[random() % 5], section, "calibre" + std::to_string(1 + random() % 12));
    for (int runs = static_cast<int>(random() % 4); runs > 0; --runs) {
      const int32_t run = add(kInlineNames[random() % 6], block,
                              random() % 2 ? "calibre" + std::to_string(1 + random() % 30) : "");
      if (random() % 8 == 0) add("a", run, "");
    }
  }
  for (Node& node : nodes) node.parent = node.parentIndex < 0 ? nullptr : &nodes[static_cast<size_t>(node.parentIndex)];
  return nodes;
}

void BM_CssReadLargeSheet(benchmark::State& state) {
  const std::string text = GeneratedSheet(kLargeSheetRules);
  size_t rules = 0;
  for (auto _ : state) {
    css::StyleSheet sheet(text);
    rules = sheet.Rules().size();
    benchmark::DoNotOptimize(rules);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["sheet_KB"] = static_cast<double>(text.size()) / 1024;
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_CssReadLargeSheet)->Unit(benchmark::kMillisecond);

// Args: the rules of the sheet; 1 for one cascade for the whole run, so later chapters find the
// styles the first computed, 0 for a fresh cascade each time, as for a chapter of its own sheets.
void BM_CssCascadeChapterTree(benchmark::State& state) {
  const auto sheet = std::make_shared<const css::StyleSheet>(GeneratedSheet(static_cast<int>(state.range(0))));
  const std::vector<Node> nodes = ChapterTree();
  std::vector<css::ComputedStyle> styles(nodes.size());
  auto shared = std::make_unique<css::StyleCascade>();
  shared->Add(css::HtmlDefaults());
  shared->Add(sheet);
  for (auto _ : state) {
    std::unique_ptr<css::StyleCascade> own;
    css::StyleCascade* cascade = shared.get();
    if (state.range(1) == 0) {
      own = std::make_unique<css::StyleCascade>();
      own->Add(css::HtmlDefaults());
      own->Add(sheet);
      cascade = own.get();
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      const int32_t parent = nodes[i].parentIndex;
      styles[i] = cascade->Compute(nodes[i], parent < 0 ? nullptr : &styles[static_cast<size_t>(parent)]);
    }
    benchmark::DoNotOptimize(styles.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nodes.size()));
  state.counters["elements"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_CssCascadeChapterTree)
    ->Args({kBookSheetRules, 0})
    ->Args({kBookSheetRules, 1})
    ->Args({kLargeSheetRules, 0})
    ->Args({kLargeSheetRules, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvo
