/*
 * Turns the start, end and text events of a chapter's XML into recorded styled-text calls. Each
 * shown element puts an entry on `open_` with its computed style and what it inherits, while
 * `did_` remembers for every start tag what its end tag has to undo. Style sheets are gathered
 * until the first element that needs a style, which fixes the cascade. Text goes through WriteText
 * and Write, which open a paragraph only when there is something to put in it and hold spaces and
 * line breaks back until more follows. A note body is collected in `note_` and replayed into
 * `main_` when it ends.
 */
#include "epub/chapter_walker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "css/style_sheet.h"
#include "epub/html_elements.h"
#include "platform/utf.h"

namespace korvo {

namespace {

// Text kept of a "style" element, and of an SVG drawing's title.
constexpr size_t kLargestStyleText = 1u << 20;
constexpr size_t kLargestTitle = 1024;
// Bounds a paragraph's indents and the space around it; a first-line indent may also go as far
// below zero.
constexpr int32_t kLargestIndent = 500;

// The no-break space is not among these, so it is kept as text and never collapsed.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

std::string LowerName(const char* name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return std::min(std::max(v, low), high); }

// The number a list's "start" or an item's "value" says, kept where counting on from it is safe.
int32_t ListNumber(const char* text) {
  // strtol gives 0 for text that begins with no number and its own limit for one too long, which
  // the next line cuts to a billion either way.
  const long n = std::strtol(text, nullptr, 10);
  return static_cast<int32_t>(std::min(std::max(n, -1000000000L), 1000000000L));
}

// An empty value counts as absent; callers that must tell the two apart use XmlAttribute.
const char* Attribute(const char** attributes, const char* name) {
  const char* value = XmlAttribute(attributes, name);
  return value && *value ? value : nullptr;
}

}  // namespace

// Tells main_ and note_ alike: a note body that stays in the text it stands in.
class ChapterWalker::Both : public StyledTextSink {
 public:
  // Holds references, so both sinks must live as long as it does.
  Both(StyledTextSink& a, StyledTextSink& b) : a_(a), b_(b) {}
  void BeginPart(PartKind kind, std::u16string_view name) override {
    a_.BeginPart(kind, name), b_.BeginPart(kind, name);
  }
  void EndPart() override { a_.EndPart(), b_.EndPart(); }
  void BeginParagraph(const ParagraphStyle& s) override { a_.BeginParagraph(s), b_.BeginParagraph(s); }
  void EndParagraph() override { a_.EndParagraph(), b_.EndParagraph(); }
  void Text(std::u16string_view t, const TextStyle& s) override { a_.Text(t, s), b_.Text(t, s); }
  void LineBreak() override { a_.LineBreak(), b_.LineBreak(); }
  void BeginLink(std::u16string_view t, LinkKind k) override { a_.BeginLink(t, k), b_.BeginLink(t, k); }
  void EndLink() override { a_.EndLink(), b_.EndLink(); }
  void Anchor(std::u16string_view n) override { a_.Anchor(n), b_.Anchor(n); }
  void BeginNote(std::u16string_view n) override { a_.BeginNote(n), b_.BeginNote(n); }
  void EndNote() override { a_.EndNote(), b_.EndNote(); }
  void Picture(std::u16string_view n, std::u16string_view alt) override { a_.Picture(n, alt), b_.Picture(n, alt); }
  void ContentsEntry(std::u16string_view t, int32_t l, std::u16string_view g) override {
    a_.ContentsEntry(t, l, g), b_.ContentsEntry(t, l, g);
  }

 private:
  StyledTextSink& a_;
  StyledTextSink& b_;
};

ChapterWalker::ChapterWalker(ChapterReader& reader, const std::u16string& path)
    : reader_(reader), path_(path), both_(std::make_unique<Both>(main_, note_)) {
  Restart();
}

// Puts back all the state a reading changes, recorded output included, so that a chapter can be
// read again from its start. A new field that a reading changes needs its reset here.
void ChapterWalker::Restart() {
  main_.Clear();
  note_.Clear();
  out_ = &main_;
  did_.clear();
  open_.clear();
  sheets_.clear();
  ownSheets_ = false;
  cascade_ = nullptr;
  bodySize_ = css::kMediumSize;
  skipped_ = svg_ = 0;
  svgPicture_ = svgTitle_ = false;
  svgTitleText_.clear();
  inStyle_ = styleApplies_ = false;
  styleText_.clear();
  paragraph_ = hasText_ = owedSpace_ = lastSpace_ = false;
  owedBreaks_ = 0;
  lastStyle_ = TextStyle();
  spaceBefore_ = 0;
  pendingFlags_ = 0;
  marker_.clear();
  preStart_ = false;
  linkOpen_ = linkBegun_ = false;
  linkTarget_.clear();
  noteName_.clear();
  // The bare path is an anchor too: it is what Target gives for a link without a fragment.
  main_.Anchor(path_);
}

void ChapterWalker::Start(const char* name, const char** attributes) {
  const std::string lower = LowerName(name);
  Did did = Did::kNothing;
  if (svg_ > 0) {
    ++svg_;
    if (lower == "image") SvgPicture(attributes);
    if (lower == "title" && !svgTitle_) {
      svgTitle_ = true;
      did = Did::kSvgTitle;
    }
  } else if (lower == "link") {
    // Tested before the skip, as "style" is, so that sheets named inside a skipped element still
    // count.
    StyleLink(attributes);
  } else if (lower == "style") {
    const char* media = XmlAttribute(attributes, "media");
    inStyle_ = true;
    styleApplies_ = !media || css::MediaApplies(media);
    styleText_.clear();
    did = Did::kStyle;
  } else if (skipped_ > 0) {
  } else if (UnshownElement(lower)) {
    ++skipped_;
    did = Did::kSkip;
  } else {
    // From here on the sheets are fixed: StyleLink and EndStyle ignore whatever comes once there
    // is a cascade.
    if (!cascade_ && lower != "html") MakeCascade();
    if (lower == "svg") {
      svg_ = 1;
      svgPicture_ = svgTitle_ = false;
      svgTitleText_.clear();
      did = Did::kSvg;
    } else if (StartElement(lower, attributes)) {
      did = Did::kOpen;
    } else {
      // StartElement has already taken its entry off `open_`; the content is passed over until the
      // end tag.
      ++skipped_;
      did = Did::kSkip;
    }
  }
  // One entry for every start tag, even one that did nothing, so that End can pop without looking
  // at the name.
  did_.push_back(did);
}

void ChapterWalker::End(const char*) {
  if (did_.empty()) return;
  const Did did = did_.back();
  did_.pop_back();
  switch (did) {
    case Did::kNothing:
      // Inside a drawing each start tag raised `svg_`, so each end tag lowers it; inside a skipped
      // element nothing was counted.
      if (svg_ > 0) --svg_;
      break;
    case Did::kOpen: EndElement(); break;
    case Did::kSkip: --skipped_; break;
    case Did::kStyle: EndStyle(); break;
    case Did::kSvgTitle:
      svgTitle_ = false;
      --svg_;
      break;
    case Did::kSvg:
      svg_ = 0;
      // A drawing of its own, which nothing here draws: its title says what it shows.
      if (!svgPicture_ && !svgTitleText_.empty() && skipped_ == 0 && !open_.empty()) {
        WriteText(FromUtf8(CollapseSpaces(svgTitleText_)));
      }
      break;
  }
}

void ChapterWalker::Text(const char* text, size_t length) {
  if (inStyle_) {
    if (styleText_.size() + length <= kLargestStyleText) styleText_.append(text, length);
    return;
  }
  if (svg_ > 0) {
    if (svgTitle_ && svgTitleText_.size() + length <= kLargestTitle) svgTitleText_.append(text, length);
    return;
  }
  // WriteText reads `open_.back()`, so text outside the open elements has to stop here.
  if (skipped_ > 0 || open_.empty()) return;
  WriteText(FromUtf8(std::string(text, length)));
}

void ChapterWalker::Finish() {
  CloseParagraph();
  // A reading can end inside a note; without this its text would stay in `note_` and be lost.
  if (out_ != &main_) EndNote();
  linkOpen_ = false;
  open_.clear();
  did_.clear();
}

void ChapterWalker::MakeCascade() {
  // Shared only without a "style" element of the chapter's own, whose sheet is not one of the
  // book's files.
  cascade_ = &reader_.CascadeFor(sheets_, !ownSheets_);
  // Elements opened before the cascade have only default styles. They are done outermost first,
  // because each is computed from its parent.
  for (Open& open : open_) Restyle(open, nullptr);
}

void ChapterWalker::Restyle(Open& open, const char* styleAttribute) {
  const css::ComputedStyle* parent = open.parent ? &open.parent->style : nullptr;
  if (!cascade_) {
    open.style = parent ? *parent : css::ComputedStyle();
  } else {
    std::string_view attribute;
    if (styleAttribute && reader_.BookStyles()) attribute = styleAttribute;
    open.style = cascade_->Compute(open, parent, attribute);
  }
  open.text = TextStyleOf(open.style);
}

TextStyle ChapterWalker::TextStyleOf(const css::ComputedStyle& style) const {
  TextStyle text;
  if (style.Bold()) text.attributes |= text_attribute::kBold;
  if (style.italic) text.attributes |= text_attribute::kItalic;
  if (style.textDecoration & css::decoration::kUnderline) text.attributes |= text_attribute::kUnderline;
  if (style.textDecoration & css::decoration::kLineThrough) text.attributes |= text_attribute::kStrike;
  if (style.verticalAlign == css::VerticalAlign::kSub) text.attributes |= text_attribute::kSubscript;
  if (style.verticalAlign == css::VerticalAlign::kSuper) text.attributes |= text_attribute::kSuperscript;
  if (style.fontFamily == css::FontFamily::kMonospace) text.attributes |= text_attribute::kMonospace;
  if (style.smallCaps) text.attributes |= text_attribute::kSmallCaps;
  text.sizeStep = static_cast<int8_t>(Clamp(css::SizeStep(style.fontSize, bodySize_), -128, 127));
  return text;
}

bool ChapterWalker::StartElement(const std::string& name, const char** attributes) {
  const char* id = Attribute(attributes, "id");
  const char* classes = XmlAttribute(attributes, "class");
  const NoteMarking marking =
      NoteMarkingOf(name, XmlAttribute(attributes, "type"), XmlAttribute(attributes, "role"), classes);
  // A note is named by its id, so one without an id is ordinary text, and so is a note body inside
  // another.
  const bool noteBody = marking == NoteMarking::kBody && id && out_ == &main_;

  open_.emplace_back();
  Open& open = open_.back();
  open.name = name;
  if (id) open.id = id;
  if (classes) open.classes = classes;
  // Points into `open_`, whose entries must therefore stay where they are while it grows.
  open.parent = open_.size() > 1 ? &open_[open_.size() - 2] : nullptr;
  Restyle(open, XmlAttribute(attributes, "style"));
  // A note kept out of the text by the book's styles is still a note.
  if (open.style.display == css::Display::kNone && !noteBody) {
    open_.pop_back();
    return false;
  }
  if (name == "body") {
    // Sizes are told as steps from the body's size. The body's own text style was computed against
    // the earlier size, so it is worked out again.
    bodySize_ = open.style.fontSize;
    open.text = TextStyleOf(open.style);
  }
  const Open* parent = open.parent;
  const css::ComputedStyle& style = open.style;
  // A note body is a block whatever its style says, so that its text does not run on in the
  // paragraph around it.
  open.block = style.display != css::Display::kInline || noteBody;
  // Indents add up through the blocks: margin 20 and padding 10 inside a block at 30 stand at 60.
  // An inline element takes its parent's.
  open.leftIndent = (parent ? parent->leftIndent : 0) + (open.block ? style.marginLeft + style.paddingLeft : 0);
  open.rightIndent = (parent ? parent->rightIndent : 0) + (open.block ? style.marginRight : 0);
  const int32_t level = HeadingLevel(name);
  open.titleLevel = level ? level : parent ? parent->titleLevel : 0;
  open.flags = parent ? parent->flags : 0;
  open.noteReference = marking == NoteMarking::kReference || (parent && parent->noteReference);
  if (name == "blockquote") open.flags |= paragraph_flag::kCitation;
  if (style.display == css::Display::kTableCell) {
    open.flags |= paragraph_flag::kTableCell;
    if (name == "th") open.flags |= paragraph_flag::kTableHeader;
  }
  if (open.block) {
    CloseParagraph();
    // Margins that meet before a paragraph opens do not add up: 10 on the outer block and 20 on
    // the inner give 20.
    spaceBefore_ = std::max(spaceBefore_, style.marginTop);
    if (style.pageBreakBefore) pendingFlags_ |= paragraph_flag::kPageBreakBefore;
    if (style.whiteSpace == css::WhiteSpace::kPre) preStart_ = true;
  }
  // Kept until the next paragraph opens, which may be in a cell deeper down.
  if (style.display == css::Display::kTableRow) pendingFlags_ |= paragraph_flag::kRowStart;

  if (name == "ol") {
    const char* start = Attribute(attributes, "start");
    // One less than the number wanted, because an item counts up before it is shown: start="5"
    // stores 4 and the first item is 5.
    open.counter = start ? ListNumber(start) - 1 : 0;
  }
  if (style.display == css::Display::kListItem && open_.size() > 1) {
    Open& list = open_[open_.size() - 2];
    if (const char* value = Attribute(attributes, "value"))
      list.counter = ListNumber(value) - 1;
    if (list.counter < INT32_MAX) ++list.counter;
    // Only kept here; OpenParagraph writes it before the item's first text. EndElement drops it if
    // the item had none.
    marker_ = ListMarker(style.listStyle, list.counter);
    open.listItem = true;
  }

  if (id && !noteBody) out_->Anchor(path_ + u"#" + FromUtf8(id));
  if (name == "a" && !id) {
    if (const char* anchor = Attribute(attributes, "name")) out_->Anchor(path_ + u"#" + FromUtf8(anchor));
  }
  if (noteBody) {
    // An "aside" or a hidden note leaves the running text; any other note body is told both in its
    // place and as a note.
    StartNote(id, name == "aside" || style.display == css::Display::kNone);
    open.note = true;
  }

  if (name == "a" && !linkOpen_) {
    if (const char* href = Attribute(attributes, "href")) {
      bool external = false;
      linkTarget_ = Target(href, &external);
      if (!linkTarget_.empty()) {
        // `linkOpen_` lasts from tag to tag, `linkBegun_` only within a paragraph. A link around
        // several paragraphs is thus begun and ended in each.
        linkOpen_ = open.link = true;
        linkKind_ = external ? LinkKind::kExternal : open.noteReference ? LinkKind::kNote : LinkKind::kInternal;
        if (paragraph_) BeginLink();
      }
    }
  } else if (name == "br") {
    if (!paragraph_) {
      OpenParagraph();  // a line of its own between blocks: a blank line
    } else {
      // Owed rather than told, so that a break at the end of a paragraph vanishes. Setting
      // `lastSpace_` drops the white space after the break: "a", a break and " b" give "a",
      // LineBreak, "b".
      ++owedBreaks_;
      lastSpace_ = true;
    }
    owedSpace_ = false;
  } else if (name == "hr") {
    // The rule is a paragraph of its own with no text, closed at once so that what follows does
    // not join it.
    pendingFlags_ |= paragraph_flag::kRule;
    OpenParagraph();
    CloseParagraph();
  } else if (name == "img") {
    const char* src = Attribute(attributes, "src");
    const char* alt = XmlAttribute(attributes, "alt");
    // Only a missing "alt" gives way to the title; an empty one stays empty.
    if (!alt) alt = XmlAttribute(attributes, "title");
    bool external = false;
    const EpubHref target = src ? reader_.Resources().Locate(path_, src) : EpubHref();
    external = target.external;
    if (!external && !target.path.empty()) {
      // A picture in running text does not pass through Write, so the space and breaks owed before
      // it are settled here.
      if (paragraph_ && hasText_) {
        if (owedSpace_ && !lastSpace_) out_->Text(u" ", lastStyle_);
        owedSpace_ = false;
        lastSpace_ = false;
        while (owedBreaks_ > 0) out_->LineBreak(), --owedBreaks_;
      }
      out_->Picture(target.path, alt ? FromUtf8(CollapseSpaces(alt)) : std::u16string());
      if (paragraph_) hasText_ = true;
    } else if (alt && *alt) {
      WriteText(FromUtf8(alt));
    }
  } else if (name == "rt") {
    open.ruby = true;
    // The reading stands in parentheses after its base; EndElement writes the closing one.
    Write(u"(", open.text);
  }
  return true;
}

void ChapterWalker::EndElement() {
  if (open_.empty()) return;
  Open& open = open_.back();
  if (open.ruby) Write(u")", open.text);
  // Ended before the paragraph closes, and `linkOpen_` cleared, so that a later paragraph does not
  // take the link up again.
  if (open.link) {
    if (linkBegun_) out_->EndLink();
    linkOpen_ = linkBegun_ = false;
  }
  if (open.block) CloseParagraph();
  // After the paragraph is closed and before the entry is popped, since `open` refers to that
  // entry.
  if (open.note) EndNote();
  if (open.listItem) marker_.clear();
  if (open.block && open.style.whiteSpace == css::WhiteSpace::kPre) preStart_ = false;
  open_.pop_back();
}

void ChapterWalker::StyleLink(const char** attributes) {
  if (cascade_ || !reader_.BookStyles()) return;
  const char* rel = XmlAttribute(attributes, "rel");
  const char* href = Attribute(attributes, "href");
  const char* media = XmlAttribute(attributes, "media");
  if (!rel || !href || !HasToken(rel, "stylesheet") || HasToken(rel, "alternate")) return;
  if (media && !css::MediaApplies(media)) return;
  reader_.AddLinkedSheet(path_, href, &sheets_);
}

void ChapterWalker::EndStyle() {
  inStyle_ = false;
  if (!styleApplies_ || cascade_ || !reader_.BookStyles()) return;
  auto sheet = std::make_shared<const css::StyleSheet>(styleText_);
  // Imports go in first, so that the element's own rules come after them.
  for (const std::string& import : sheet->Imports()) reader_.AddLinkedSheet(path_, import, &sheets_);
  sheets_.push_back(std::move(sheet));
  ownSheets_ = true;
  styleText_.clear();
}

void ChapterWalker::SvgPicture(const char** attributes) {
  const char* href = Attribute(attributes, "href");
  if (!href || svgPicture_ || skipped_ > 0 || open_.empty()) return;
  const EpubHref target = reader_.Resources().Locate(path_, href);
  if (target.external || target.path.empty()) return;
  // The first image found stands for the whole drawing: later ones are ignored and End does not
  // write the title as text.
  svgPicture_ = true;
  out_->Picture(target.path, FromUtf8(CollapseSpaces(svgTitleText_)));
  if (paragraph_) hasText_ = true;
}

void ChapterWalker::OpenParagraph() {
  if (paragraph_ || open_.empty()) return;
  const Open* block = &open_.back();
  // The look comes from the innermost block, not from an inline element such as a link that
  // happens to hold the first text.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (it->block) {
      block = &*it;
      break;
    }
  }
  const css::ComputedStyle& style = block->style;
  ParagraphStyle paragraph;
  const bool pre = style.whiteSpace == css::WhiteSpace::kPre;
  switch (style.textAlign) {
    // Preformatted text is set left rather than by default or justified, which could stretch its
    // spacing.
    case css::TextAlign::kStart: paragraph.align = pre ? ParagraphAlign::kLeft : ParagraphAlign::kDefault; break;
    case css::TextAlign::kLeft: paragraph.align = ParagraphAlign::kLeft; break;
    case css::TextAlign::kRight: paragraph.align = ParagraphAlign::kRight; break;
    case css::TextAlign::kCenter: paragraph.align = ParagraphAlign::kCenter; break;
    case css::TextAlign::kJustify: paragraph.align = pre ? ParagraphAlign::kLeft : ParagraphAlign::kJustify; break;
  }
  // Negative margins can bring the sum below zero; a paragraph gets 0 to 500.
  paragraph.leftIndent = Clamp(block->leftIndent, 0, kLargestIndent);
  paragraph.rightIndent = Clamp(block->rightIndent, 0, kLargestIndent);
  paragraph.firstIndent = Clamp(style.textIndent, -kLargestIndent, kLargestIndent);
  paragraph.spaceBefore = Clamp(spaceBefore_, 0, kLargestIndent);
  paragraph.spaceAfter = Clamp(style.marginBottom, 0, kLargestIndent);
  paragraph.titleLevel = block->titleLevel;
  paragraph.flags = block->flags | pendingFlags_;
  if (pre) paragraph.flags |= paragraph_flag::kPreformatted;
  if (!style.hyphens) paragraph.flags |= paragraph_flag::kNoHyphens;
  if (!marker_.empty()) paragraph.flags |= paragraph_flag::kListItem;
  out_->BeginParagraph(paragraph);
  paragraph_ = true;
  hasText_ = owedSpace_ = lastSpace_ = false;
  owedBreaks_ = 0;
  spaceBefore_ = 0;
  pendingFlags_ = 0;
  if (!marker_.empty()) {
    // The marker brings its own space, and `lastSpace_` then drops white space at the start of the
    // item. It is written before BeginLink, so it is not part of a link.
    out_->Text(marker_ + u" ", block->text);
    lastStyle_ = block->text;
    hasText_ = lastSpace_ = true;
    marker_.clear();
  }
  if (linkOpen_) BeginLink();
}

void ChapterWalker::CloseParagraph() {
  if (!paragraph_) return;
  if (linkBegun_) out_->EndLink();
  linkBegun_ = false;
  out_->EndParagraph();
  // A space or break still owed is dropped here, so paragraphs do not end in one.
  paragraph_ = hasText_ = owedSpace_ = lastSpace_ = false;
  owedBreaks_ = 0;
}

void ChapterWalker::BeginLink() {
  if (linkBegun_ || !paragraph_) return;
  // The space before a link is not part of it.
  if (owedSpace_ && hasText_ && !lastSpace_) {
    out_->Text(u" ", lastStyle_);
    lastSpace_ = true;
  }
  owedSpace_ = false;
  out_->BeginLink(linkTarget_, linkKind_);
  linkBegun_ = true;
}

void ChapterWalker::Write(std::u16string_view text, const TextStyle& style, bool spaceAfter) {
  // Nothing is opened for an empty piece, so white space between blocks makes no paragraph. What
  // is owed stays owed.
  if (text.empty()) return;
  OpenParagraph();
  // Set after OpenParagraph, which clears it for a new paragraph.
  owedSpace_ = spaceAfter;
  for (; owedBreaks_ > 0; --owedBreaks_) out_->LineBreak();
  out_->Text(text, style);
  hasText_ = true;
  lastSpace_ = text.back() == u' ';
  lastStyle_ = style;
}

void ChapterWalker::WriteText(const std::u16string& text) {
  const Open& top = open_.back();
  const TextStyle& style = top.text;
  const css::WhiteSpace whiteSpace = top.style.whiteSpace;
  std::u16string piece;
  if (whiteSpace == css::WhiteSpace::kPre) {
    for (char16_t c : text) {
      if (c == u'\r') continue;
      if (c == u'\n') {
        // The line end right after the start tag is not part of the text.
        if (preStart_ && piece.empty() && !paragraph_) {
          preStart_ = false;
          continue;
        }
        Write(piece, style);
        piece.clear();
        if (!paragraph_) {
          OpenParagraph();
        } else {
          // With "a\nb\n" the first line end is told before "b"; the last stays owed and goes when
          // the paragraph closes.
          ++owedBreaks_;
        }
        continue;
      }
      preStart_ = false;
      piece += c;
    }
    Write(piece, style);
    return;
  }
  for (char16_t c : text) {
    if (IsSpace(c)) {
      if (c == u'\n' && whiteSpace == css::WhiteSpace::kPreLine) {
        // White space around a kept line end is dropped: "a \n b" gives "a", LineBreak, "b".
        Write(piece, style, false);
        piece.clear();
        if (paragraph_) ++owedBreaks_;
        owedSpace_ = false;
        lastSpace_ = true;
      } else {
        owedSpace_ = true;
      }
      continue;
    }
    // A run of white space becomes one space, put in only when a character follows: "  a   b " at
    // the start of a paragraph writes "a b" and leaves one owed.
    if (owedSpace_) {
      if (!piece.empty()) {
        piece += u' ';
      } else if (paragraph_ && hasText_ && !lastSpace_ && owedBreaks_ == 0) {
        // A space between texts of two looks takes the look of the text before it.
        if (style != lastStyle_) {
          out_->Text(u" ", lastStyle_);
          lastSpace_ = true;
        } else {
          piece += u' ';
        }
      }
      owedSpace_ = false;
    }
    piece += c;
  }
  // A space at the end is handed on, since the next text may belong to another element of the same
  // paragraph.
  Write(piece, style, owedSpace_);
}

void ChapterWalker::StartNote(const std::string& id, bool apart) {
  // Closed before `out_` changes, so that the paragraph ends in the sink it began in.
  CloseParagraph();
  noteName_ = path_ + u"#" + FromUtf8(id);
  note_.Clear();
  // A note that stays in the text can be reached there by its name; one set apart is named only by
  // BeginNote.
  if (!apart) main_.Anchor(noteName_);
  out_ = apart ? static_cast<StyledTextSink*>(&note_) : both_.get();
}

void ChapterWalker::EndNote() {
  // Must come while `out_` is still the note's sink; otherwise the recorded note would lack the
  // end of its last paragraph.
  CloseParagraph();
  out_ = &main_;
  main_.BeginNote(noteName_);
  note_.Replay(main_);
  main_.EndNote();
  note_.Clear();
}

std::u16string ChapterWalker::Target(const std::string& href, bool* external) const {
  const EpubHref target = reader_.Resources().Locate(path_, href);
  *external = target.external;
  if (target.external) return FromUtf8(href);
  // No target means no link: the caller leaves the text as it is.
  if (target.path.empty()) return {};
  // The same form as the anchors, path, "#" and id, so that a link and its place match.
  return target.fragment.empty() ? target.path : target.path + u"#" + target.fragment;
}

}  // namespace korvo
