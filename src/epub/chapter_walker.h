#pragma once
// One walk over the elements of a chapter, for ChapterReader: the open elements with their
// computed styles, the paragraph being built and what the sink has been told of it.
//
// Paragraphs. Block elements (the display the cascade gives them) end the paragraph that is
// open; text, line breaks and inline pictures begin one when none is open, with the look of
// the innermost block around them: its alignment, the indents of all the blocks around it,
// the largest space before of the blocks that began since the last paragraph and its own
// space after. A picture that meets no open paragraph stands as a paragraph of its own.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "css/computed_style.h"
#include "css/styled_element.h"
#include "epub/chapter_reader.h"
#include "epub/styled_text_recording.h"
#include "epub/xml_reader.h"
#include "styled_text/styled_text_sink.h"

namespace korvo {

class ChapterWalker : public XmlHandler {
 public:
  ChapterWalker(ChapterReader& reader, const std::u16string& path);

  void Restart() override;
  void Start(const char* name, const char** attributes) override;
  void End(const char* name) override;
  void Text(const char* text, size_t length) override;

  // Ends what the chapter left open (a cut chapter ends anywhere).
  void Finish();
  const StyledTextRecording& Output() const { return main_; }

 private:
  struct Open : css::StyledElement {
    std::string_view LocalName() const override { return name; }
    std::string_view Id() const override { return id; }
    std::string_view ClassNames() const override { return classes; }
    const StyledElement* Parent() const override { return parent; }

    std::string name;  // lower case
    std::string id;
    std::string classes;
    const Open* parent = nullptr;
    css::ComputedStyle style;
    TextStyle text;
    bool block = false;
    int32_t leftIndent = 0;  // of the blocks around, this one's included
    int32_t rightIndent = 0;
    int32_t titleLevel = 0;
    uint32_t flags = 0;      // paragraph flags its paragraphs take
    int32_t counter = 0;     // of a list: the number of the last item
    bool link = false;       // the link of the chapter that is open began here
    bool note = false;       // a note body began here
    bool listItem = false;
    bool ruby = false;       // a reading of ruby text
    bool noteReference = false;  // links inside open notes
  };
  // What a start tag did, for its end tag to undo.
  enum class Did : uint8_t { kNothing, kOpen, kSkip, kStyle, kSvg, kSvgTitle };

  void MakeCascade();
  void Restyle(Open& open, const char* styleAttribute);
  // False when the element is not shown (display: none).
  bool StartElement(const std::string& name, const char** attributes);
  void EndElement();
  void StyleLink(const char** attributes);
  void EndStyle();
  void SvgPicture(const char** attributes);
  TextStyle TextStyleOf(const css::ComputedStyle& style) const;

  void OpenParagraph();
  void CloseParagraph();
  // `spaceAfter`: white space followed the text, owed to whatever comes next.
  void Write(std::u16string_view text, const TextStyle& style, bool spaceAfter = false);
  void WriteText(const std::u16string& text);
  void BeginLink();
  // `apart`: the note is not shown in the text it stands in (an aside, or hidden).
  void StartNote(const std::string& id, bool apart);
  void EndNote();
  std::u16string Target(const std::string& href, bool* external) const;

  ChapterReader& reader_;
  std::u16string path_;
  StyledTextRecording main_;
  StyledTextRecording note_;
  StyledTextSink* out_ = &main_;
  class Both;
  std::unique_ptr<StyledTextSink> both_;  // main_ and note_ together

  std::vector<Did> did_;
  std::deque<Open> open_;
  ChapterReader::SheetList sheets_;
  bool ownSheets_ = false;  // a "style" element added a sheet of the chapter's own
  css::StyleCascade* cascade_ = nullptr;
  int32_t bodySize_ = css::kMediumSize;

  // Elements whose content is passed over, and the element counts within them.
  size_t skipped_ = 0;
  size_t svg_ = 0;
  bool svgPicture_ = false;
  bool svgTitle_ = false;
  std::string svgTitleText_;
  bool inStyle_ = false;
  bool styleApplies_ = false;
  std::string styleText_;

  // The paragraph.
  bool paragraph_ = false;
  bool hasText_ = false;       // it has shown something
  bool owedSpace_ = false;     // white space met since
  bool lastSpace_ = false;     // what it shows last is a space
  uint32_t owedBreaks_ = 0;    // line breaks not yet given: none ends a paragraph
  TextStyle lastStyle_;
  int32_t spaceBefore_ = 0;
  uint32_t pendingFlags_ = 0;  // page break, row start
  std::u16string marker_;      // a list item's, for its first paragraph
  bool preStart_ = false;      // the first line feed of a "pre" is not shown

  // The link open: its target, kind and whether the open paragraph has begun it.
  bool linkOpen_ = false;
  bool linkBegun_ = false;
  std::u16string linkTarget_;
  LinkKind linkKind_ = LinkKind::kInternal;

  std::u16string noteName_;
};

}  // namespace korvo
