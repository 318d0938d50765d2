#pragma once
// The style definitions a FictionBook file may carry in its own stylesheet, read while the
// file is parsed: "name commands;" where single letters switch bold, italic, underline and
// alignment, and S, L, R, F, h take a number (size step, indents, colour).
#include <cstdint>
#include <string>
#include <vector>

#include "fiction_book/element_style.h"
#include "heap/private_heap.h"
#include "heap/string_map.h"

namespace korvo {

// The definitions of one file, numbered in order; a name defined twice means the last.
class DocumentStyles {
 public:
  explicit DocumentStyles(PrivateHeap* heap);
  void Define(const std::u16string& name, const ElementStyle& style);
  // Null when the name is not defined.
  const ElementStyle* Find(const char16_t* name);
  int32_t Count() const { return static_cast<int32_t>(styles_.size()); }

 private:
  std::vector<ElementStyle> styles_;
  StringMap index_;
};

class StylesheetReader {
 public:
  static constexpr uint32_t kMaxName = 127;

  explicit StylesheetReader(DocumentStyles* styles) : styles_(styles) { Reset(); }
  void Reset();
  // Takes the stylesheet text piece by piece; definitions complete at their ";".
  void Feed(const char16_t* text, uint32_t length);

 private:
  enum class State { kWaiting, kName, kCommands, kNumber };
  enum class Field { kSize, kLeft, kRight, kFirst, kColour };

  void Command(char16_t c);
  void FinishNumber();

  DocumentStyles* styles_;
  State state_ = State::kWaiting;
  std::u16string name_;
  ElementStyle style_;
  Field field_ = Field::kSize;
  int32_t number_ = 0;
  bool negative_ = false;
};

}  // namespace korvo
