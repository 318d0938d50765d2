// FictionBook: the parse, every paragraph of every part, every picture decoded at two sizes and
// four orientations, and every anchor a link names looked up.
#include <set>
#include <string>
#include <vector>

#include "document/document.h"
#include "fiction_book/fiction_book_document.h"
#include "document_walk.h"
#include "fuzz_target.h"
#include "memory_file.h"
#include "sources/buffered_stream.h"
#include "text/code_page.h"

namespace {

using namespace korvo;

constexpr char kTarget[] = "fiction_book";
constexpr size_t kMostPictures = 8;  // enough to meet every decoder path; more only costs time

void ReadPart(FictionBookDocument& book, int32_t part, std::set<std::u16string>* pictures,
              std::set<std::u16string>* anchors) {
  fuzz::WalkPart(book, part, kTarget, [&](const Reference& r) {
    const std::u16string target(r.target);
    if (!target.empty() && target[0] == u'#') {
      anchors->insert(target.substr(1));
    } else if (pictures->size() < kMostPictures) {
      pictures->insert(target);
    }
  });
}

// Asks for each name eight times, in two boxes and four orientations. A refusal is no finding,
// since a name taken from a link need not belong to a picture that decodes.
void DecodePictures(FictionBookDocument& book, const std::set<std::u16string>& pictures) {
  struct Request {
    int32_t maxWidth, maxHeight;
    PixelFormat pixels;
    int32_t gamma;
  };
  const Request requests[] = {{37, 23, PixelFormat::Rgb565, 1000000}, {600, 800, PixelFormat::Rgb888, 2200000}};
  for (const std::u16string& name : pictures) {
    for (const Request& request : requests) {
      book.SetPictureOptions(PictureOptions{request.gamma, request.pixels});
      for (int32_t orientation : {0, 900, 1800, 2700}) {
        PictureInfo info;
        if (!book.GetPicture(name.c_str(), 0x00FFFFFF, request.maxWidth, request.maxHeight, orientation, &info)) {
          continue;
        }
        KORVO_CHECK(kTarget, info.bitmap != nullptr);
        KORVO_CHECK(kTarget, info.width >= 1 && info.width <= request.maxWidth);
        KORVO_CHECK(kTarget, info.height >= 1 && info.height <= request.maxHeight);
        // Width and height in info are those before turning, and the box limits apply to them. The
        // bitmap is stored turned: a picture of 37 by 20 at 900 must have a bitmap 20 wide and 37
        // high.
        const bool turned = orientation == 900 || orientation == 2700;
        KORVO_CHECK(kTarget, info.bitmap->width == (turned ? info.height : info.width));
        KORVO_CHECK(kTarget, info.bitmap->height == (turned ? info.width : info.height));
      }
    }
    // Each info and its bitmap pointer went out of scope above, so nothing in this loop still
    // points at a picture when they are dropped.
    book.DropPictures();
  }
}

}  // namespace

KORVO_FUZZ_TARGET(fiction_book) {
  fuzz::MemoryFile& input = fuzz::TheMemoryFile();
  input.Fill(data, size);
  // The book below is given a pointer to reader, so reader is declared first and destroyed after
  // it.
  BufferedStream reader(std::make_unique<FileStream>(input.Open(), 8192));
  // One input in three is read in the code page a user chose instead of the one it declares.
  const int32_t encoding = size % 3 == 0 ? DefaultCodePage() : -1;
  // What the format's factory does, with the smallest heap: the arena a book starts with costs a
  // sanitized run more than the book does.
  FictionBookDocument book(nullptr, &reader, std::make_unique<PrivateHeap>(0), kFormatXml, encoding, nullptr);
  std::u16string message;
  if (!book.Load(encoding, &message)) return;
  book.EncodingName();

  std::set<std::u16string> pictures;
  std::set<std::u16string> anchors;
  for (int32_t part = 0; part < book.PartCount(); ++part) ReadPart(book, part, &pictures, &anchors);
  const FictionBookTables& tables = book.Tables();
  // Adds pictures by their own ids, so those that no link names are decoded too. The limit is
  // shared with ReadPart, which means that linked pictures take the places first.
  for (uint32_t i = 0; i < tables.binaries.Count() && pictures.size() < kMostPictures; ++i) {
    pictures.insert(tables.binaries[i].id);
  }
  DecodePictures(book, pictures);

  anchors.insert(u"");
  for (const std::u16string& name : anchors) {
    TextPosition position;
    // A link may name an anchor that doesn't exist; only a position that was found has to lie
    // inside the book.
    if (!book.FindAnchor(name, &position)) continue;
    KORVO_CHECK(kTarget, position.part >= 0 && position.part < book.PartCount());
    KORVO_CHECK(kTarget, position.paragraph >= 0 && position.paragraph < book.ParagraphCount(position.part));
  }
  std::vector<char16_t> text;
  for (uint32_t i = 0; i < tables.runs.Count(); ++i) book.RunText(i, &text);
}
