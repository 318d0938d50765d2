#pragma once
// The chapters of an EPUB book (XHTML documents of its spine) told to a styled-text sink:
// elements walked with the cascade of the book's style sheets over the reader's own, text
// with its attributes, paragraphs with their look, links, anchors, notes and pictures.
//
// A chapter that is not well-formed is read again through the markup repair; what the sink
// is told is the last reading's, never a mixture of both. Sheets are read once for the book
// and chapters that link the same sheets share one cascade.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "css/style_cascade.h"
#include "css/style_sheet.h"
#include "epub/epub_href.h"
#include "epub/xml_reader.h"

namespace korvo {

class StyledTextSink;

// What the reader asks of the book around a chapter.
class ChapterResources {
 public:
  virtual ~ChapterResources() = default;
  // Where an href written in `document` leads: a member path as the book names it.
  virtual EpubHref Locate(const std::u16string& document, const std::string& href) const {
    return ResolveHref(document, href);
  }
  // The bytes of the style sheet at `path`; false when the book has none there.
  virtual bool ReadSheet(const std::u16string& path, std::string* bytes) = 0;
};

class ChapterReader {
 public:
  using SheetList = std::vector<std::shared_ptr<const css::StyleSheet>>;

  // With `bookStyles` false the book's sheets, "style" elements and attributes are left out:
  // only the reader's own styles apply.
  ChapterReader(ChapterResources& resources, bool bookStyles);
  ~ChapterReader();
  ChapterReader(const ChapterReader&) = delete;
  ChapterReader& operator=(const ChapterReader&) = delete;

  // Tells `sink` the chapter at `path` (a member path), whose bytes are `bytes`.
  XmlOutcome Read(const std::u16string& path, const std::string& bytes, StyledTextSink& sink);

  // For the walk over a chapter: the sheet a link in `document` names, with what it imports
  // before it, added to `sheets`.
  void AddLinkedSheet(const std::u16string& document, const std::string& href, SheetList* sheets);
  // The cascade of the reader's defaults and then `sheets`; `shared` when every sheet is one of
  // the book's files, so that the chapters linking the same keep the work done.
  css::StyleCascade& CascadeFor(const SheetList& sheets, bool shared);
  bool BookStyles() const { return bookStyles_; }
  const ChapterResources& Resources() const { return resources_; }

 private:
  // The sheet at `path` and its imports, each read once; `depth` stops circles of imports.
  void AddSheet(const std::u16string& path, int depth, std::vector<std::u16string>* visiting, SheetList* sheets);

  ChapterResources& resources_;
  bool bookStyles_;
  std::map<std::u16string, std::shared_ptr<const css::StyleSheet>> sheets_;
  std::map<std::vector<const css::StyleSheet*>, std::unique_ptr<css::StyleCascade>> cascades_;
  std::unique_ptr<css::StyleCascade> own_;  // of a chapter with sheets of its own
};

}  // namespace korvo
