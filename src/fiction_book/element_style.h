#pragma once
// How each FictionBook element looks and what it means to the parser: the process-wide
// table of element styles, built from the program's own table and the user's overrides
// (which the program keeps in "Styles").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "heap/private_heap.h"
#include "heap/string_map.h"

namespace korvo {

constexpr int kInherit = 127;  // in every style field: keep the value in force

// Structural flags; each is named by one letter of kStyleFlagLetters (letter i is bit i).
namespace style {
constexpr uint32_t kSection = 1u << 0;        // a: nesting level of contents entries
constexpr uint32_t kParagraph = 1u << 1;      // p: a paragraph, inside a content container
constexpr uint32_t kBody = 1u << 2;           // o: opens a part
constexpr uint32_t kFormatted = 1u << 3;      // f: its formatting applies to its extent
constexpr uint32_t kEmptyBefore = 1u << 4;    // e: a blank line at the start tag
constexpr uint32_t kSpaceAfter = 1u << 5;     // s: a space is owed after its text
constexpr uint32_t kTitle = 1u << 6;          // t: its paragraphs make one contents entry
constexpr uint32_t kContent = 1u << 7;        // c: paragraphs may begin inside it
constexpr uint32_t kAnchor = 1u << 8;         // d: its "id" names where it begins
constexpr uint32_t kLink = 1u << 9;           // l: a link or note reference
constexpr uint32_t kEmptyAfter = 1u << 10;    // q: a blank line at the end tag
constexpr uint32_t kStyleRef = 1u << 11;      // x: formatting from the book's own stylesheet
constexpr uint32_t kDescHeading = 1u << 12;   // r: a description heading
constexpr uint32_t kDescItem = 1u << 13;      // i: a description item
constexpr uint32_t kStylesheet = 1u << 14;    // v: a stylesheet
constexpr uint32_t kBinary = 1u << 15;        // b: an embedded picture in Base64
constexpr uint32_t kPicture = 1u << 16;       // g: a picture reference
constexpr uint32_t kLineBreak = 1u << 17;     // n: the text after it starts a new line
// What an element with only these does stays inside the line of text it stands in.
constexpr uint32_t kInline = kFormatted | kSpaceAfter | kLink | kStyleRef | kPicture | kLineBreak;
}  // namespace style
extern const char kStyleFlagLetters[];  // "apofestcdlqxrivbgn"

// The FictionBook 2.0 namespace, and the separator the XML parser puts before local names.
extern const char16_t kFictionBookNamespace[];
constexpr char16_t kNamespaceSeparator = u'|';

struct ElementStyle;
// Whether two styles agree in the values the user may override (the nine numbers).
bool SameFormatting(const ElementStyle& a, const ElementStyle& b);

struct ElementStyle {
  int8_t sizeDelta = kInherit;
  uint8_t bold = kInherit;
  uint8_t italic = kInherit;
  uint8_t colour = kInherit;
  int8_t align = kInherit;
  uint8_t underline = kInherit;
  uint32_t flags = 0;
  int32_t leftIndent = kInherit;
  int32_t rightIndent = kInherit;
  int32_t firstIndent = kInherit;
  std::u16string name;
};

// The looks the table is built from: the handheld's own (the default) and one for desktop
// screens (italic emphasis, right-set epigraphs, indented stanzas, smaller note calls).
enum class StylePreset { kHandheld, kDesktop };
// "Desktop" (in any case) is the desktop preset; any other name the handheld one.
StylePreset StylePresetNamed(const std::u16string& name);
const char16_t* StylePresetName(StylePreset preset);  // "Handheld", "Desktop"

// The text the table is built from (UTF-16, with a byte-order mark); `units` its length.
const char16_t* BuiltinElementTable(uint32_t* units);
const char16_t* PresetElementTable(StylePreset preset, uint32_t* units);

class StyleTable {
 public:
  StyleTable();
  ~StyleTable();
  StyleTable(const StyleTable&) = delete;
  StyleTable& operator=(const StyleTable&) = delete;

  // The user's value for a style, by the style's name ("Title"); empty when there is none.
  using OverrideLookup = std::function<std::u16string(const std::u16string& name)>;

  // Builds the table from `text` (the built-in one when null), then applies the overrides
  // `lookup` finds: "size,bold,italic,underline,colour,align,left,right,first", nine numbers.
  void Load(const char16_t* text = nullptr, uint32_t units = 0, const OverrideLookup& lookup = nullptr);
  // Builds the table from a preset's text; the overrides apply on top as with Load.
  void LoadPreset(StylePreset preset, const OverrideLookup& lookup = nullptr);
  StylePreset Preset() const { return preset_; }
  // Every named style as an override to keep, {name, value}, in the table's order. A style
  // whose formatting is the one the table was built with has an empty value: there is
  // nothing to keep, and the style follows the preset.
  std::vector<std::pair<std::u16string, std::u16string>> Overrides() const;
  // The style as the table's text gives it, before any override; record 0 for an unknown name.
  const ElementStyle& Base(const std::u16string& name) const;
  // Record 0 (no formatting, no meaning) when the name is null or unknown.
  const ElementStyle& Find(const char16_t* name) const;
  bool Loaded() const { return loaded_; }

  int32_t Count() const { return static_cast<int32_t>(styles_.size()); }
  ElementStyle& At(int32_t index) { return styles_[static_cast<size_t>(index)]; }
  const ElementStyle& At(int32_t index) const { return styles_[static_cast<size_t>(index)]; }

 private:
  void ReadLine(const char16_t* line, uint32_t length);
  void Enter(const std::u16string& name, int32_t index);

  std::vector<ElementStyle> styles_;
  std::vector<ElementStyle> base_;  // styles_ before the overrides
  StylePreset preset_ = StylePreset::kHandheld;
  std::unique_ptr<PrivateHeap> heap_;
  std::unique_ptr<StringMap> index_;
  bool loaded_ = false;
};

// The one table of the process. The program loads it at start-up, with the user's overrides;
// a parse that finds it never loaded loads the built-in table.
StyleTable& TheStyleTable();
const ElementStyle& FindStyle(const char16_t* name);

}  // namespace korvo
