// The drawing layer on QPainter. Text is drawn as glyph runs with explicit integer positions
// taken from the same per-character advances measuring returns, so text drawn with measured
// advances lands exactly where layout put it. Glyphs the face lacks come from the face Qt's
// fontconfig fallback picks for that character.
#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdi.h"

namespace korvo {

// Disjoint inputs would give a left beyond the right, so that case collapses to the default Rect
// and callers meet one form of empty.
Rect IntersectRects(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.IsEmpty() ? Rect() : r;
}

// An empty operand is left out rather than merged, so a running union that starts at Rect() does
// not stretch to the origin. Touch relies on this when it adds areas to *drawn_.
Rect UnionRects(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? Rect() : b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void SetFaceName(LogFont* font, const std::u16string& face) {
  std::memset(font->faceName, 0, sizeof(font->faceName));
  // At most kFaceNameSize - 1 units are copied. The last unit keeps the zero from the memset, so
  // longer names are cut but still terminated.
  size_t n = std::min<size_t>(face.size(), kFaceNameSize - 1);
  std::copy(face.begin(), face.begin() + n, font->faceName);
}

namespace {

// Fonts, painters and raster images need the GUI application. Without one (a tool that only
// measures, or after the application has gone at exit) fonts fall back to plain arithmetic and
// Qt objects are left alone rather than touched after their owner died.
bool exiting = false;
// A plain QCoreApplication also counts as no GUI, because the cast then gives null. The exit flag
// is tested first, so the application is not consulted once exit has begun.
bool GuiAvailable() {
  return !exiting && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
// Process-wide font caches let go of their fonts during exit, when Qt's own font tables may
// already be gone; registered after the first font, this runs before those tables die.
void NoteExit() { exiting = true; }

QColor ToQColor(ColorRef c) { return QColor(int(RedOf(c)), int(GreenOf(c)), int(BlueOf(c))); }
ColorRef FromQRgb(QRgb c) { return Rgb(uint32_t(qRed(c)), uint32_t(qGreen(c)), uint32_t(qBlue(c))); }
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

bool IsAntialiasedQuality(uint8_t quality) {
  return quality == kAntialiasedQuality || quality == kClearTypeQuality;
}

// Decodes one character at text[i]; `units` receives 1 or 2.
char32_t CodePointAt(const char16_t* text, int32_t count, int32_t i, int32_t* units) {
  char16_t c = text[i];
  if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
    *units = 2;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
  }
  *units = 1;
  // An unpaired surrogate comes back as itself, one unit long. With Qt present, BuildPage then
  // gives it no ink and no width.
  return c;
}

// Maps characters to glyphs through a table of 256-entry pages, each built at the first Lookup
// that needs it. Measuring and drawing both read advances from that table, which is what keeps
// them in step. Without a GUI application qt_ stays null, and the font can measure but has no
// glyphs to draw.
class QtFont : public Font {
 public:
  struct Glyph {
    quint32 index = 0;
    int32_t advance = 0;
    int32_t face = -1;  // index into faces; −1 draws nothing
  };

  explicit QtFont(const LogFont& description);
  ~QtFont() override;

  const LogFont& Description() const override { return description_; }
  const TextMetrics& Metrics() const override { return metrics_; }
  std::u16string ResolvedFace() const override;

  const Glyph& Lookup(char32_t c);
  // Needs HasQt() and an index from a Glyph whose face is not negative. The reference lasts only
  // until a later Lookup, which may add a fallback face and move the vector.
  const QRawFont& Face(int32_t i) const { return qt_->faces[size_t(i)]; }
  bool HasQt() const { return qt_ != nullptr; }
  bool Antialiased() const { return IsAntialiasedQuality(description_.quality); }
  int32_t UnderlineOffset() const { return underlineOffset_; }  // from the cell top
  int32_t StrikeOutOffset() const { return strikeOutOffset_; }
  int32_t LineThickness() const { return lineThickness_; }

 private:
  static constexpr int kPageSize = 256;
  using Page = std::array<Glyph, kPageSize>;

  // Both Qt members sit behind one pointer, so the destructor can abandon them together when Qt is
  // gone.
  struct QtParts {
    QFont font;
    std::vector<QRawFont> faces;  // 0 is the font's own face, then fallbacks as they were needed
  };

  void BuildPage(uint32_t page);
  Glyph Fallback(char32_t c);
  int32_t FaceIndex(const QRawFont& face);

  LogFont description_;
  TextMetrics metrics_;
  std::unique_ptr<QtParts> qt_;
  int32_t pixelSize_ = 12;
  int32_t underlineOffset_ = 0;
  int32_t strikeOutOffset_ = 0;
  int32_t lineThickness_ = 1;
  std::vector<std::unique_ptr<Page>> pages_;
};

QtFont::QtFont(const LogFont& description) : description_(description) {
  int32_t height = description.height;
  // A negative height is the character size itself, and zero means 12. A positive one is only a
  // first try here, corrected below once the face's real cell is known.
  pixelSize_ = height < 0 ? -height : height == 0 ? 12 : height;
  if (pixelSize_ > 4096) pixelSize_ = 4096;
  // Qt 6 takes weights up to 1000. An unset or negative weight becomes normal.
  int32_t weight = description.weight <= 0 ? kFontWeightNormal : std::min(description.weight, 1000);
  pages_.resize(0x110000 / kPageSize);

  if (!GuiAvailable()) {
    // For 12 pixels this gives ascent 10, descent 4, height 14 and a width of 6 for each printing
    // character.
    metrics_.ascent = pixelSize_ - pixelSize_ / 5;
    metrics_.descent = pixelSize_ / 4 + 1;
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.aveCharWidth = metrics_.maxCharWidth = std::max(1, pixelSize_ / 2);
  } else {
    qt_ = std::make_unique<QtParts>();
    QFont& font = qt_->font;
    font.setFamilies({QString::fromUtf16(description.faceName)});
    font.setWeight(QFont::Weight(weight));
    font.setItalic(description.italic);
    // The table holds one advance per character, so widths must not depend on neighbours.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(Antialiased() ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setPixelSize(pixelSize_);
    QRawFont face = QRawFont::fromFont(font);
    // The static initialiser registers the handler once per process. It has to stay below the
    // fromFont call, because the exit order NoteExit depends on comes from that sequence.
    static const bool exitNoted = std::atexit(NoteExit) == 0;
    (void)exitNoted;
    if (height > 0 && face.isValid() && face.ascent() + face.descent() > 0) {
      // A positive height asks for the cell, not the characters.
      int32_t scaled = int32_t(std::lround(height * double(pixelSize_) / (face.ascent() + face.descent())));
      // With height 16 and a face whose ascent and descent add up to 19.2 at 16 pixels, the size
      // becomes 16 * 16 / 19.2, rounded to 13. The face must then be made again, since a QRawFont
      // keeps the size it was created with.
      pixelSize_ = std::max(1, scaled);
      font.setPixelSize(pixelSize_);
      face = QRawFont::fromFont(font);
    }
    qt_->faces.push_back(face);
    if (face.isValid()) {
      // The small subtraction absorbs rounding noise: 12.004 stays 12, while 12.3 still becomes
      // 13. Without it a cell could grow by a pixel for nothing.
      metrics_.ascent = int32_t(std::ceil(face.ascent() - 0.01));
      metrics_.descent = int32_t(std::ceil(face.descent() - 0.01));
      metrics_.externalLeading = std::max(0, int32_t(std::lround(face.leading())));
      metrics_.aveCharWidth = int32_t(std::lround(face.averageCharWidth()));
      metrics_.maxCharWidth = int32_t(std::lround(face.maxCharWidth()));
      lineThickness_ = std::max(1, int32_t(std::lround(face.lineThickness())));
      // At least one pixel below the baseline, so the line does not run through the feet of the
      // letters.
      underlineOffset_ = metrics_.ascent + std::max(1, int32_t(std::lround(face.underlinePosition())));
      strikeOutOffset_ = metrics_.ascent - std::max(1, int32_t(std::lround(face.xHeight() / 2)));
    } else {
      metrics_.ascent = pixelSize_;
      metrics_.descent = pixelSize_ / 4 + 1;
    }
    metrics_.height = metrics_.ascent + metrics_.descent;
  }
  // Uses the corrected pixelSize_, so this has to come after the rescaling for positive heights.
  metrics_.internalLeading = std::max(0, metrics_.height - pixelSize_);
  metrics_.weight = weight;
  metrics_.italic = description.italic;
  metrics_.underlined = description.underline;
  // Zero means that no valid face supplied a position, as without Qt.
  if (underlineOffset_ == 0) underlineOffset_ = metrics_.ascent + 1;
  // Keeps the line inside the cell. With ascent 12, descent 2 and thickness 2, an offset of 13
  // moves up to 12 and the line ends exactly at height 14.
  underlineOffset_ = std::min(underlineOffset_, metrics_.height - lineThickness_);
  if (strikeOutOffset_ == 0) strikeOutOffset_ = metrics_.ascent * 2 / 3;
}

QtFont::~QtFont() {
  // Qt's font engines die with the application; after that the parts are left to the exit.
  if (!GuiAvailable()) (void)qt_.release();
}

// Gives the family Qt really chose, which may differ from the one asked for. With no valid face it
// returns the requested name, read up to its terminating zero.
std::u16string QtFont::ResolvedFace() const {
  if (!qt_ || qt_->faces.empty() || !qt_->faces[0].isValid()) return description_.faceName;
  return qt_->faces[0].familyName().toStdU16String();
}

// Glyphs store these indexes, so faces are only appended and never reordered or removed. The
// search keeps a fallback face shared by many characters from being added twice.
int32_t QtFont::FaceIndex(const QRawFont& face) {
  for (size_t i = 0; i < qt_->faces.size(); ++i)
    if (qt_->faces[i] == face) return int32_t(i);
  qt_->faces.push_back(face);
  return int32_t(qt_->faces.size() - 1);
}

// Lays out the single character with QTextLayout and takes the first real glyph from the resulting
// runs. If there is none, the default glyph is returned, and BuildPage caches that as well, so the
// costly layout is not repeated for the character.
QtFont::Glyph QtFont::Fallback(char32_t c) {
  Glyph glyph;
  QString text = QString::fromUcs4(&c, 1);
  QTextLayout layout(text, qt_->font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    QList<quint32> indexes = run.glyphIndexes();
    // Index 0 is the face's missing-glyph box, which does not count as a match.
    if (indexes.isEmpty() || indexes[0] == 0) continue;
    QRawFont face = run.rawFont();
    glyph.index = indexes[0];
    QList<QPointF> advances = face.advancesForGlyphIndexes({indexes[0]});
    // Rounded to whole pixels just as BuildPage does for the main face, so mixed runs add up in
    // integers.
    glyph.advance = advances.isEmpty() ? 0 : int32_t(std::lround(advances[0].x()));
    glyph.face = FaceIndex(face);
    return glyph;
  }
  return glyph;
}

void QtFont::BuildPage(uint32_t page) {
  auto table = std::make_unique<Page>();
  char32_t first = char32_t(page) * kPageSize;
  if (!qt_) {
    // With no face to ask, everything from the space upward gets the same average width, and
    // control characters, the tab included, get none.
    for (int i = 0; i < kPageSize; ++i) (*table)[size_t(i)].advance = first + char32_t(i) < 0x20 ? 0 : metrics_.aveCharWidth;
    pages_[page] = std::move(table);
    return;
  }
  // This reference is used only before the loop below. Fallback can append to faces and move its
  // elements, so the face must not be read through it after that.
  const QRawFont& face = qt_->faces[0];
  std::vector<char32_t> chars(kPageSize);
  for (int i = 0; i < kPageSize; ++i) chars[size_t(i)] = first + char32_t(i);
  // 0xD800 and 0xE000 both fall on page boundaries, so a page is either all surrogates or has
  // none.
  bool surrogates = first >= 0xD800 && first < 0xE000;
  QList<quint32> indexes;
  QList<QPointF> advances;
  if (face.isValid() && !surrogates) {
    QString text = QString::fromUcs4(chars.data(), kPageSize);
    indexes = face.glyphIndexesForString(text);
    // Characters and glyphs are matched by position, which holds only if there is exactly one
    // index per character. Otherwise advances stays empty and the loop sends each printing
    // character to Fallback.
    if (indexes.size() == kPageSize) advances = face.advancesForGlyphIndexes(indexes);
  }
  for (int i = 0; i < kPageSize; ++i) {
    Glyph& glyph = (*table)[size_t(i)];
    char32_t c = chars[size_t(i)];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || surrogates) {
      continue;  // control characters show nothing
    }
    if (advances.size() == kPageSize && indexes[i] != 0) {
      glyph.index = indexes[i];
      glyph.advance = int32_t(std::lround(advances[i].x()));
      glyph.face = 0;
    } else {
      glyph = Fallback(c);
    }
  }
  // A tab keeps the room of a space, without ink.
  if (page == 0) (*table)[u'\t'].advance = (*table)[u' '].advance;
  pages_[page] = std::move(table);
}

// Values beyond Unicode are looked up as U+FFFD. 0x1F600 lands in page 502, entry 0. The reference
// stays good for the font's life, since pages are separate heap blocks and a built page is not
// replaced.
const QtFont::Glyph& QtFont::Lookup(char32_t c) {
  if (c >= 0x110000) c = 0xFFFD;
  uint32_t page = uint32_t(c) / kPageSize;
  if (!pages_[page]) BuildPage(page);
  return (*pages_[page])[c % kPageSize];
}

// Stands in whenever a context has no font selected. It is built on the first call, and whether a
// GUI application exists at that moment decides for the whole run if it has real glyphs or
// estimated widths.
QtFont* StockFont() {
  // Kept for the whole run; deleting it at exit would outlive the font engines.
  static QtFont* stock = [] {
    LogFont description;
    description.height = -12;
    SetFaceName(&description, u"Tahoma");
    return new QtFont(description);
  }();
  return stock;
}

// libpng does not allow its error handler to return. The jump lands at the setjmp in WritePngRows.
void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The 32-bit pixels as 8-bit RGB rows, unfiltered, at zlib's fastest level: a page of text is
// mostly runs of one colour, which pack about as small as filtered rows would, in half the time.
// Nothing here has a destructor for libpng's long jump on an error to skip.
bool WritePngRows(FILE* file, png_const_bytep const* rows, uint32_t width, uint32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Reached a second time, with a non-zero result, when libpng reports an error in any call below.
  // png and info are not changed after this point, so both still hold their values for the
  // cleanup.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  // This and the filler setting describe the rows handed in, not the file. They follow the header,
  // which already promises plain RGB, and must be in place before the first row is written.
  png_set_bgr(png);  // QImage::Format_RGB32 lies in memory as B, G, R, unused
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_rows(png, const_cast<png_bytepp>(rows), height);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePng(const QImage& image, const std::string& path) {
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the rows are handed to libpng as B, G, R, unused");
  // The row layout given to libpng fits this format only. The test comes before fopen, so a
  // refused image leaves an existing file untouched.
  if (image.format() != QImage::Format_RGB32) return false;
  std::vector<png_const_bytep> rows(size_t(image.height()));
  for (int y = 0; y < image.height(); ++y) rows[size_t(y)] = image.constScanLine(y);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WritePngRows(file, rows.data(), uint32_t(image.width()), uint32_t(image.height()));
  // fclose comes first in the expression so the file is closed even after a failed write. Its
  // result counts too, because buffered data may only reach the disk here.
  return std::fclose(file) == 0 && written;
}

class QtRasterImage : public RasterImage {
 public:
  // Sizes below 1 are raised to 1, because a QImage without pixels is null and cannot be painted
  // on. Width() and Height() report the raised size.
  QtRasterImage(int32_t width, int32_t height)
      : image_(std::max(1, width), std::max(1, height), QImage::Format_RGB32) {
    image_.fill(Qt::white);
  }
  int32_t Width() const override { return image_.width(); }
  int32_t Height() const override { return image_.height(); }
  ColorRef Pixel(int32_t x, int32_t y) const override {
    // Outside the image the answer is 0, which cannot be told from a black pixel.
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0;
    return FromQRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
  }
  void Fill(ColorRef color) override { image_.fill(ToQColor(color)); }
  bool SavePng(const std::string& path) const override { return WritePng(image_, path); }
  // Points at the member itself, so it is valid only while this object lives. CreateImageDc paints
  // through it.
  void* NativeImage() override { return &image_; }

 private:
  QImage image_;
};

QImage::Format QtFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::Rgb565: return QImage::Format_RGB16;
    case PixelFormat::Rgb555: return QImage::Format_RGB555;
    // The 24-bit pixels are read blue byte first, which Qt calls BGR888.
    case PixelFormat::Rgb888: return QImage::Format_BGR888;
  }
  return QImage::Format_BGR888;
}

// Keeps the drawing state itself and passes it to a QPainter when there is one. Without a painter
// the drawing calls return early, but measuring, selecting and clip bookkeeping still work. The
// device, the font, the bitmap and the drawn rectangle are borrowed and must outlive their use
// here.
class QtDc : public DeviceContext {
 public:
  // `device` null makes a memory context; `drawn`, when given, collects what is drawn.
  explicit QtDc(QPaintDevice* device, Rect* drawn = nullptr) : device_(device), drawn_(drawn) {
    if (device_ && GuiAvailable()) {
      painter_ = std::make_unique<QPainter>();
      // A painter that cannot start is dropped, so testing painter_ is enough in every drawing
      // method.
      if (!painter_->begin(device_)) painter_.reset();
    }
    if (painter_) {
      painter_->setRenderHint(QPainter::Antialiasing, false);
      painter_->setRenderHint(QPainter::TextAntialiasing, false);
      painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
  }
  ~QtDc() override {
    if (painter_) painter_->end();
  }

  // The font must come from CreateFontIndirect, as the cast is unchecked. Null goes back to the
  // stock font, and the result is null if nothing was selected before.
  Font* SelectFont(Font* font) override {
    Font* previous = font_;
    font_ = static_cast<QtFont*>(font);
    return previous;
  }
  Font* SelectedFont() const override { return font_; }
  Pen SelectPen(const Pen& pen) override {
    Pen previous = pen_;
    pen_ = pen;
    return previous;
  }
  const Pen& SelectedPen() const override { return pen_; }
  ColorRef SetTextColor(ColorRef color) override { return std::exchange(textColor_, color & 0xFFFFFF); }
  ColorRef SetBkColor(ColorRef color) override { return std::exchange(bkColor_, color & 0xFFFFFF); }
  int SetBkMode(int mode) override { return std::exchange(bkMode_, mode == kTransparent ? kTransparent : kOpaque); }
  ColorRef TextColor() const override { return textColor_; }
  ColorRef BkColor() const override { return bkColor_; }
  int BkMode() const override { return bkMode_; }

  TextMetrics GetTextMetrics() const override { return CurrentFont()->Metrics(); }
  Size GetTextExtentExPoint(const char16_t* text, int32_t count, int32_t maxExtent, int32_t* fit,
                            int32_t* partialExtents) const override;
  void ExtTextOut(int32_t x, int32_t y, uint32_t options, const Rect* rect, const char16_t* text, int32_t count,
                  const int32_t* advances) override;
  void FillSolidRect(const Rect& rect, ColorRef color) override {
    if (!painter_ || rect.IsEmpty()) return;
    painter_->fillRect(ToQRect(rect), ToQColor(color));
    Touch(ToQRect(rect));
  }
  void Polyline(const Point* points, int32_t count) override;

  void SetClipRect(const Rect* rect) override {
    // Null lifts the clip, whereas an empty rectangle keeps clipping on and lets nothing through.
    // clip_ has no meaning while clipped_ is false.
    clipped_ = rect != nullptr;
    if (rect) clip_ = rect->IsEmpty() ? Rect() : *rect;
    ApplyClip();
  }
  void IntersectClipRect(const Rect& rect) override {
    clip_ = clipped_ ? IntersectRects(clip_, rect) : (rect.IsEmpty() ? Rect() : rect);
    clipped_ = true;
    ApplyClip();
  }
  Rect ClipBox() const override {
    Size size = DeviceSize();
    Rect whole{0, 0, size.cx, size.cy};
    return clipped_ ? IntersectRects(clip_, whole) : whole;
  }

  // Device-independent pixels are 1/96 inch on every surface.
  int32_t PixelsPerInch() const override { return 96; }
  Size DeviceSize() const override {
    if (!device_) return bitmap_ ? Size{bitmap_->width, bitmap_->height} : Size();
    return {device_->width(), device_->height()};
  }

  std::unique_ptr<DeviceContext> CreateCompatibleDc() const override { return std::make_unique<QtDc>(nullptr); }
  const PictureBitmap* SelectBitmap(const PictureBitmap* bitmap) override {
    // Only a memory context can hold a bitmap. On a real surface the call changes nothing.
    if (device_) return nullptr;
    return std::exchange(bitmap_, bitmap);
  }
  bool BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DeviceContext& source, int32_t sx,
              int32_t sy) override {
    // The source must be a QtDc too. The result tells whether it had a bitmap selected, not
    // whether any pixels were drawn, since DrawBitmap may cut the block to nothing.
    const PictureBitmap* bitmap = static_cast<const QtDc&>(source).bitmap_;
    if (!bitmap) return false;
    DrawBitmap(x, y, w, h, *bitmap, sx, sy);
    return true;
  }
  void DrawBitmap(int32_t x, int32_t y, int32_t w, int32_t h, const PictureBitmap& bitmap, int32_t sx,
                  int32_t sy) override;

 private:
  QtFont* CurrentFont() const { return font_ ? font_ : StockFont(); }
  void ApplyClip() {
    if (!painter_) return;
    if (clipped_)
      painter_->setClipRect(ToQRect(clip_));
    else
      painter_->setClipping(false);
  }
  void Plot(int32_t x, int32_t y, const QColor& color);
  // Adds an area of the surface, as far as the clip lets drawing reach, to what was drawn.
  void Touch(const QRect& area) {
    if (!drawn_ || area.isEmpty()) return;
    // QRect's right() and bottom() name the last pixel inside, while Rect ends one past it, so the
    // ends are computed from width and height.
    const Rect r{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    *drawn_ = UnionRects(*drawn_, clipped_ ? IntersectRects(r, clip_) : r);
  }

  QPaintDevice* device_;
  Rect* drawn_;
  std::unique_ptr<QPainter> painter_;
  QtFont* font_ = nullptr;
  Pen pen_;
  ColorRef textColor_ = 0;
  ColorRef bkColor_ = 0xFFFFFF;
  int bkMode_ = kOpaque;
  bool clipped_ = false;
  Rect clip_;
  const PictureBitmap* bitmap_ = nullptr;
  // Reused between calls so drawing a run allocates nothing once warm.
  std::vector<std::vector<quint32>> glyphs_;
  std::vector<std::vector<QPointF>> positions_;
};

// Adds up table advances, noting the running width for each UTF-16 unit. With advances 7, 6 and 8
// and maxExtent 14, the partial extents are 7, 13 and 21, fit is 2, and the returned width is
// still the full 21.
Size QtDc::GetTextExtentExPoint(const char16_t* text, int32_t count, int32_t maxExtent, int32_t* fit,
                                int32_t* partialExtents) const {
  QtFont* font = CurrentFont();
  if (!text) count = 0;
  int32_t width = 0;
  int32_t fitting = 0;
  bool full = false;
  for (int32_t i = 0; i < count;) {
    int32_t units = 1;
    char32_t c = CodePointAt(text, count, i, &units);
    width += font->Lookup(c).advance;
    // Both halves of a surrogate pair get the same width, so fit never ends between them.
    for (int32_t u = 0; u < units; ++u) {
      if (partialExtents) partialExtents[i + u] = width;
      if (!full && width <= maxExtent)
        ++fitting;
      else
        full = true;
    }
    i += units;
  }
  if (fit) *fit = fitting;
  return {width, font->Metrics().height};
}

void QtDc::ExtTextOut(int32_t x, int32_t y, uint32_t options, const Rect* rect, const char16_t* text,
                      int32_t count, const int32_t* advances) {
  if (!painter_) return;
  QPainter& p = *painter_;
  // Done before the test for empty text, so a call without characters can be used just to clear a
  // rectangle.
  if ((options & kEtoOpaque) && rect && !rect->IsEmpty()) {
    p.fillRect(ToQRect(*rect), ToQColor(bkColor_));
    Touch(ToQRect(*rect));
  }
  if (count <= 0 || !text) return;
  if ((options & kEtoClipped) && rect) {
    Rect r = rect->IsEmpty() ? Rect() : *rect;
    if (r.IsEmpty()) return;
    // setClipRect replaces the painter's clip, so the standing clip has to be merged in by hand.
    // ApplyClip brings it back at the end.
    if (clipped_) r = IntersectRects(r, clip_);
    if (r.IsEmpty()) return;
    p.setClipRect(ToQRect(r));
  }

  QtFont* font = CurrentFont();
  const TextMetrics& metrics = font->Metrics();
  int32_t escapement = font->Description().escapement % 3600;
  // Tenths of a degree, brought into 0 to 3599: -900 becomes 2700.
  if (escapement < 0) escapement += 3600;
  QTransform transform = QTransform::fromTranslate(x, y);
  // Escapement turns counter-clockwise but a positive QTransform angle turns clockwise on a
  // surface whose y runs down, hence the minus. Rotating after the translation makes (x, y) the
  // pivot.
  if (escapement) transform.rotate(-escapement / 10.0);
  p.setTransform(transform);

  // Glyph positions in the text's own frame: the cell's top-left is (0, 0), the baseline at ascent.
  for (auto& g : glyphs_) g.clear();
  for (auto& q : positions_) q.clear();
  int32_t pen = 0;
  for (int32_t i = 0; i < count;) {
    int32_t units = 1;
    char32_t c = CodePointAt(text, count, i, &units);
    const QtFont::Glyph& glyph = font->Lookup(c);
    // A character without a glyph is not drawn but still moves the pen below.
    if (glyph.face >= 0) {
      if (size_t(glyph.face) >= glyphs_.size()) {
        glyphs_.resize(size_t(glyph.face) + 1);
        positions_.resize(size_t(glyph.face) + 1);
      }
      glyphs_[size_t(glyph.face)].push_back(glyph.index);
      positions_[size_t(glyph.face)].push_back(QPointF(pen, metrics.ascent));
    }
    // Given advances are per UTF-16 unit, so a pair with 5 and 3 moves the pen by 8. The table's
    // advance is for the whole character and is added once.
    for (int32_t u = 0; u < units; ++u) pen += advances ? advances[i + u] : (u == 0 ? glyph.advance : 0);
    i += units;
  }

  // Filled in the rotated frame, so the background turns with the text.
  if (bkMode_ == kOpaque && !(options & kEtoOpaque)) p.fillRect(QRect(0, 0, pen, metrics.height), ToQColor(bkColor_));
  bool antialiased = font->Antialiased();
  p.setRenderHint(QPainter::TextAntialiasing, antialiased);
  p.setRenderHint(QPainter::Antialiasing, antialiased);
  p.setPen(ToQColor(textColor_));
  if (font->HasQt()) {
    for (size_t f = 0; f < glyphs_.size(); ++f) {
      // The lists may outnumber this font's faces if an earlier font used more. Those extra lists
      // were cleared above, and skipping them keeps Face from being asked for an index it does not
      // have.
      if (glyphs_[f].empty()) continue;
      QGlyphRun run;
      run.setRawFont(font->Face(int32_t(f)));
      // setRawData does not copy, so both arrays must stay unchanged until drawGlyphRun returns.
      run.setRawData(glyphs_[f].data(), positions_[f].data(), int(glyphs_[f].size()));
      p.drawGlyphRun(QPointF(0, 0), run);
    }
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  const LogFont& description = font->Description();
  if (description.underline)
    p.fillRect(QRect(0, font->UnderlineOffset(), pen, font->LineThickness()), ToQColor(textColor_));
  if (description.strikeOut)
    p.fillRect(QRect(0, font->StrikeOutOffset(), pen, font->LineThickness()), ToQColor(textColor_));
  // The transform goes first, because the painter reads clip rectangles in its current coordinates
  // and clip_ is in surface pixels.
  p.resetTransform();
  if ((options & kEtoClipped) && rect) ApplyClip();
  // Glyphs may reach past their cell (slant, accents, bearings): a cell height all round is room enough.
  const int32_t h = metrics.height;
  // With a cell height of 16 and a pen at 40, the area spans -16 to 56 across and -16 to 32 down.
  // mapRect then gives the upright box around it when the text is rotated.
  QRect ink = transform.mapRect(QRect(-h, -h, pen + 2 * h, 3 * h));
  if ((options & kEtoClipped) && rect) ink &= ToQRect(*rect);
  Touch(ink);
}

// Paints the pen as a square. Width 3 covers x - 1 to x + 1, and width 2 covers x and x + 1. The
// caller must have checked painter_.
void QtDc::Plot(int32_t x, int32_t y, const QColor& color) {
  int32_t w = std::max(1, pen_.width);
  painter_->fillRect(QRect(x - (w - 1) / 2, y - (w - 1) / 2, w, w), color);
}

void QtDc::Polyline(const Point* points, int32_t count) {
  if (!painter_ || count < 2) return;
  QColor color = ToQColor(pen_.color);
  const int32_t reach = std::max(1, pen_.width);
  for (int32_t i = 0; i < count; ++i) {
    Touch(QRect(points[i].x - reach, points[i].y - reach, 2 * reach + 1, 2 * reach + 1));
  }
  for (int32_t s = 0; s + 1 < count; ++s) {
    int32_t x0 = points[s].x, y0 = points[s].y, x1 = points[s + 1].x, y1 = points[s + 1].y;
    // Drawing leftward from x 10 to x 4 fills from 5 for 6 pixels, so 10 is included and 4 is not,
    // matching the stepping loop below.
    if (pen_.width <= 1 && (y0 == y1 || x0 == x1)) {
      // Straight runs in one fill: every pixel from the start up to, not including, the end.
      if (y0 == y1 && x0 != x1)
        painter_->fillRect(x0 < x1 ? QRect(x0, y0, x1 - x0, 1) : QRect(x1 + 1, y0, x0 - x1, 1), color);
      else if (x0 == x1 && y0 != y1)
        painter_->fillRect(y0 < y1 ? QRect(x0, y0, 1, y1 - y0) : QRect(x0, y1 + 1, 1, y0 - y1), color);
      continue;
    }
    // Bresenham's method with dy kept negative, so one error term serves all directions. From (0,
    // 0) to (3, 1) it plots (0, 0), (1, 0) and (2, 1).
    int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int32_t stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    int32_t error = dx + dy;
    // The end point is not plotted. The next segment starts with it, and the last point of the
    // whole line stays blank.
    while (x0 != x1 || y0 != y1) {
      Plot(x0, y0, color);
      int32_t twice = 2 * error;
      if (twice >= dy) error += dy, x0 += stepX;
      if (twice <= dx) error += dx, y0 += stepY;
    }
  }
}

void QtDc::DrawBitmap(int32_t x, int32_t y, int32_t w, int32_t h, const PictureBitmap& bitmap, int32_t sx,
                      int32_t sy) {
  if (!painter_) return;
  // Keep the block inside the bitmap, moving the destination with the source.
  if (sx < 0) w += sx, x -= sx, sx = 0;
  // With sy -3, h 10 and y 5 the block becomes h 7 at y 8, starting from row 0. sy must be zeroed
  // last, as the other two steps use it.
  if (sy < 0) h += sy, y -= sy, sy = 0;
  w = std::min(w, bitmap.width - sx);
  h = std::min(h, bitmap.height - sy);
  // Also catches a source start beyond the bitmap, where the subtraction went negative. After this
  // the bitmap's width and height are known to be positive, which the size_t casts below need.
  if (w <= 0 || h <= 0) return;
  size_t bytesPerPixel = size_t(BitsPerPixel(bitmap.format) / 8);
  // The copy loop reads straight from bits, so a stride too short for a row or a buffer too short
  // for all rows is refused here.
  if (bitmap.stride <= 0 || size_t(bitmap.stride) < bytesPerPixel * size_t(bitmap.width) ||
      bitmap.bits.size() < size_t(bitmap.stride) * size_t(bitmap.height))
    return;
  // The rows are stored bottom-up; copy the block top-down into an image of the same format.
  QImage block(w, h, QtFormat(bitmap.format));
  if (block.isNull()) return;
  size_t offset = bytesPerPixel * size_t(sx);
  for (int32_t r = 0; r < h; ++r) {
    // In a bitmap 10 rows high with sy 2, the first row copied is stored row 7.
    const uint8_t* row = bitmap.bits.data() + size_t(bitmap.height - 1 - (sy + r)) * size_t(bitmap.stride);
    // Copied row by row because QImage aligns its scan lines itself, and their length may differ
    // from the bitmap's stride.
    std::memcpy(block.scanLine(r), row + offset, bytesPerPixel * size_t(w));
  }
  painter_->drawImage(QPoint(x, y), block);
  Touch(QRect(x, y, w, h));
}

}  // namespace

std::unique_ptr<Font> CreateFontIndirect(const LogFont& description) {
  return std::make_unique<QtFont>(description);
}

std::unique_ptr<RasterImage> CreateRasterImage(int32_t width, int32_t height) {
  return std::make_unique<QtRasterImage>(width, height);
}

// The context paints into the image's own pixels, so it must be destroyed before the image is.
// drawn, when given, is only ever enlarged here, so the caller resets it.
std::unique_ptr<DeviceContext> CreateImageDc(RasterImage& image, Rect* drawn) {
  return std::make_unique<QtDc>(static_cast<QImage*>(image.NativeImage()), drawn);
}

std::unique_ptr<DeviceContext> CreatePaintDeviceDc(QPaintDevice* device, Rect* drawn) {
  return std::make_unique<QtDc>(device, drawn);
}

// Has no painter. It serves for measuring text and as the source of a BitBlt.
std::unique_ptr<DeviceContext> CreateMemoryDc() { return std::make_unique<QtDc>(nullptr); }

}  // namespace korvo
