/*
 * Runs a chapter's bytes through a ChapterWalker and replays what it recorded into the caller's
 * sink. During the walk the walker comes back here for linked style sheets and for the cascade
 * built from them. Sheets are cached by path and shared cascades by their list of sheets, so both
 * outlast a single chapter.
 */
#include "epub/chapter_reader.h"

#include <algorithm>

#include "css/html_defaults.h"
#include "epub/chapter_walker.h"
#include "styled_text/styled_text_sink.h"

namespace korvo {

namespace {

// Sheets importing sheets deeper than this are a loop or a joke.
constexpr int kDeepestImport = 8;

}  // namespace

ChapterReader::ChapterReader(ChapterResources& resources, bool bookStyles)
    : resources_(resources), bookStyles_(bookStyles) {}

ChapterReader::~ChapterReader() = default;

XmlOutcome ChapterReader::Read(const std::u16string& path, const std::string& bytes, StyledTextSink& sink) {
  ChapterWalker walker(*this, path);
  const XmlOutcome outcome = ReadXml(bytes, walker);
  walker.Finish();
  walker.Output().Replay(sink);
  return outcome;
}

void ChapterReader::AddLinkedSheet(const std::u16string& document, const std::string& href, SheetList* sheets) {
  if (!bookStyles_) return;
  const EpubHref target = resources_.Locate(document, href);
  if (target.external || target.path.empty()) return;
  std::vector<std::u16string> visiting;
  AddSheet(target.path, 0, &visiting, sheets);
}

void ChapterReader::AddSheet(const std::u16string& path, int depth, std::vector<std::u16string>* visiting,
                             SheetList* sheets) {
  // `visiting` holds the chain of importing sheets: a sheet may come twice in the list, but not
  // inside itself.
  if (depth > kDeepestImport || std::find(visiting->begin(), visiting->end(), path) != visiting->end()) return;
  auto found = sheets_.find(path);
  if (found == sheets_.end()) {
    std::string bytes;
    std::shared_ptr<const css::StyleSheet> sheet;
    if (resources_.ReadSheet(path, &bytes)) sheet = std::make_shared<const css::StyleSheet>(css::SheetText(bytes));
    // A sheet that could not be read is stored as null, so it is not asked for again.
    found = sheets_.emplace(path, std::move(sheet)).first;
  }
  const std::shared_ptr<const css::StyleSheet> sheet = found->second;
  if (!sheet) return;
  visiting->push_back(path);
  for (const std::string& import : sheet->Imports()) {
    const EpubHref target = resources_.Locate(path, import);
    if (!target.external && !target.path.empty()) AddSheet(target.path, depth + 1, visiting, sheets);
  }
  visiting->pop_back();
  sheets->push_back(sheet);
}

css::StyleCascade& ChapterReader::CascadeFor(const SheetList& sheets, bool shared) {
  // An unshared cascade lasts only until the next unshared request replaces it.
  std::unique_ptr<css::StyleCascade>* slot = &own_;
  if (shared) {
    std::vector<const css::StyleSheet*> key;
    // Addresses can serve as the key because `sheets_` keeps the book's sheets alive.
    for (const auto& sheet : sheets) key.push_back(sheet.get());
    slot = &cascades_[key];
    if (*slot) return **slot;
  }
  *slot = std::make_unique<css::StyleCascade>();
  (*slot)->Add(css::HtmlDefaults());
  for (const auto& sheet : sheets) (*slot)->Add(sheet);
  return **slot;
}

}  // namespace korvo
