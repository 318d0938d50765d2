/*
 * Keeps the calls made to a styled-text sink as a list of events and makes them again, in the same
 * order, on another sink. Each method copies its arguments into an event through Add, so the
 * caller's text need not outlive the call. Replay is the inverse: one case for each kind, reading
 * the same fields the recording method filled.
 */
#include "epub/styled_text_recording.h"

namespace korvo {

// The reference lets the caller fill the remaining fields at once; it must not be kept, as the
// next event may move the vector's storage.
StyledTextRecording::Event& StyledTextRecording::Add(Kind kind, std::u16string_view first,
                                                      std::u16string_view second) {
  events_.emplace_back();
  Event& event = events_.back();
  event.kind = kind;
  event.first.assign(first.data(), first.size());
  event.second.assign(second.data(), second.size());
  return event;
}

void StyledTextRecording::BeginPart(PartKind kind, std::u16string_view name) {
  Add(Kind::kBeginPart, name).small = static_cast<uint8_t>(kind);
}
void StyledTextRecording::EndPart() { Add(Kind::kEndPart); }
void StyledTextRecording::BeginParagraph(const ParagraphStyle& style) {
  Add(Kind::kBeginParagraph).paragraph = style;
}
void StyledTextRecording::EndParagraph() { Add(Kind::kEndParagraph); }
void StyledTextRecording::Text(std::u16string_view text, const TextStyle& style) {
  if (text.empty()) return;
  // Only the very last event is looked at, so a link, anchor or line break in between keeps two
  // texts apart. "ab" and then "c" in one style become a single "abc".
  if (!events_.empty() && events_.back().kind == Kind::kText && events_.back().text == style) {
    events_.back().first.append(text.data(), text.size());
    return;
  }
  Add(Kind::kText, text).text = style;
}
void StyledTextRecording::LineBreak() { Add(Kind::kLineBreak); }
void StyledTextRecording::BeginLink(std::u16string_view target, LinkKind kind) {
  Add(Kind::kBeginLink, target).small = static_cast<uint8_t>(kind);
}
void StyledTextRecording::EndLink() { Add(Kind::kEndLink); }
void StyledTextRecording::Anchor(std::u16string_view name) { Add(Kind::kAnchor, name); }
void StyledTextRecording::BeginNote(std::u16string_view name) { Add(Kind::kBeginNote, name); }
void StyledTextRecording::EndNote() { Add(Kind::kEndNote); }
void StyledTextRecording::Picture(std::u16string_view name, std::u16string_view alt) {
  Add(Kind::kPicture, name, alt);
}
// The title goes into first and the target into second; Replay has to hand them back in that
// order.
void StyledTextRecording::ContentsEntry(std::u16string_view title, int32_t level, std::u16string_view target) {
  Add(Kind::kContentsEntry, title, target).level = level;
}

// The events stay, so a recording can be replayed again. The sink must not record into this same
// object meanwhile, since that would change the list being walked.
void StyledTextRecording::Replay(StyledTextSink& sink) const {
  for (const Event& e : events_) {
    switch (e.kind) {
      case Kind::kBeginPart: sink.BeginPart(static_cast<PartKind>(e.small), e.first); break;
      case Kind::kEndPart: sink.EndPart(); break;
      case Kind::kBeginParagraph: sink.BeginParagraph(e.paragraph); break;
      case Kind::kEndParagraph: sink.EndParagraph(); break;
      case Kind::kText: sink.Text(e.first, e.text); break;
      case Kind::kLineBreak: sink.LineBreak(); break;
      case Kind::kBeginLink: sink.BeginLink(e.first, static_cast<LinkKind>(e.small)); break;
      case Kind::kEndLink: sink.EndLink(); break;
      case Kind::kAnchor: sink.Anchor(e.first); break;
      case Kind::kBeginNote: sink.BeginNote(e.first); break;
      case Kind::kEndNote: sink.EndNote(); break;
      case Kind::kPicture: sink.Picture(e.first, e.second); break;
      case Kind::kContentsEntry: sink.ContentsEntry(e.first, e.level, e.second); break;
    }
  }
}

}  // namespace korvo
