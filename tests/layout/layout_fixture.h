#pragma once
// A paragraph source built by the test itself, with pictures of any size, and a measuring
// context on the test font, for the line breaking and page filling tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layout/draw_context.h"
#include "layout/font_cache.h"
#include "layout/line_formatter.h"
#include "layout/paragraph_source.h"
#include "platform/gdi.h"
#include "support/gui_application.h"

namespace korvo::testing {

// "(paragraph, offset, part)" for failure messages.
inline std::string Describe(const TextPosition& p) {
  return "(" + std::to_string(p.paragraph) + ", " + std::to_string(p.offset) + ", " + std::to_string(p.part) + ")";
}

class FakeSource : public ParagraphSource {
 public:
  // A paragraph of text, every character with the same attribute word.
  Paragraph& Add(const std::u16string& text, uint16_t attribute = 0, uint8_t flags = 0) {
    Paragraph p;
    p.text = SharedArray<char16_t>(text.data(), static_cast<uint32_t>(text.size()));
    p.attrs = SharedArray<uint16_t>(static_cast<uint32_t>(text.size()));
    std::fill(p.attrs.begin(), p.attrs.end(), attribute);
    p.length = static_cast<uint32_t>(text.size());
    p.flags = flags;
    paragraphs.push_back(p);
    return paragraphs.back();
  }
  // A picture paragraph of `characters` placeholders showing a picture of the given size.
  Paragraph& AddPicture(const std::u16string& name, int32_t width, int32_t height, int32_t characters) {
    Paragraph& p = Add(std::u16string(static_cast<size_t>(characters), u' '), 0, para::kPicture);
    p.refs = SharedArray<Reference>(1);
    p.refs[0] = Reference{0, characters, Name(name, width, height)};
    return p;
  }
  // An inline picture: the character at `at` of the paragraph becomes the picture's placeholder.
  void MakeInlinePicture(Paragraph& p, uint32_t at, const std::u16string& name, int32_t width, int32_t height) {
    const uint32_t index = p.refs.Count();
    SharedArray<Reference> refs(index + 1);
    for (uint32_t i = 0; i < index; ++i) refs[i] = p.refs[i];
    refs[index] = Reference{0, 0, Name(name, width, height)};
    p.refs = refs;
    p.text[at] = static_cast<char16_t>(index);
    p.attrs[at] |= attr::kPicture;
  }

  int32_t PartCount() override { return 1; }
  // Like a book without a dictionary: nothing in part -1.
  int32_t ParagraphCount(int32_t part) override { return part == -1 ? 0 : static_cast<int32_t>(paragraphs.size()); }
  int32_t ParagraphLength(int32_t, int32_t index) override {
    if (index < 0 || index >= static_cast<int32_t>(paragraphs.size())) return 1;
    return std::max<int32_t>(1, static_cast<int32_t>(paragraphs[static_cast<size_t>(index)].length));
  }
  Paragraph GetParagraph(int32_t, int32_t index) override {
    ++fetches;
    if (index < 0 || index >= static_cast<int32_t>(paragraphs.size())) return Paragraph();
    return paragraphs[static_cast<size_t>(index)];
  }
  // Scaled down to fit, keeping the aspect, as documents do.
  bool GetPicture(const char16_t* name, uint32_t, int32_t maxWidth, int32_t maxHeight, int32_t,
                  PictureInfo* out) override {
    auto it = pictures_.find(name ? std::u16string(name) : std::u16string());
    if (it == pictures_.end() || maxWidth <= 0 || maxHeight <= 0) return false;
    int64_t w = it->second.width;
    int64_t h = it->second.height;
    if (w > maxWidth) h = h * maxWidth / w, w = maxWidth;
    if (h > maxHeight) w = w * maxHeight / h, h = maxHeight;
    PictureBitmap& bitmap = bitmaps_[it->first];
    if (bitmap.width != w || bitmap.height != h) {
      bitmap.Allocate(PixelFormat::Rgb888, static_cast<int32_t>(std::max<int64_t>(w, 1)),
                      static_cast<int32_t>(std::max<int64_t>(h, 1)));
      std::fill(bitmap.bits.begin(), bitmap.bits.end(), uint8_t(0x40));
    }
    out->bitmap = &bitmap;
    out->width = static_cast<int32_t>(w);
    out->height = static_cast<int32_t>(h);
    return true;
  }

  std::string Language() override { return language; }

  std::vector<Paragraph> paragraphs;
  int fetches = 0;
  std::string language;  // what the book says it is written in

 private:
  struct Size2 {
    int32_t width;
    int32_t height;
  };
  const char16_t* Name(const std::u16string& name, int32_t width, int32_t height) {
    pictures_[name] = Size2{width, height};
    names_.push_back(name);
    return names_.back().c_str();
  }
  std::map<std::u16string, Size2> pictures_;
  std::map<std::u16string, PictureBitmap> bitmaps_;
  std::deque<std::u16string> names_;
};

// A measuring context on DejaVu Sans, 12 pixels, not bold, without smoothing.
class LayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureGuiApplication(); }
  void SetUp() override {
    FontCache::Instance().SetParameters(u"DejaVu Sans", 12, false, false, 0);
    memory_ = CreateMemoryDc();
    dc_.OpenOn(memory_.get(), 0, 0xFFFFFF);
  }
  void TearDown() override { dc_.Close(); }

  // The width of a text in the base font (or the font of `attribute`).
  int32_t Width(const std::u16string& text, uint16_t attribute = 0) {
    dc_.SelectFont(attr::SizeStep(attribute), attribute & fontflag::kAttributeMask, true);
    std::vector<int32_t> extents(text.size() + 1);
    int32_t total = 0;
    dc_.MeasureText(text.data(), static_cast<int32_t>(text.size()), 1 << 30, extents.data(), &total);
    return total;
  }
  LineMetrics BaseMetrics() {
    dc_.SelectFont(0, 0, true);
    return dc_.GetLineMetrics();
  }
  static std::u16string TextOf(const LayoutLine& line) { return std::u16string(line.text.Data(), line.text.Count()); }
  static int32_t WidthOf(const LayoutLine& line) { return line.Advance(line.Size()); }

  DrawContext dc_;

 private:
  std::unique_ptr<DeviceContext> memory_;
};

}  // namespace korvo::testing
