// The program's own element table. Fields: name (an underscore stands for a space), size
// step, bold, italic, underline, colour, alignment, left, right and first-line indents,
// flag letters, element names. "*" inherits; "+" is on and "-" off. Alignments: "C" centre,
// "J" justified, "R" right, "L" flush left and never justified with wrapped lines hanging. The handheld table comes
// first and is the default; the desktop one keeps its rows in the same order, so a style is
// the same record under either.
#include "fiction_book/element_style.h"

namespace korvo {

namespace {

// The byte-order mark has its own literal because escapes are not processed in a raw string. Each
// row must start in the first column, as Load skips lines that begin with a space, tab or "#", and
// must fill all twelve fields or ReadLine drops it. Title's "qtfd" sets bits 10, 6, 3 and 8,
// giving 0x548. A name that begins with ">" cannot be an XML element name, so no tag in a book
// matches that row.
const char16_t kTable[] = u"\uFEFF" uR"(Title          +5 + * * * C *  *  * qtfd  title
Body           *  * * * * * *  *  * co    body
Section        *  * * * * * *  *  * aed   section
Paragraph      *  * * * * * *  *  3 pdf   p,td,th
Verse          *  * * * * * *  *  * pdf   v
Epigraph       *  * * * 1 * -8 *  * fd    epigraph
Cite           *  * * * * * -5 -5 * fd    cite
Emphasis       *  * * * 5 * *  *  * f     emphasis,e
Strong         *  + * * * * *  *  * f     strong,s
Text_author    *  * * * 2 * -5 *  * pf    text-author
Empty_line     *  * * * * * *  *  * ed    empty-line,el
Stanza         *  * * * * * *  *  * qfd   stanza
Subtitle       +1 + * * * C *  *  * pfd   subtitle
Poem           *  * * * * * *  *  * aed   poem
Link           *  * * * * * *  *  * l     a
Hyperlink      *  * * + 1 * *  *  * f     >link
Footnote       *  * * + 2 * *  *  * f     >footnote
Style          *  * * * * * *  *  * x     style
Keyword        *  + * * * * *  *  * f     >keyword
Desc_Category  *  * * * * * *  *  * r     title-info,document-info,publish-info
Desc_Item      *  * * * * * *  *  * ipc   author,book-title,genre,keywords,date,lang,src-lang,translator,sequence,program-used,src-url,src-ocr,version,book-name,publisher,city,year,isbn,custom-info
Spaces         *  * * * * * *  *  * s     first-name,middle-name,last-name,nickname
Annotation     *  * * * 4 * *  *  * ricf  annotation
History        *  * * * * * *  *  * ric   history
Binary         *  * * * * * *  *  * b     binary
Image          *  * * * * * *  *  * g     image
Line_break     *  * * * * * *  *  * n     br
Stylesheet     *  * * * * * *  *  * v     stylesheet
)";

// The desktop look: the same elements and meanings, set as printed books set them.
const char16_t kDesktopTable[] = u"\uFEFF" uR"(Title          +5 + * * * C *  *  * qtfd  title
Body           *  * * * * * *  *  * co    body
Section        *  * * * * * *  *  * aed   section
Paragraph      *  * * * * * *  *  3 pdf   p,td,th
Verse          *  * * * * L *  *  0 pdf   v
Epigraph       *  * + * 0 R -8 *  * fd    epigraph
Cite           *  * * * * * -5 -5 * fd    cite
Emphasis       *  * + * * * *  *  * f     emphasis,e
Strong         *  + * * * * *  *  * f     strong,s
Text_author    *  * + * * R -5 *  * pf    text-author
Empty_line     *  * * * * * *  *  * ed    empty-line,el
Stanza         *  * * * * * -5 *  * qfd   stanza
Subtitle       +1 + * * * C *  *  * pfd   subtitle
Poem           *  * * * * * *  *  * aed   poem
Link           *  * * * * * *  *  * l     a
Hyperlink      *  * * + 1 * *  *  * f     >link
Footnote       -3 * * - 2 * *  *  * f     >footnote
Style          *  * * * * * *  *  * x     style
Keyword        *  + * * * * *  *  * f     >keyword
Desc_Category  *  * * * * * *  *  * r     title-info,document-info,publish-info
Desc_Item      *  * * * * * *  *  * ipc   author,book-title,genre,keywords,date,lang,src-lang,translator,sequence,program-used,src-url,src-ocr,version,book-name,publisher,city,year,isbn,custom-info
Spaces         *  * * * * * *  *  * s     first-name,middle-name,last-name,nickname
Annotation     *  * + * * * *  *  * ricf  annotation
History        *  * * * * * *  *  * ric   history
Binary         *  * * * * * *  *  * b     binary
Image          *  * * * * * *  *  * g     image
Line_break     *  * * * * * *  *  * n     br
Stylesheet     *  * * * * * *  *  * v     stylesheet
Subscript      -3 * * * * * *  *  * f     sub
Superscript    -3 * * * * * *  *  * f     sup
)";

}  // namespace

// The count includes the byte-order mark, which Load steps over, but not the terminating zero. The
// array is static, so the pointer stays valid and is not the caller's to free.
const char16_t* BuiltinElementTable(uint32_t* units) {
  *units = sizeof kTable / sizeof kTable[0] - 1;
  return kTable;
}

const char16_t* PresetElementTable(StylePreset preset, uint32_t* units) {
  if (preset != StylePreset::kDesktop) return BuiltinElementTable(units);
  *units = sizeof kDesktopTable / sizeof kDesktopTable[0] - 1;
  return kDesktopTable;
}

}  // namespace korvo
