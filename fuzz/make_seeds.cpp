// Writes the starting inputs of every fuzz target, made by the tests' own fixture builders:
//   korvo_fuzz_seeds OUT
// fills OUT/<target>/ with well-formed files of each kind and a few of the damaged ones the tests
// know, so that the fuzzers start from what the readers take rather than from nothing.
#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/dictionary_file.h"
#include "fiction_book/fiction_book_fixture.h"
#include "support/dic_builder.h"
#include "support/epub_builder.h"
#include "support/pdb_builder.h"
#include "support/picture_builder.h"
#include "support/tcr_builder.h"
#include "support/zip_writer.h"
#include "text/text_collation.h"

namespace {

using namespace korvo::testing;

// The root that Seed joins each target's name to. main sets it from the command line before it
// calls a seed function; a relative path is taken from the working directory.
std::filesystem::path out;

// Puts one seed at OUT/<target>/<name>. The target's folder is emptied on the first call for that
// target in a run, so files put there by hand are lost, while later calls add to it. Using a name
// twice within a target leaves only the later bytes.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path folder = out / target;
  // What an earlier version of this program wrote goes first, so that only today's seeds are there.
  static std::set<std::string> cleared;
  // insert reports true only when the target was not yet in the set. For "tcr" the first seed
  // removes the folder, and the two after it find the name there and leave the first file alone.
  if (cleared.insert(target).second) std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream file(folder / name, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends up here: it marks the stream as failed, write then does nothing, and
  // the state is still bad.
  if (!file) throw std::runtime_error("can't write " + (folder / name).string());
}

// Reads a whole sample from the folder that the KORVO_SAMPLES_DIR macro names. Binary mode keeps
// line ends as they are, and a missing sample throws, which ends the run through main's handler.
std::string ReadSample(const std::string& name) {
  std::ifstream file(std::string(KORVO_SAMPLES_DIR) + "/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("can't read the sample " + name);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// UTF-8 text in another encoding, as glibc converts it.
std::string Encoded(const std::string& utf8, const char* encoding) {
  // The order is target first, then source. Failure is reported as the value -1 cast to iconv_t,
  // not as a null pointer.
  iconv_t converter = iconv_open(encoding, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no converter to ") + encoding);
  // Four output bytes for each input byte leave ample room for the single-byte and UTF-16
  // encodings used here, and the extra eight keep the buffer non-empty for empty input.
  std::string result(utf8.size() * 4 + 8, '\0');
  // iconv takes a pointer to a non-const char pointer for its input, which it moves forward but
  // does not write through.
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = &result[0];
  size_t outLeft = result.size();
  const size_t done = iconv(converter, &in, &inLeft, &to, &outLeft);
  // Closed before the result is looked at, so that the throw below doesn't leak the converter.
  iconv_close(converter);
  // A character the target encoding lacks also gives -1, so texts passed in must be expressible in
  // the encoding asked for.
  if (done == static_cast<size_t>(-1)) throw std::runtime_error(std::string("can't convert to ") + encoding);
  // iconv lowers outLeft by what it wrote. "x" to UTF-16LE starts with 1 * 4 + 8 = 12 bytes, 10
  // stay unused, and the result is cut to 2.
  result.resize(result.size() - outLeft);
  return result;
}

std::string Repeated(const std::string& text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i) result += text;
  return result;
}

// Standard Base64 with padding and line breaks, for the pictures embedded in FictionBook seeds.
// Empty input gives an empty string.
std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string result;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    // Three bytes make one 24-bit group, and bytes past the end count as zero, so a short last
    // group is still aligned to the left.
    for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
    // n bytes need n + 1 digits and the rest is padding. For "A" alone, n is 1 and the group is
    // 0x410000; its first two six-bit values are both 16, giving "QQ==".
    for (size_t k = 0; k < 4; ++k) result += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    // i moves in steps of 3, so this holds after each nineteenth group, which is 57 bytes or 76
    // characters. A last group that falls on that place gets the line break too.
    if (i % 57 == 54) result += '\n';
  }
  return result;
}

// Encoded into CP1251, KOI8-R, CP866 and ISO-8859-5 below, so it must keep to characters that
// exist in each of them; a typographic quote, for example, would make Encoded throw for some.
const char kRussian[] =
    "Глава первая\n\nВ начале было слово, и слово было длинным, как зимняя ночь на севере.\n"
    "Съешь же ещё этих мягких французских булок, да выпей чаю.\n";
const char kEnglish[] =
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs.\n";

// Builds a picture with a repeatable pattern of sample bytes. Nothing checks the arguments against
// each other: the caller must pass the channel count that belongs to the PNG colour type, such as
// 3 for type 2 (RGB) or 4 for type 6 (RGBA).
PngPicture Picture(int width, int height, int colorType, int bitDepth, int channels) {
  PngPicture p;
  p.width = width;
  p.height = height;
  p.colorType = colorType;
  p.bitDepth = bitDepth;
  const int bytesPerSample = bitDepth == 16 ? 2 : 1;
  // This counts bytes, not samples, at 16 bits: the 3 by 3 grey picture below has 3 * 3 * 1 * 2 =
  // 18. Depths under 8 would still take a byte for each sample.
  const int samples = width * height * channels * bytesPerSample;
  // The cast keeps the value modulo 256: 0, 37, 74 and so on, with i = 7 giving 259, stored as 3.
  // As 37 is odd, 256 bytes pass before the pattern repeats.
  for (int i = 0; i < samples; ++i) p.samples.push_back(static_cast<uint8_t>(i * 37));
  return p;
}

// Makes RGB input for EncodeJpeg, three bytes a pixel, row after row. Red grows with x, green with
// y and blue with both: pixel (3, 2) is 48, 64, 40. Red wraps to 0 after 16 columns and green
// after 8 rows.
std::vector<uint8_t> Pixels(int width, int height) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(static_cast<uint8_t>(x * 16));
      pixels.push_back(static_cast<uint8_t>(y * 32));
      pixels.push_back(static_cast<uint8_t>((x + y) * 8));
    }
  }
  return pixels;
}

// A tiny palette picture that the FictionBook and EPUB seeds embed too, so a change here changes
// the seeds of three targets.
std::string SmallPng() {
  PngPicture p = Picture(4, 4, 3, 8, 1);  // a palette of four
  // The samples are palette indexes here and must stay under the four entries. Since 37 leaves 1
  // when divided by 4, each row becomes 0, 1, 2, 3.
  for (uint8_t& s : p.samples) s %= 4;
  p.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  // One value fewer than the palette has entries: PNG takes the entries past the end of the alpha
  // table as opaque, so white stays solid.
  p.alphas = {255, 128, 0};
  return EncodePng(p);
}

// Each block fills a ZipWriter of its own, so members and options don't pass from one archive to
// the next.
void ZipSeeds() {
  const std::string text = Repeated(kEnglish, 6);
  {
    ZipWriter zip;
    zip.AddDirectory("folder/");
    zip.AddStored("a.txt", "stored text\n");
    zip.AddDeflated("folder/b.txt", text);
    zip.AddDeflated("folder/deeper/c.fb2", FictionBook("<p>inside</p>"));
    Seed("zip_archive", "folders.zip", zip.Finish("a comment"));
  }
  {
    ZipWriter zip;
    ZipMemberOptions described;
    described.dataDescriptor = true;
    zip.Add("with-descriptor.txt", text, described);
    // The same options go on to the second member with dataDescriptor still set. That one is
    // stored, so its data doesn't mark its own end as a deflate stream does, and its descriptor
    // has no signature to search for.
    described.descriptorSignature = false;
    described.method = 0;
    zip.Add("stored-descriptor.txt", "plain", described);
    Seed("zip_archive", "descriptors.zip", zip.Finish());
  }
  {
    ZipWriter zip;
    ZipMemberOptions utf8;
    utf8.utf8Name = true;
    utf8.hostSystem = 3;
    // The two members differ in how the name is to be read: this one is UTF-8 and flagged so, with
    // host system 3 (Unix), while the next holds CP866 bytes with no flag set here.
    zip.Add("папка/книга.txt", Encoded(kRussian, "CP1251"), utf8);
    ZipMemberOptions dos;
    dos.method = 0;
    zip.Add(Encoded("Документ.txt", "CP866"), "x", dos);
    Seed("zip_archive", "names.zip", zip.Finish());
  }
  {
    ZipWriter zip;
    ZipMemberOptions lying;
    // The local header's sizes contradict the member, whose text is 6 * 86 = 516 bytes: one is far
    // too small, the other far too large.
    lying.localCompressedSize = 3;
    lying.localUncompressedSize = 100000;
    zip.Add("lying.txt", text, lying);
    ZipMemberOptions unknown;
    // Method 12 is bzip2 in the ZIP format, but the data given with it is plain text.
    unknown.method = 12;
    zip.Add("bzip2.txt", "not really bzip2", unknown);
    zip.AddPrepacked("zeros.bin", RawDeflateZeros(200000), 200000, 0);
    Seed("zip_archive", "damaged.zip", zip.Finish());
  }
  {
    ZipWriter zip;
    zip.AddDeflated("only.txt", kEnglish);
    Seed("zip_archive", "single.zip", zip.Finish());
  }
  {
    ZipWriter zip;
    ZipMemberOptions zip64;
    zip64.zip64 = true;
    zip.Add("zip64/sizes.txt", text, zip64);
    zip64.dataDescriptor = true;
    zip.Add("zip64/after.txt", "sizes after the data", zip64);
    // Declares 5 GiB, 5368709120 bytes, which is over the 32-bit limit of 4294967295 and so needs
    // the 64-bit size field, though the packed data holds just 1000 zeros. The uint64_t matters: 5
    // << 30 doesn't fit an int.
    zip.AddPrepacked("zip64/huge.bin", RawDeflateZeros(1000), uint64_t{5} << 30, 0, zip64);
    ZipMemberOptions overlong;
    overlong.utf8Name = true;
    overlong.method = 0;
    // UTF-8 forbids writing a one-byte character in two bytes. A decoder that lets it pass takes
    // the low six bits of AF as 0x2F, "/", and those of AE as 0x2E, ".", so the name becomes
    // "/../c.txt".
    zip.Add("\xC0\xAF/\xC0\xAE\xC0\xAE/c.txt", "names that spell \"/\" and \"..\"", overlong);
    Seed("zip_archive", "zip64.zip", zip.Finish("", true));
  }
  Seed("zip_archive", "empty.zip", ZipWriter().Finish());
}

// kEnglish is 86 bytes, so the text is 5160 bytes long, enough for the cuts to 2500 and 3000
// below, each longer than two records of 1024.
void PalmDocSeeds() {
  const std::string text = Repeated(kEnglish, 60);
  Seed("palm_doc", "packed.pdb", BuildPdb(text).bytes);
  PdbOptions stored;
  stored.compressed = false;
  stored.recordSize = 1024;
  Seed("palm_doc", "stored.pdb", BuildPdb(text.substr(0, 2500), stored).bytes);
  PdbOptions trailing;
  trailing.recordSize = 1024;
  trailing.trailingRecords = 2;
  Seed("palm_doc", "trailing.pdb", BuildPdb(text.substr(0, 3000), trailing).bytes);
  // The unpacker alone: literal runs, space pairs and back references.
  Seed("palm_doc", "record.bin", PalmDocCompress(Repeated("abc abc \x01\x02 high \xC3\xA9 ", 20)));
  PdbOptions handPacked;
  // The first record packed by hand: 03 announces three literal bytes, "abc"; the pair 80 18 goes
  // back 0x18 >> 3 = 3 bytes and copies (0x18 & 7) + 3 = 3 of them; "de" stands for itself. It
  // unpacks to "abcabcde". The literal is split because "\x03abc" would be read as one long hex
  // escape.
  Seed("palm_doc", "hand-packed.pdb",
       BuildPdbFromRecords({std::string("\x03" "abc" "\x80\x18" "de", 8), "plain"}, handPacked, 20).bytes);
}

void TcrSeeds() {
  Seed("tcr", "english.tcr", BuildTcrFile(Repeated(kEnglish, 8)));
  Seed("tcr", "russian.tcr", BuildTcrFile(Repeated(Encoded(kRussian, "CP1251"), 4)));
  // A dictionary with no packed text after it.
  Seed("tcr", "empty-text.tcr", BuildTcr(MakeTcrDictionary("ab"), ""));
}

// The same Russian text goes out in several encodings, so that code page detection meets each with
// equal content. Only the files that begin with a byte order mark or are UTF-8 tell more than
// their byte values do.
void PlainTextSeeds() {
  const std::string russian = Repeated(kRussian, 3);
  Seed("plain_text", "utf8.txt", russian);
  Seed("plain_text", "utf8-bom.txt", "\xEF\xBB\xBF" + russian);
  Seed("plain_text", "cp1251.txt", Encoded(russian, "CP1251"));
  Seed("plain_text", "koi8r.txt", Encoded(russian, "KOI8-R"));
  Seed("plain_text", "cp866.txt", Encoded(russian, "CP866"));
  Seed("plain_text", "iso8859-5.txt", Encoded(russian, "ISO-8859-5"));
  // The converters named with an explicit byte order write no mark, so it is put in front by hand,
  // here and for the big-endian file.
  Seed("plain_text", "utf16le.txt", "\xFF\xFE" + Encoded(russian, "UTF-16LE"));
  Seed("plain_text", "utf16be.txt", "\xFE\xFF" + Encoded(russian, "UTF-16BE"));
  Seed("plain_text", "cp1252.txt", Encoded("Déjà vu, naïve café, soft\u00ADhyphen.\n", "CP1252"));
  std::string indented;
  for (int i = 0; i < 14; ++i) indented += (i % 3 == 0 ? "   " : "") + std::string("line of a paragraph\r\n");
  Seed("plain_text", "indented-crlf.txt", indented);
  Seed("plain_text", "mac.txt", "first line\rsecond line\r\rafter a gap\r");
  // A paragraph longer than one piece, in characters of two bytes.
  Seed("plain_text", "long-paragraph.txt", Repeated("длинный ", 400));
  Seed("plain_text", "guide.txt", ReadSample("guide.txt"));
}

void FictionBookSeeds() {
  Seed("fiction_book", "guide.fb2", ReadSample("guide.fb2"));
  // The links depend on ids set elsewhere: "#n1" on the notes body, "#s2" on the second section,
  // "#pic.png" and "#photo.jpg" on the binaries. Renaming one side leaves the link with no target.
  // The soft hyphen comes twice, as raw UTF-8 and as &#173;.
  const std::string body =
      "<title><p>Chapter <strong>one</strong></p></title><epigraph><p>Said someone</p>"
      "<text-author>Someone</text-author></epigraph><section id=\"s1\"><title><p>Part</p></title>"
      "<p>Text with <emphasis>stress</emphasis>, a note<a l:href=\"#n1\" type=\"note\">1</a> and "
      "a <a l:href=\"#s2\">link</a>; soft\xC2\xAD" "hyphen &amp; &#173;refs &#x44F;.</p><empty-line/>"
      "<poem><stanza><v>Line one</v><v>Line two</v></stanza></poem><cite><p>Cited</p></cite>"
      "<subtitle>Sub</subtitle></section><section id=\"s2\"><p>Second<image l:href=\"#pic.png\"/></p>"
      "<image l:href=\"#photo.jpg\"/><p><![CDATA[raw <text>]]></p></section>";
  const std::string notes =
      "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>The note.</p></section></body>";
  // The picture data carries Base64's line breaks, and the second type is the common misspelling
  // "image/jpg" rather than "image/jpeg".
  const std::string binaries = "<binary id=\"pic.png\" content-type=\"image/png\">" + Base64(SmallPng()) +
                               "</binary><binary id=\"photo.jpg\" content-type=\"image/jpg\">" +
                               Base64(EncodeJpeg(8, 8, Pixels(8, 8), 50)) + "</binary>";
  const std::string description =
      "<title-info><genre>prose</genre><author><first-name>A</first-name><last-name>B</last-name></author>"
      "<book-title>Seeds</book-title><annotation><p>About</p></annotation></title-info>";
  const std::string book = FictionBook(body, notes + binaries, description);
  Seed("fiction_book", "full.fb2", book);
  Seed("fiction_book", "entity.fb2", WithEntityDeclared(FictionBook("<p>&unused; entity</p><p>two</p>")));
  Seed("fiction_book", "stylesheet.fb2",
       FictionBook("<p>styled</p>", "", "<stylesheet type=\"text/css\">p { }</stylesheet>"));
  std::string cyrillic = FictionBook(std::string("<p>") + kRussian + "</p>");
  // The declaration is changed before the conversion, so that it names the encoding the bytes end
  // up in. It relies on FictionBook writing "utf-8" in lower case, five characters long: if find
  // came back empty-handed, replace would throw and stop the run.
  cyrillic.replace(cyrillic.find("utf-8"), 5, "windows-1251");
  Seed("fiction_book", "cp1251.fb2", Encoded(cyrillic, "CP1251"));
  std::string wide = FictionBook("<p>wide text</p>");
  wide.replace(wide.find("utf-8"), 5, "utf-16");
  Seed("fiction_book", "utf16.fb2", "\xFF\xFE" + Encoded(wide, "UTF-16LE"));
  // Half of the full book, so elements are left open and the end tags of the document are gone.
  Seed("fiction_book", "cut.fb2", book.substr(0, book.size() / 2));
}

void PictureSeeds() {
  Seed("picture", "rgb.png", EncodePng(Picture(7, 5, 2, 8, 3)));
  Seed("picture", "palette.png", SmallPng());
  Seed("picture", "grey16.png", EncodePng(Picture(3, 3, 0, 16, 1)));
  // Nine columns reach past the eight-pixel pattern that PNG interlacing repeats, so the passes
  // have uneven widths.
  PngPicture rgba = Picture(9, 6, 6, 8, 4);
  rgba.interlaced = true;
  Seed("picture", "rgba-interlaced.png", EncodePng(rgba));
  PngPicture greyAlpha = Picture(2, 2, 4, 8, 2);
  greyAlpha.hasBackground = true;
  greyAlpha.background[0] = 200;
  Seed("picture", "grey-alpha-background.png", EncodePng(greyAlpha));
  // Declares 12 million pixels.
  Seed("picture", "declares-more.png", PngDeclaring(4000, 3000));
  Seed("picture", "baseline.jpg", EncodeJpeg(16, 8, Pixels(16, 8)));
  // Twelve is no multiple of JPEG's eight-pixel blocks, so the blocks at the right and bottom
  // edges are only partly shown.
  Seed("picture", "progressive.jpg", EncodeJpeg(12, 12, Pixels(12, 12), 80, true));
  Seed("picture", "grey.jpg", EncodeJpeg(8, 16, Pixels(8, 16), 60, false, true));
  std::string larger = EncodeJpeg(8, 8, Pixels(8, 8), 40);
  // Changes the size in the encoded bytes in place: data for a single 8 by 8 block now claims 6
  // million pixels.
  SetJpegSize(larger, 3000, 2000);
  Seed("picture", "declares-more.jpg", larger);
}

void BookRecordSeeds() {
  Seed("book_record", "record.txt",
       "1,7,123,456,/books/book.txt\n40,2,0\n3,0,0,Chapter one\n5,1,The older form\n"
       "@other.txt=0,3,99,0,/x/other.txt\n@third.txt=-1,-1,5,1,/y/third.txt\n12,0,1,In the notes");
  Seed("book_record", "spaces.txt", " 1, -2,\t3, 4 ,/p\n 7 ,8\n9,9,9,\x01hidden\n10,10,10,\xD1\x8F text\x01 cut");
  // Numbers at and past the edges of 32 bits: 4294967295 is the largest unsigned value and
  // 4294967296 one more, 2147483647 and -2147483648 are the signed limits, and the first two need
  // over 32 bits. The last line has explicit plus signs.
  Seed("book_record", "large.txt",
       "99999999999,-99999999999,4294967295,4294967296,/big\n2147483647,2147483647,2147483647\n"
       "-2147483648,-1,-1,negative\n+5,+6,+7,plus");
  // Lines with too few fields, empty fields, letters for numbers, an empty name after "@", and a
  // named record that stops before its path.
  Seed("book_record", "broken.txt", "1,2\n,,,\nx,y,z,w\n3\n@=1,2,3,4,/empty/name\n@a.txt=1,2,3");
}

void DictionarySeeds() {
  DicBuilder english(0x0409);
  english.AddBlock({{u"cat", "cat  /kat/\nan animal"}, {u"dog", "dog\na friend\n  of man"}});
  english.AddBlock({{u"run", "run\nto move fast"}, {u"try", "try\nto attempt"}}, false);
  Seed("dictionary", "english.dic", english.Build());
  // The collation version after the keys, as the compiler writes it: this ICU's, and another's.
  const uint32_t version = korvo::CollationVersion(0x0409);
  // Flipping the lowest bit always gives a different number, so the loop writes two files: one
  // whose version agrees with this ICU and one whose version doesn't.
  for (uint32_t v : {version, version ^ 1}) {
    std::string kept(korvo::kCollationMark, sizeof korvo::kCollationMark);
    // Appends the version with its lowest byte first: 0x12345678 would become 78 56 34 12. The
    // shift binds tighter than the &.
    for (int shift = 0; shift < 32; shift += 8) kept += static_cast<char>(v >> shift & 0xFF);
    Seed("dictionary", v == version ? "collation.dic" : "other-collation.dic", english.Build() + kept);
  }
  DicBuilder russian(0x0419);
  // Must agree with the encoding the articles are converted to below; the headwords are UTF-16
  // literals and aren't converted here.
  russian.codePage = 1251;
  russian.AddBlock({{u"кот", Encoded("кот\nживотное", "CP1251")}, {u"пёс", Encoded("пёс\nдруг", "CP1251")}});
  Seed("dictionary", "russian.dic", russian.Build());
  DicBuilder damaged(0x0409);
  // The block claims three entries and holds one. The dictionary's own count is set to 3 as well,
  // so the two counts agree with each other and only the content contradicts them.
  damaged.AddBlock({{u"one", "one\n1"}}).entryCount = 3;
  damaged.entryCount = 3;
  Seed("dictionary", "damaged.dic", damaged.Build());
}

// The members as the epub target reads them: each after a line "@@ PATH".
std::string EpubSections(const EpubBuilder& book) {
  std::string out;
  // The line break goes before each mark but the first, not after each member, so the last member
  // ends exactly where the text ends. Members a and b holding A and B give "@@ a", "A", "@@ b",
  // "B" on four lines. This out is a local string and hides the output folder.
  for (const auto& [name, bytes] : book.Members()) out += (out.empty() ? "@@ " : "\n@@ ") + name + "\n" + bytes;
  return out;
}

void EpubSeeds() {
  // Shared by the tables of contents below: two levels, a link into the middle of a chapter, and a
  // heading with an empty address.
  const std::vector<EpubFixtureEntry> entries = {{"One", "Text/one.xhtml", 1},
                                                 {"Part", "Text/one.xhtml#part", 2},
                                                 {"Heading", "", 1},
                                                 {"Two", "Text/two.xhtml", 2}};
  // Returns a new builder on each call, so each block can alter its book without touching the
  // others.
  const auto chapters = [] {
    EpubBuilder b;
    b.AddChapter("one", "Text/one.xhtml", "One").AddChapter("two", "Text/two.xhtml", "Two");
    b.AddChapter("notes", "Text/notes.xhtml", "Notes", false);
    b.items.push_back(EpubFixtureItem("cover", "Images/cover.png", "image/png", SmallPng(), "cover-image"));
    return b;
  };
  {
    EpubBuilder b = chapters();
    b.version = "2.0";
    b.metadata += "<dc:creator opf:role=\"aut\" opf:file-as=\"B, A\">A B</dc:creator><dc:date opf:event=\"publication\">"
                  "2001</dc:date><meta name=\"cover\" content=\"cover\"/>";
    b.AddNcx("toc.ncx", entries);
    Seed("epub", "epub2-ncx.txt", EpubSections(b));
    // The only seed of this target written as a whole archive; the others are section texts.
    Seed("epub", "epub2-ncx.epub", b.Build());
  }
  {
    EpubBuilder b = chapters();
    // Each refining meta finds its element by id, "#t" and "#c", so the ids must stay paired. +=
    // keeps the metadata the builder already has.
    b.metadata += "<dc:title id=\"t\">Main</dc:title><meta refines=\"#t\" property=\"title-type\">main</meta>"
                  "<dc:creator id=\"c\">A B</dc:creator><meta refines=\"#c\" property=\"role\">aut</meta>";
    b.spineAttributes = " page-progression-direction=\"rtl\"";
    b.AddNavigation("nav.xhtml", entries);
    Seed("epub", "epub3-nav.txt", EpubSections(b));
  }
  {
    EpubBuilder b = chapters();
    b.packagePath = "book/OPS/package.opf";
    b.mimetype = EpubBuilder::Mimetype::kDeflatedLast;
    // Addresses count from the file they stand in. Seen from book/OPS/nav/toc.xhtml the first
    // leads to book/OPS/Text/one.xhtml and the second up to book/x.xhtml, outside the package's
    // folder.
    b.AddNavigation("nav/toc.xhtml", {{"One", "../Text/one.xhtml"}, {"Up", "../../x.xhtml"}});
    b.AddNcx("../toc.ncx", entries);
    b.items.push_back(EpubFixtureItem("space", "Text/a%20b.xhtml", "application/xhtml+xml", ChapterXhtml("Space")));
    // The manifest keeps the address with %20 while the archive member has a plain space, so the
    // two match only once the address is decoded. back() is the item just added, so this must come
    // before the next push_back.
    b.items.back().member = "book/OPS/Text/a b.xhtml";
    b.items.push_back(EpubFixtureItem("wide", "Text/\xD0\x93.xhtml#f", "application/xhtml+xml", ChapterXhtml("Wide")));
    b.items.push_back(EpubFixtureItem("gone", "Text/gone.xhtml", "application/xhtml+xml"));
    // The manifest and the spine still name this chapter, but the archive has no such member.
    b.items.back().inArchive = false;
    b.spine.push_back({"space", true});
    b.spine.push_back({"wide", true});
    b.spine.push_back({"gone", true});
    Seed("epub", "folders-and-names.txt", EpubSections(b));
  }
  {
    EpubBuilder b = chapters();
    b.items.push_back(EpubFixtureItem("font", "Fonts/a.otf", "font/otf", "font"));
    // Paths in encryption.xml start at the archive's root, hence the OEBPS/ prefix that the
    // manifest addresses lack. A font and a chapter are listed, each under a different algorithm.
    b.AddMember("META-INF/encryption.xml",
                EncryptionXml({{"OEBPS/Fonts/a.otf", kFontObfuscation}, {"OEBPS/Text/two.xhtml", kAes128}}));
    b.AddMember("META-INF/rights.xml", "<rights/>");
    Seed("epub", "encrypted.txt", EpubSections(b));
  }
  {
    EpubBuilder b = chapters();
    // = replaces the builder's metadata where the blocks above add to it. Neither entity is
    // defined in plain XML, the & stands bare and the br is never closed.
    b.metadata = "<dc:title>A&nbsp;&mdash; B & C<br></dc:title>";
    b.container = "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"></container>";
    // Generated after the metadata is set, so that the damage is in it, then cut just before the
    // spine: the manifest stays, the reading order and the closing tags go. Setting package puts
    // this text in place of the generated one.
    std::string opf = b.PackageDocument();
    opf.resize(opf.find("<spine"));
    b.package = opf;
    Seed("epub", "damaged.txt", EpubSections(b));
  }
  {
    // Chapters with what books put in them: sheets, notes of each marking, lists, tables,
    // pictures, ruby, preformatted text; one not well-formed, one with HTML entities.
    EpubBuilder b;
    // The selectors match the classes and ids of the rich chapter below, and the import names the
    // base sheet in the same folder. Renaming a class on one side leaves its rule without effect.
    b.items.push_back(EpubFixtureItem(
        "css", "Styles/book.css", "text/css",
        "@import 'base.css';\np { text-indent: 1.5em; margin: 0 } .c, h1 { text-align: center; page-break-before: always }\n"
        "div.poem > p { margin-left: 10%; font-style: italic } #x .sub span { font-variant: small-caps }\n"
        "sup.ref { vertical-align: super; font-size: 0.75em } .gone { display: none } ol { list-style-type: lower-roman }"));
    b.items.push_back(EpubFixtureItem("base", "Styles/base.css", "text/css", "body { font-size: 110% } pre { hyphens: none }"));
    const std::string head = "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>"
                             "<style>.s { font-weight: bold }</style>";
    const std::string xhtml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                              "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>T</title>" + head + "</head><body>";
    b.items.push_back(EpubFixtureItem(
        "rich", "Text/rich.xhtml", "application/xhtml+xml",
        xhtml + "<h1 id=\"x\">Title <span class=\"sub\"><span>sub</span></span></h1>"
        "<p class=\"c\" style=\"font-size: 1.2em\">One <em>two</em> <strong>three</strong><a epub:type=\"noteref\" "
        "href=\"#fn1\">1</a> <a href=\"other.xhtml#y\">across</a> <a href=\"http://example.com/\">out</a></p>"
        "<aside epub:type=\"footnote\" id=\"fn1\"><p>The note.</p></aside>"
        "<div class=\"poem\"><p>Line one<br/>line two</p></div><blockquote><p>Quoted</p></blockquote>"
        "<ul><li>a<ol start=\"4\"><li value=\"9\">b</li></ol></li></ul><dl><dt>T</dt><dd>D</dd></dl>"
        "<table><tr><th>H</th></tr><tr><td><p>c</p></td></tr></table><pre>\n  kept  \n</pre><hr/>"
        "<p><ruby>漢<rp>(</rp><rt>kan</rt><rp>)</rp></ruby> H<sub>2</sub>O x<sup class=\"ref\">2</sup><code>c</code>"
        "<img src=\"../Images/a.png\" alt=\"A\"/></p><div><svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><title>Cover</title><image xlink:href=\"../Images/a.png\"/></svg></div>"
        "<p class=\"gone\">hidden</p><section role=\"doc-endnotes\"><ol><li id=\"en1\" role=\"doc-endnote\"><p>End "
        "<a href=\"#x\" role=\"doc-backlink\">↩</a></p></li></ol></section></body></html>"));
    // Holds the id "y" that the rich chapter links to across files.
    b.items.push_back(EpubFixtureItem("other", "Text/other.xhtml", "application/xhtml+xml",
                                      "<!DOCTYPE html>\n<html><body><p id=y>Tom & Jerry&nbsp;&mdash;<br>again<p>open"
                                      "<div class=note id=n>note</body>"));
    b.items.push_back(EpubFixtureItem("a", "Images/a.png", "image/png", SmallPng()));
    // Assigned, not added to: only the two chapters are in reading order, while the sheets and the
    // picture stay in the manifest alone.
    b.spine = {{"rich"}, {"other"}};
    Seed("epub", "chapters.txt", EpubSections(b));
  }
}

void CssSeeds() {
  // What books' sheets look like: converters' class soup, headings, notes, lists, media.
  Seed("css", "book.css",
       "@charset \"utf-8\";\n@namespace epub \"http://www.idpf.org/2007/ops\";\n"
       "@import url(\"fonts.css\");\n"
       "html, body { margin: 0; padding: 0; font-size: 100%; }\n"
       "body { font-family: \"Charis SIL\", Georgia, serif; line-height: 1.4; text-align: justify; }\n"
       "h1, h2.chapter { font: bold 1.5em/1.2 sans-serif; text-align: center; page-break-before: always; "
       "margin: 2em 0 1em; }\n"
       "p { text-indent: 1.5em; margin: 0; -webkit-hyphens: auto; adobe-hyphenate: explicit; }\n"
       "p.noindent, h1 + p { text-indent: 0 }\n"
       "div.poem > p { margin-left: 10%; font-style: italic; white-space: pre-line }\n"
       "#title .sub span { font-variant: small-caps; letter-spacing: 0.1em }\n"
       "a[epub|type~=\"noteref\"], sup.ref { vertical-align: super; font-size: 0.75em; text-decoration: none }\n"
       "aside[epub|type=\"footnote\"] { display: none }\n"
       "ul.toc { list-style: none inside; padding-left: 0 } ol li { list-style-type: lower-roman }\n"
       "pre, code { font-family: \"Courier New\", monospace; white-space: pre; hyphens: none }\n"
       "del { text-decoration: line-through red } .u { text-decoration-line: underline }\n"
       ".calibre1 { font-size: 1.16667em; font-weight: bolder; line-height: 1.2em !important }\n"
       "@media print { body { font-size: 10pt } }\n"
       "@media screen and (min-width: 600px), amzn-kf8 { p { margin-right: 5% } }\n"
       "@font-face { font-family: \"X\"; src: url(fonts/x.otf) format(\"opentype\"); }\n"
       "@page { margin: 5pt }\n"
       ":root { font-size: 62.5% } .r { font-size: 1.6rem; margin-left: -2ex; padding-left: 3ch }\n");
  // A hex escape ends at one space, which belongs to it: "\70 " is the letter p, and ".\31 23" is
  // the class "123", whose leading digit couldn't be written plainly. Backslashes are doubled for
  // C++.
  Seed("css", "escapes.css",
       "\\70 { font-weight: 700 } .\\31 23 { display: block } #x\\:y { margin: 0 auto } "
       "p::before { content: \"\\201C\" } .a\\ b { font-style: oblique 10deg } "
       "span { font-size: x-large; vertical-align: -0.2em } i { font-weight: lighter; display: inline flow-root }");
  Seed("css", "damaged.css",
       "p { font-family: \"open\n; color: red } h1 { font-weight: bold /* never closed\n"
       "} div { url(a b) } [ { } } ) .x{ margin: 1 2 3 4 5 } @media screen { @media print { q { } "
       "span { display: none !important");
  // The forty media blocks are closed again by forty braces, with a rule inside them; the 400
  // brackets that follow are never closed, which drives nesting deep in a parser that recurses.
  Seed("css", "nested.css", Repeated("@media screen { div ", 40) + "> p { text-indent: 2em }" + Repeated("}", 40) +
                                Repeated("(", 200) + Repeated("{[", 100));
  // Bare declarations without selector or braces, the form a style attribute has.
  Seed("css", "style-attribute.css", "font-weight: bold; font-size: 120%; margin-left: 2em !important; display: block");
  Seed("css", "utf16.css", "\xFF\xFE" + Encoded("p.\xD0\xB3\xD0\xBB { text-align: center }", "UTF-16LE"));
}

}  // namespace

// Exits with 2 for a wrong command line and 1 when a seed can't be made. Each function has a
// target of its own, so their order is free. After a failure, the targets already done keep their
// new files and those not reached keep what they had.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  out = argv[1];
  try {
    ZipSeeds();
    PalmDocSeeds();
    TcrSeeds();
    PlainTextSeeds();
    FictionBookSeeds();
    PictureSeeds();
    BookRecordSeeds();
    DictionarySeeds();
    EpubSeeds();
    CssSeeds();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
