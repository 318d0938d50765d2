#pragma once
// What a chapter said to a styled-text sink, kept to be said again: a chapter read a second
// time through the markup repair must not have given its first, broken reading to the store,
// and a note body is gathered whole before it is told.
#include <cstdint>
#include <string>
#include <vector>

#include "styled_text/styled_text_sink.h"

namespace korvo {

class StyledTextRecording : public StyledTextSink {
 public:
  void BeginPart(PartKind kind, std::u16string_view name) override;
  void EndPart() override;
  void BeginParagraph(const ParagraphStyle& style) override;
  void EndParagraph() override;
  // Text of the same style as the text just before it joins that.
  void Text(std::u16string_view text, const TextStyle& style) override;
  void LineBreak() override;
  void BeginLink(std::u16string_view target, LinkKind kind) override;
  void EndLink() override;
  void Anchor(std::u16string_view name) override;
  void BeginNote(std::u16string_view name) override;
  void EndNote() override;
  void Picture(std::u16string_view name, std::u16string_view alt) override;
  void ContentsEntry(std::u16string_view title, int32_t level, std::u16string_view target) override;

  void Replay(StyledTextSink& sink) const;
  void Clear() { events_.clear(); }
  bool Empty() const { return events_.empty(); }

 private:
  enum class Kind : uint8_t {
    kBeginPart, kEndPart, kBeginParagraph, kEndParagraph, kText, kLineBreak, kBeginLink, kEndLink,
    kAnchor, kBeginNote, kEndNote, kPicture, kContentsEntry,
  };
  struct Event {
    Kind kind;
    uint8_t small = 0;  // the part's or the link's kind
    int32_t level = 0;
    TextStyle text;
    ParagraphStyle paragraph;
    std::u16string first;
    std::u16string second;
  };
  Event& Add(Kind kind, std::u16string_view first = {}, std::u16string_view second = {});

  std::vector<Event> events_;
};

}  // namespace korvo
