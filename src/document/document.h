#pragma once
// The paragraph source every book format implements, the format ids, and recognising,
// building and naming a format through the table of formats.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/paragraph.h"
#include "heap/private_heap.h"
#include "platform/pixel_buffer.h"
#include "document/text_position.h"

namespace korvo {

class BufferedStream;
class LoadProgress;
class BookRecord;

// Format ids; -1 means "recognise".
enum FormatId : int32_t {
  kFormatAuto = -1,
  kFormatLinePerParagraph = 0,
  kFormatIndentedFirstLine = 1,
  kFormatMacLinePerParagraph = 2,
  kFormatMacIndentedFirstLine = 3,
  kFormatXml = 4,
  kFormatPng = 5,
  kFormatJpeg = 6,
  kFormatEpub = 7,  // recognised on every open, as pictures are: records keep "recognise"
};
constexpr int32_t FormatCount = 5;  // only these can be chosen or stored for a file
const char16_t* FormatName(int32_t id);

// How pictures are made ready for the screen; the program fills it from its settings.
struct PictureOptions {
  int32_t gamma = 2200000;                        // "Gamma", in millionths
  PixelFormat pixelFormat = PixelFormat::Rgb888;  // the screen's
  bool dimmed = false;                            // darker, so a picture does not glare on a night page
};

// A picture ready for the page; the document owns and caches the bitmap.
struct PictureInfo {
  const PictureBitmap* bitmap = nullptr;
  int32_t width = 0;   // as displayed, before rotation
  int32_t height = 0;
};

class Document {
 public:
  // Takes the heap over; reports Start with the stream's length when there is a progress sink.
  Document(LoadProgress* progress, BufferedStream* reader, std::unique_ptr<PrivateHeap> heap, int32_t format,
           int32_t encoding, BookRecord* record);
  virtual ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  virtual Paragraph GetParagraph(int32_t part, int32_t index) = 0;
  virtual int32_t ParagraphCount(int32_t part) = 0;
  virtual int32_t ParagraphLength(int32_t part, int32_t index) = 0;
  virtual int32_t ParagraphStart(int32_t part, int32_t index) = 0;
  virtual int32_t PartLength(int32_t part) = 0;
  virtual int32_t FindParagraph(int32_t part, int32_t charOffset) = 0;
  // The picture scaled to fit maxWidth x maxHeight and rotated for the page orientation
  // (0, 900, 1800, 2700); transparent parts are blended over `background` (0x00BBGGRR),
  // the drawing context's background colour.
  virtual bool GetPicture(const char16_t* /*name*/, uint32_t /*background*/, int32_t /*maxWidth*/,
                          int32_t /*maxHeight*/, int32_t /*orientation*/, PictureInfo* /*out*/) {
    return false;
  }
  virtual void DropPictures() {}
  virtual bool IsPicture() { return false; }
  // The size a picture book's file declares, for the file report.
  virtual bool PictureSize(int32_t* /*width*/, int32_t* /*height*/) { return false; }
  virtual int32_t PartCount() { return 1; }
  virtual std::u16string PartName(int32_t /*part*/) { return u"Main"; }
  virtual bool FindAnchor(const std::u16string& /*name*/, TextPosition* /*position*/) { return false; }

  int32_t Format() const { return format; }
  int32_t Encoding() const { return encoding; }
  // What the text was read in, for the file report: the name of the code page `encoding`.
  virtual std::u16string EncodingName();
  // The book's language as a tag ("ru", "en-GB"): the one the book declares, else the one its
  // code page is made for, else empty.
  std::string Language();
  // The language the book itself declares, empty when it declares none.
  virtual std::string DeclaredLanguage() { return std::string(); }
  // What the file report tells of the book beyond its sizes and formats: parts of it that could
  // not be read (a chapter left out, say), a line each.
  virtual std::vector<std::u16string> ReportLines() const { return {}; }
  void SetFormat(int32_t id) { format = id; }
  // How the document's pictures are decoded from now on; those decoded before stay until dropped.
  void SetPictureOptions(const PictureOptions& options) { pictureOptions = options; }

 protected:
  BufferedStream* reader;
  int32_t format;
  int32_t encoding;
  LoadProgress* progress;  // valid while the document is built
  BookRecord* record;      // valid while the document is built
  std::unique_ptr<PrivateHeap> heap;
  PictureOptions pictureOptions;
};

// Recognises the format from the first bytes of the stream, asking the registered formats in turn;
// kFormatAuto when none takes them.
int32_t SniffFormat(BufferedStream& reader);

// Builds a document of the given format; null when the format has no document or the build fails.
// What a failed build has to say (a file that is not well formed) is added to `messages` when
// there are any. Read and memory failures raise their exceptions after the document's heap is freed.
std::unique_ptr<Document> CreateDocument(LoadProgress* progress, BufferedStream* reader, int32_t format,
                                         int32_t encoding, BookRecord* record,
                                         const PictureOptions& pictures = PictureOptions(),
                                         std::vector<std::u16string>* messages = nullptr);

}  // namespace korvo
