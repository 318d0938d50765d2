/*
 * Reads style definitions one character at a time and files the finished ones under their names.
 * Feed runs a small state machine whose state lives in members, so a definition may be split
 * between calls at any point. Command changes the style being built; its ";" hands the style to
 * DocumentStyles and resets the reader for the next one.
 */
#include "fiction_book/stylesheet_reader.h"

namespace korvo {

namespace {
inline bool IsWhite(char16_t c) { return c <= 0x20; }
}  // namespace

DocumentStyles::DocumentStyles(PrivateHeap* heap) {
  styles_.reserve(64);
  index_.Init(heap, false);
}

void DocumentStyles::Define(const std::u16string& name, const ElementStyle& style) {
  // The number is taken before push_back, so it is the new style's position. Defining a name again
  // changes its number; the earlier style stays in the vector but is no longer found by name.
  index_.Find(name.c_str(), true, true)->value = Count();
  styles_.push_back(style);
}

// The pointer is into styles_, so it lasts only until a Define makes the vector reallocate.
const ElementStyle* DocumentStyles::Find(const char16_t* name) {
  int32_t index = 0;
  if (!name || !index_.Lookup(name, &index) || index < 0 || index >= Count()) return nullptr;
  return &styles_[static_cast<size_t>(index)];
}

void StylesheetReader::Reset() {
  state_ = State::kWaiting;
  name_.clear();
  style_ = ElementStyle();
  number_ = 0;
  negative_ = false;
}

void StylesheetReader::FinishNumber() {
  int32_t value = negative_ ? -number_ : number_;
  if (field_ == Field::kColour) {
    style_.colour = static_cast<uint8_t>(value < 0 ? 0 : value > 7 ? 7 : value);
  } else {
    value = value < -100 ? -100 : value > 100 ? 100 : value;
    switch (field_) {
      case Field::kSize:
        style_.sizeDelta = static_cast<int8_t>(value);
        break;
      case Field::kLeft:
        style_.leftIndent = value;
        break;
      case Field::kRight:
        style_.rightIndent = value;
        break;
      default:
        style_.firstIndent = value;
        break;
    }
  }
  state_ = State::kCommands;
}

void StylesheetReader::Command(char16_t c) {
  auto number = [this](Field field) {
    field_ = field;
    number_ = 0;
    negative_ = false;
    state_ = State::kNumber;
  };
  switch (c) {
    case u'b': style_.bold = 1; break;
    case u'B': style_.bold = 0; break;
    case u'i': style_.italic = 1; break;
    case u'I': style_.italic = 0; break;
    case u'u': style_.underline = 1; break;
    case u'U': style_.underline = 0; break;
    case u'l': style_.align = 0; break;
    case u'r': style_.align = 1; break;
    case u'c': style_.align = 2; break;
    case u'j': style_.align = 4; break;
    case u'S': number(Field::kSize); break;
    case u'L': number(Field::kLeft); break;
    case u'R': number(Field::kRight); break;
    case u'F': number(Field::kFirst); break;
    case u'h': number(Field::kColour); break;
    case u';':
      styles_->Define(name_, style_);
      Reset();
      break;
    default:
      break;
  }
}

void StylesheetReader::Feed(const char16_t* text, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    switch (state_) {
      case State::kWaiting:
        if (IsWhite(c)) break;
        state_ = State::kName;
        name_.assign(1, c);
        break;
      case State::kName:
        if (IsWhite(c)) {
          state_ = State::kCommands;
        } else if (name_.size() < kMaxName) {
          // Units past kMaxName are dropped, but the name still runs on to the next white space.
          name_ += c;
        }
        break;
      case State::kCommands:
        Command(c);
        break;
      case State::kNumber:
        if (c >= u'0' && c <= u'9') {
          // Growth stops at 9999999 at the latest, well inside int32_t; further digits are
          // swallowed.
          if (number_ < 1000000) number_ = number_ * 10 + (c - u'0');
        } else if (c == u'-') {
          negative_ = true;
        } else {
          FinishNumber();
          // The character that ends a number is itself a command: in "S2b;" the "b" stores size
          // step 2, then sets bold.
          Command(c);
        }
        break;
    }
  }
}

}  // namespace korvo
