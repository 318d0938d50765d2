#pragma once
// The process-wide cache of the fonts text is drawn in: keyed by pixel size, attribute flags
// and escapement, least recently used first, with each font's line height, ascent and hyphen
// width kept once measured. Contexts hold a reference to the font they have selected, so a
// font in use is never deleted under them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace korvo {

// Font flags. The low bits are those of a text attribute word.
namespace fontflag {
constexpr uint32_t kBold = 0x40;
constexpr uint32_t kItalic = 0x80;
constexpr uint32_t kPhonetic = 0x100;  // the phonetic face "NewtonUni", two pixels taller
constexpr uint32_t kUnderline = 0x400;
constexpr uint32_t kNeverBold = 0x10000;  // ignore the cache's `bold`
constexpr uint32_t kTahoma = 0x20000;     // face "Tahoma" whatever face is configured
constexpr uint32_t kAttributeMask = 0x5C0;  // the attribute word bits that select a font
}  // namespace fontflag

struct FontEntry {
  std::unique_ptr<Font> font;
  int32_t size = 0;          // character height in pixels (the key's size)
  int32_t refs = 1;          // the cache's own reference plus one per context that selected it
  int32_t lineHeight = -1;   // ascent + descent + external leading; −1 until measured
  int32_t ascentValue = -1;  // −1 until measured
  int32_t escapement = 0;
  int32_t hyphenWidth = -1;  // width of "-"; −1 until measured
  uint32_t fontFlags = 0;
  bool valid = false;  // holds a live font made for its key
};

class FontCache {
 public:
  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  static FontCache& Instance();

  // A new face or ClearType setting empties the cache first; size and orientation keep it.
  void SetParameters(const std::u16string& face, int32_t baseSize, bool bold, bool cleartype,
                     int32_t orientation);
  // Only 1 … 99 change the bound; a smaller one lets the oldest fonts not in use go at once.
  void SetCacheSize(int32_t fonts);

  // The entry for the key, found or made; the caller adds its own reference to `refs`.
  FontEntry* Acquire(int32_t size, uint32_t flags, int32_t escapement);
  // Gives back a caller's reference; an entry the cache no longer lists dies with its last one.
  void Release(FontEntry* entry);
  // Drops every entry; fonts still selected in a context live until that context lets go.
  void Clear();

  int32_t Bound() const { return bound_; }
  const std::u16string& Face() const { return face_; }
  int32_t BaseSize() const { return baseSize_; }
  bool Bold() const { return bold_; }
  bool Cleartype() const { return cleartype_; }
  int32_t Orientation() const { return orientation_; }
  // The entries, least recently used first.
  const std::vector<FontEntry*>& Entries() const { return entries_; }

 private:
  void CreateFontFor(FontEntry* entry, int32_t size, uint32_t flags, int32_t escapement);
  static void DeleteEntry(FontEntry* entry);
  // Down to the bound, least recently used first, sparing the fonts in use.
  void Trim();

  std::vector<FontEntry*> entries_;
  int32_t bound_ = 6;
  std::u16string face_ = u"Tahoma";
  int32_t baseSize_ = 12;
  bool bold_ = false;
  bool cleartype_ = false;
  int32_t orientation_ = 0;
};

}  // namespace korvo
