/*
 * Parses the text of a style table into records and an index from element names to record numbers,
 * then lays the user's values over the records. Load clears what was there, puts a blank record 0
 * first and hands each usable line to ReadLine, which appends a record and has Enter index its
 * elements. The records are copied to base_ just before the overrides, so Base and Overrides can
 * tell the table's values from the user's. Find resolves a name through the index and falls back
 * to record 0. Enter writes through index_, so lines can be read only once Load has created it.
 */
#include "fiction_book/element_style.h"

#include <cstring>

#include "text/scan_format.h"
#include "platform/utf.h"

namespace korvo {

// The order must match the bit numbers of the style constants; moving a letter changes the meaning
// of every table line that uses it.
const char kStyleFlagLetters[] = "apofestcdlqxrivbgn";
const char16_t kFictionBookNamespace[] = u"http://www.gribuser.ru/xml/fictionbook/2.0";

namespace {

constexpr uint32_t kMaxNameLength = 84;
// Twelve fields, stored in the order of the arguments ReadLine passes; a field added here needs an
// argument there and a new count in its check.
constexpr const char* kLineFormat =
    "%S %-100,100,127d %c %c %c %0,8,127d %c %-100,100,127d %-100,100,127d %-100,100,127d %S %S";
// Used both to read and to write an override, so what Overrides produces can be read back by Load.
constexpr const char* kValueFormat = "%d,%d,%d,%d,%d,%d,%d,%d,%d";

// Anything but a plus or a minus, the zero ReadLine starts from included, leaves the value in
// force.
uint8_t Switch(char16_t c) { return c == u'+' ? 1 : c == u'-' ? 0 : kInherit; }

// Only capitals count: a lower-case letter falls to the default and inherits.
int8_t Alignment(char16_t c) {
  switch (c) {
    case u'C':
      return 2;
    case u'J':
      return 4;
    case u'R':
      return 1;
    case u'L':
      return 3;  // flush left, never justified, wrapped lines hanging
    default:
      return kInherit;
  }
}

// Letters add up in any order and unknown ones are ignored: "pf" sets bits 1 and 3, giving 10.
uint32_t Flags(const std::u16string& letters) {
  uint32_t flags = 0;
  for (char16_t c : letters) {
    // Must come before the narrowing cast, which would turn U+0170 into "p".
    if (c >= 0x80) continue;
    // strchr also finds the terminating zero, so the test of c keeps a zero character from setting
    // bit 18.
    if (const char* at = std::strchr(kStyleFlagLetters, static_cast<char>(c)); at && c) {
      flags |= 1u << (at - kStyleFlagLetters);
    }
  }
  return flags;
}

}  // namespace

bool SameFormatting(const ElementStyle& a, const ElementStyle& b) {
  return a.sizeDelta == b.sizeDelta && a.bold == b.bold && a.italic == b.italic && a.colour == b.colour &&
         a.align == b.align && a.underline == b.underline && a.leftIndent == b.leftIndent &&
         a.rightIndent == b.rightIndent && a.firstIndent == b.firstIndent;
}

StylePreset StylePresetNamed(const std::u16string& name) {
  static const char16_t kDesktop[] = u"desktop";
  // The length test also keeps the index into kDesktop within its seven letters.
  if (name.size() != 7) return StylePreset::kHandheld;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kDesktop[i]) return StylePreset::kHandheld;
  }
  return StylePreset::kDesktop;
}

const char16_t* StylePresetName(StylePreset preset) {
  return preset == StylePreset::kDesktop ? u"Desktop" : u"Handheld";
}

StyleTable::StyleTable() = default;
StyleTable::~StyleTable() {
  index_.reset();  // before the heap it lives on
}

// One element gets three keys, so that "p" is found with the FictionBook namespace before it, as
// "|p" and as plain "p".
void StyleTable::Enter(const std::u16string& name, int32_t index) {
  std::u16string local = name.substr(0, kMaxNameLength);
  const std::u16string keys[] = {std::u16string(kFictionBookNamespace) + kNamespaceSeparator + local,
                                 kNamespaceSeparator + local, local};
  for (const std::u16string& key : keys) index_->Find(key.c_str(), true, true)->value = index;
}

void StyleTable::ReadLine(const char16_t* line, uint32_t length) {
  std::u16string name, flags, elements;
  int32_t size = 0, colour = 0, left = 0, right = 0, first = 0;
  char16_t bold = 0, italic = 0, underline = 0, align = 0;
  int stored = 0;
  int status = ScanFormat(line, length, kLineFormat, nullptr, &stored, &name, &size, &bold, &italic, &underline,
                          &colour, &align, &left, &right, &first, &flags, &elements);
  // A line that does not yield all twelve fields is dropped whole; no record is added and none of
  // its elements is indexed.
  if (status != kScanDone || stored != 12) return;
  ElementStyle style;
  // An underscore in the table stands for a space: "Note_text" becomes "Note text", the name that
  // overrides and Base go by.
  for (char16_t& c : name)
    if (c == u'_') c = u' ';
  style.name = name;
  style.sizeDelta = static_cast<int8_t>(size);
  style.bold = Switch(bold);
  style.italic = Switch(italic);
  style.underline = Switch(underline);
  style.colour = static_cast<uint8_t>(colour);
  style.align = Alignment(align);
  style.leftIndent = left;
  style.rightIndent = right;
  style.firstIndent = first;
  style.flags = Flags(flags);
  // Taken before the push_back below, so it is the number the new record will have.
  const int32_t index = Count();
  // Empty items are skipped: "a,,b" enters "a" and "b", and the loop ends when start passes the
  // length.
  for (size_t start = 0; start <= elements.size();) {
    size_t comma = elements.find(u',', start);
    if (comma == std::u16string::npos) comma = elements.size();
    if (comma > start) Enter(elements.substr(start, comma - start), index);
    start = comma + 1;
  }
  styles_.push_back(std::move(style));
}

void StyleTable::Load(const char16_t* text, uint32_t units, const OverrideLookup& lookup) {
  preset_ = StylePreset::kHandheld;
  styles_.clear();
  // The old index must go before the assignment below destroys the heap it lives on.
  index_.reset();
  heap_ = std::make_unique<PrivateHeap>(65536);
  index_ = std::make_unique<StringMap>();
  index_->Init(heap_.get(), true);
  // Record 0 stays blank as the answer for unknown names, so the first line of the table becomes
  // record 1.
  styles_.emplace_back();
  styles_.back().name.clear();
  loaded_ = true;

  if (!text) text = BuiltinElementTable(&units);
  uint32_t at = 0;
  if (units > 0 && text[0] == 0xFEFF) at = 1;
  while (at < units) {
    uint32_t end = at;
    while (end < units && text[end] != u'\r' && text[end] != u'\n') ++end;
    if (end > at && text[at] != u'\t' && text[at] != u' ' && text[at] != u'#') ReadLine(text + at, end - at);
    at = end;
    while (at < units && (text[at] == u'\r' || text[at] == u'\n')) ++at;
  }

  base_ = styles_;
  if (!lookup) return;
  for (ElementStyle& style : styles_) {
    if (style.name.empty() || style.name[0] == u'*') continue;
    std::u16string value = lookup(style.name);
    int32_t v[9];
    int stored = 0;
    if (ScanFormat(value.data(), static_cast<uint32_t>(value.size()), kValueFormat, nullptr, &stored, &v[0], &v[1],
                   &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) != kScanDone ||
        stored != 9) {
      continue;
    }
    // The low byte is read as signed, so both -2 and 254 give -2.
    style.sizeDelta = static_cast<int8_t>(v[0] & 0xFF);
    style.bold = static_cast<uint8_t>(v[1]);
    style.italic = static_cast<uint8_t>(v[2]);
    style.underline = static_cast<uint8_t>(v[3]);
    style.colour = static_cast<uint8_t>(v[4]);
    style.align = static_cast<int8_t>(v[5] & 0xFF);
    style.leftIndent = v[6];
    style.rightIndent = v[7];
    style.firstIndent = v[8];
  }
}

void StyleTable::LoadPreset(StylePreset preset, const OverrideLookup& lookup) {
  uint32_t units = 0;
  const char16_t* text = PresetElementTable(preset, &units);
  Load(text, units, lookup);
  // Set after Load, which resets the preset to the handheld one.
  preset_ = preset;
}

const ElementStyle& StyleTable::Base(const std::u16string& name) const {
  for (const ElementStyle& style : base_) {
    if (style.name == name) return style;
  }
  static const ElementStyle kNothing;
  return base_.empty() ? kNothing : base_[0];
}

std::vector<std::pair<std::u16string, std::u16string>> StyleTable::Overrides() const {
  std::vector<std::pair<std::u16string, std::u16string>> overrides;
  for (size_t i = 0; i < styles_.size(); ++i) {
    const ElementStyle& style = styles_[i];
    if (style.name.empty() || style.name[0] == u'*') continue;
    // Both vectors have the same order, since base_ is a copy of styles_, so equal positions are
    // compared.
    if (i < base_.size() && base_[i].name == style.name && SameFormatting(style, base_[i])) {
      // An empty value cannot yield nine numbers, so a later Load leaves the table's own values in
      // place.
      overrides.emplace_back(style.name, std::u16string());
      continue;
    }
    overrides.emplace_back(style.name,
                           FormatText(kValueFormat, style.sizeDelta, style.bold, style.italic, style.underline,
                                      style.colour, static_cast<uint8_t>(style.align), style.leftIndent,
                                      style.rightIndent, style.firstIndent));
  }
  return overrides;
}

// The reference points into styles_, so the next Load invalidates it.
const ElementStyle& StyleTable::Find(const char16_t* name) const {
  int32_t index = 0;
  if (name && index_ && index_->Lookup(name, &index) && index >= 0 && index < Count()) return At(index);
  static const ElementStyle kNothing;
  return styles_.empty() ? kNothing : styles_[0];
}

StyleTable& TheStyleTable() {
  static StyleTable table;
  return table;
}

const ElementStyle& FindStyle(const char16_t* name) { return TheStyleTable().Find(name); }

}  // namespace korvo
