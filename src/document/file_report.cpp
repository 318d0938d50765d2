/*
 * Composes the file report as one string with CRLF line breaks, for the part that holds the given
 * position. The detected format and encoding, picture size, notes and paragraph count come from
 * that part's document, while the byte size and compression come from the book's own stream. The
 * path, part name and note lines pass through `shown` when it is set.
 */
#include "document/file_report.h"

#include "document/book.h"
#include "platform/utf.h"
#include "sources/buffered_stream.h"
#include "text/code_page.h"

namespace korvo {

namespace {
std::u16string CodePageLabel(int32_t index) {
  const char16_t* name = index < 0 ? u"Auto" : CodePageName(index);
  return name ? name : u"";
}
}  // namespace

std::u16string FileReport(const Book& book, const TextPosition& position, const ShownName& shown) {
  auto name = [&shown](const std::u16string& text) { return shown ? shown(text) : text; };
  Document* document = book.DocumentFor(position.part);
  // A negative id means the choice was left to recognition, so the document's own id is named
  // after the prefix; otherwise the book's chosen id is named alone.
  std::u16string format = book.Format() < 0 ? u"Auto, detected: " + std::u16string(FormatName(document->Format()))
                                            : std::u16string(FormatName(book.Format()));
  std::u16string encoding = book.Encoding() < 0 ? u"Auto, detected: " + document->EncodingName()
                                                : CodePageLabel(book.Encoding());
  std::u16string compression;
  book.Reader()->Stream().Describe(compression);
  std::u16string picture;
  int32_t width = 0;
  int32_t height = 0;
  if (document->PictureSize(&width, &height)) {
    picture = FormatText("\r\nPicture: %d x %d", static_cast<int>(width), static_cast<int>(height));
  }
  // Paragraph 1 of the notes reads as paragraph 1 of the text unless the part is named.
  std::u16string part;
  if (position.part != 0) {
    // A record may name a part the book no longer has.
    const bool known = position.part > 0 && position.part < document->PartCount();
    // PartName is asked only for a part within range. With two parts, position.part 3 gives " in
    // part 3", and so does a known part 3 whose name is empty.
    const std::u16string partName = known ? document->PartName(position.part) : std::u16string();
    part = u" in " + (partName.empty() ? FormatText("part %d", static_cast<int>(position.part)) : name(partName));
  }
  std::u16string notes;
  for (const std::u16string& line : document->ReportLines()) notes += u"\r\n" + name(line);
  // Each note already starts with a line break; one more in front sets the group off with a blank
  // line, and no notes leave no gap.
  if (!notes.empty()) notes = u"\r\n" + notes;
  return u"File: " + name(book.Path()) +
         FormatText("\r\nSize: %u byte(s), %d paragraph(s)\r\n\r\nFormat: ", book.Reader()->Length(),
                    static_cast<int>(book.ParagraphCount(position.part))) +
         format + u"\r\nEncoding: " + encoding + u"\r\nCompression: " + compression + picture + notes +
         FormatText("\r\n\r\nPosition: %d:%d", static_cast<int>(position.paragraph), static_cast<int>(position.offset)) +
         part;
}

}  // namespace korvo
