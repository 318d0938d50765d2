#pragma once
// The formatting in force while a FictionBook file is parsed: the attribute word stamped
// into each run of text, and the indents and alignment stamped into each paragraph.
#include <cstdint>

#include "fiction_book/element_style.h"

namespace korvo {

class StyleState {
 public:
  static constexpr int kMaxDepth = 64;

  uint16_t attrs = 0;
  int32_t leftIndent = 0;
  int32_t rightIndent = 0;
  int32_t firstIndent = 0;
  int8_t align = 0;

  // Beyond kMaxDepth saved states a push saves nothing; a pop at depth 0 changes nothing.
  void Push();
  void Pop();
  // Pushes, then applies every field of the style that does not inherit.
  void ApplyStyle(const ElementStyle& style);
  int Depth() const { return depth_; }

 private:
  struct Saved {
    uint16_t attrs;
    int32_t leftIndent;
    int32_t rightIndent;
    int32_t firstIndent;
    int8_t align;
  };
  Saved stack_[kMaxDepth];
  int depth_ = 0;
};

}  // namespace korvo
