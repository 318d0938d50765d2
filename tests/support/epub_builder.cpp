/*
 * Puts an EPUB book together in memory as a string of ZIP bytes. The Add calls only collect items,
 * spine references and extra members. Build asks Members for the list of names and bytes, and
 * Members calls PackageDocument, so fields changed at any time before Build still count. Titles,
 * hrefs and paths go into the XML as they are, without escaping, so a caller who wants well-formed
 * output passes text that is already escaped.
 */
#include "support/epub_builder.h"

#include "support/zip_writer.h"

namespace korvo::testing {

namespace {

// Keeps the trailing slash, so an href can be appended directly: "OEBPS/content.opf" gives
// "OEBPS/", and a path without a slash gives an empty string.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Entries of one level after another nested as lists: `open` and `close` wrap an entry, `down`
// and `up` a deeper level.
std::string Nested(const std::vector<EpubFixtureEntry>& entries, const std::string& down, const std::string& up,
                   std::string (*open)(const EpubFixtureEntry&), const std::string& close) {
  std::string out;
  int level = 1;
  // True while the last entry written at the current level still lacks its `close`. It stays open
  // because deeper entries belong inside it.
  bool entryOpen = false;
  for (const EpubFixtureEntry& e : entries) {
    // Going deeper leaves the parent unclosed. Levels 1, 2, 1 with list tags give
    // <li>A<ol><li>B</li></ol></li><li>C</li>.
    for (; e.level > level; ++level) {
      out += down;
      entryOpen = false;
    }
    for (; e.level < level; --level) {
      if (entryOpen) out += close;
      out += up;
      // The parent that held the finished level is still open, so the next step has to close it.
      entryOpen = true;
    }
    if (entryOpen) out += close;
    out += open(e);
    entryOpen = true;
  }
  // Entries may end on a deep level; this unwinds to level 1, and the line after the loop closes
  // the last top entry.
  for (; level > 1; --level) {
    if (entryOpen) out += close;
    out += up;
    entryOpen = true;
  }
  if (entryOpen) out += close;
  return out;
}

}  // namespace

EpubBuilder::EpubBuilder() {
  // The id "bookid" is what PackageDocument names as unique-identifier, so metadata put in its
  // place needs an element with that id for the reference to hold.
  metadata =
      "<dc:identifier id=\"bookid\">urn:uuid:1234</dc:identifier><dc:title>A Book</dc:title>"
      "<dc:language>en</dc:language>";
}

EpubBuilder& EpubBuilder::AddChapter(const std::string& id, const std::string& href, const std::string& title,
                                     bool linear) {
  items.push_back(EpubFixtureItem(id, href, "application/xhtml+xml", ChapterXhtml(title)));
  spine.push_back(EpubSpineRef{id, linear});
  return *this;
}

EpubBuilder& EpubBuilder::AddNavigation(const std::string& href, const std::vector<EpubFixtureEntry>& entries) {
  // The property "nav" is what marks the item as the navigation document. It joins the manifest
  // but not the spine.
  items.push_back(EpubFixtureItem("nav", href, "application/xhtml+xml", NavigationXhtml(entries), "nav"));
  return *this;
}

EpubBuilder& EpubBuilder::AddNcx(const std::string& href, const std::vector<EpubFixtureEntry>& entries) {
  items.push_back(EpubFixtureItem("ncx", href, "application/x-dtbncx+xml", NcxXml(entries)));
  // The leading space matters, since PackageDocument writes this string straight after "<spine".
  // The value repeats the item's id, and a second call would repeat the attribute.
  spineAttributes += " toc=\"ncx\"";
  return *this;
}

EpubBuilder& EpubBuilder::AddMember(const std::string& path, const std::string& bytes) {
  // The path counts from the archive's root, and the manifest does not mention the member.
  extraMembers.emplace_back(path, bytes);
  return *this;
}

std::string EpubBuilder::PackageDocument() const {
  // A given package replaces only this document; Members still writes the data of the items.
  if (package) return *package;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"" +
      version +
      "\" unique-identifier=\"bookid\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:opf=\"http://www.idpf.org/2007/opf\">" +
      metadata + "</metadata>\n<manifest>\n";
  for (const EpubFixtureItem& item : items) {
    out += "<item id=\"" + item.id + "\" href=\"" + item.href + "\" media-type=\"" + item.mediaType + "\"";
    if (!item.properties.empty()) out += " properties=\"" + item.properties + "\"";
    out += "/>\n";
  }
  out += "</manifest>\n<spine" + spineAttributes + ">\n";
  // Linear is the default in EPUB, so only "no" is written.
  for (const EpubSpineRef& ref : spine)
    out += "<itemref idref=\"" + ref.idref + "\"" + (ref.linear ? "" : " linear=\"no\"") + "/>\n";
  return out + "</spine>\n</package>\n";
}

std::vector<std::pair<std::string, std::string>> EpubBuilder::Members() const {
  std::vector<std::pair<std::string, std::string>> members;
  const std::string mimetypeText = "application/epub+zip";
  if (mimetype == Mimetype::kStoredFirst) members.emplace_back("mimetype", mimetypeText);
  if (withContainer) members.emplace_back("META-INF/container.xml", container ? *container : ContainerXml(packagePath));
  members.emplace_back(packagePath, PackageDocument());
  // The href is joined on unchanged, with no percent escapes or "../" resolved; an item whose href
  // has these sets `member` to its real name.
  for (const EpubFixtureItem& item : items)
    if (item.inArchive)
      members.emplace_back(item.member.empty() ? Folder(packagePath) + item.href : item.member, item.data);
  for (const auto& extra : extraMembers) members.push_back(extra);
  if (mimetype == Mimetype::kDeflatedLast) members.emplace_back("mimetype", mimetypeText);
  return members;
}

std::string EpubBuilder::Build(bool stored) const {
  ZipWriter zip;
  for (const auto& [name, bytes] : Members()) {
    ZipMemberOptions options;
    // Method 0 stores and 8 deflates. A mimetype placed last is therefore packed, unless `stored`
    // is set.
    options.method = stored || (name == "mimetype" && mimetype == Mimetype::kStoredFirst) ? 0 : 8;
    options.utf8Name = !IsAscii(name);
    zip.Add(name, bytes, options);
  }
  return zip.Finish();
}

std::string ContainerXml(const std::string& packagePath) {
  return "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"" +
         packagePath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n";
}

std::string ChapterXhtml(const std::string& title, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" +
         title + "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>\n";
}

std::string NavigationXhtml(const std::vector<EpubFixtureEntry>& entries) {
  // Leaves the <li> open for Nested to close after any inner list. An entry without an href
  // becomes a <span>.
  const auto open = [](const EpubFixtureEntry& e) {
    return "<li>" +
           (e.href.empty() ? "<span>" + e.title + "</span>" : "<a href=\"" + e.href + "\">" + e.title + "</a>");
  };
  // The landmarks list comes before the contents, so a reader that takes the first <nav> shows
  // "Not an entry".
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>"
         "<nav epub:type=\"landmarks\"><ol><li><a href=\"landmark.xhtml\">Not an entry</a></li></ol></nav>"
         "<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1><ol>" +
         Nested(entries, "<ol>", "</ol>", +open, "</li>") + "</ol></nav></body></html>\n";
}

std::string NcxXml(const std::vector<EpubFixtureEntry>& entries) {
  const auto open = [](const EpubFixtureEntry& e) {
    return "<navPoint id=\"p\"><navLabel><text>" + e.title + "</text></navLabel><content src=\"" + e.href + "\"/>";
  };
  // Points nest directly inside each other in an NCX, so `down` and `up` are empty and only the
  // place of </navPoint> shows the depth.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
         "version=\"2005-1\">"
         "<head><meta name=\"dtb:uid\" content=\"urn:uuid:1234\"/></head><docTitle><text>A "
         "Book</text></docTitle><navMap>" +
         Nested(entries, "", "", +open, "</navPoint>") + "</navMap></ncx>\n";
}

// Returns the text only; a test adds it to the archive itself, for instance with AddMember.
std::string EncryptionXml(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out =
      "<?xml version=\"1.0\"?>\n<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
      "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">";
  for (const auto& [path, algorithm] : members) {
    out += "<enc:EncryptedData><enc:EncryptionMethod Algorithm=\"" + algorithm +
           "\"/><ds:KeyInfo><enc:EncryptedKey><enc:EncryptionMethod "
           "Algorithm=\"http://www.w3.org/2001/04/xmlenc#rsa-1_5\"/>"
           "</enc:EncryptedKey></ds:KeyInfo><enc:CipherData><enc:CipherReference URI=\"" +
           path + "\"/></enc:CipherData></enc:EncryptedData>";
  }
  return out + "</encryption>\n";
}

}  // namespace korvo::testing
