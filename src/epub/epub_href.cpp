/*
 * Turns an href as written into a member path and a fragment by text alone, without asking the
 * archive. ResolveHref trims it, sets aside links with a scheme, splits off fragment and query,
 * decodes, then walks the segments from the document's folder. Splitting comes before decoding so
 * that "%23" in a file name does not start a fragment.
 */
#include "epub/epub_href.h"

#include <vector>

#include "platform/utf.h"

namespace korvo {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%xx" as the byte it stands for; a "%" that starts no such pair stays.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits have to lie within the text, so a final "%4" stays. "%20" gives 2 * 16 + 0 = 32,
    // a space; the result is not decoded again, so "%2520" becomes "%20".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The colon has to come before any character a scheme cannot hold: "mailto:x" has a scheme,
// "Text/a:b" stops at the slash and has none.
bool HasScheme(const std::string& href) {
  if (href.empty() || !IsLetter(href[0])) return false;
  for (char c : href) {
    if (c == ':') return true;
    if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

std::string Trimmed(const std::string& text) {
  const char* spaces = " \t\r\n";
  const size_t first = text.find_first_not_of(spaces);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(spaces) + 1 - first);
}

}  // namespace

std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

EpubHref ResolveHref(const std::u16string& document, const std::string& written, bool decode) {
  EpubHref result;
  const std::string href = Trimmed(written);
  if (HasScheme(href)) {
    result.external = true;
    return result;
  }
  const size_t hash = href.find('#');
  std::string path = href.substr(0, hash);
  path = path.substr(0, path.find('?'));
  if (hash != std::string::npos) {
    const std::string fragment = href.substr(hash + 1);
    result.fragment = FromUtf8(decode ? PercentDecoded(fragment) : fragment);
  }
  if (path.empty()) {
    result.path = document;
    return result;
  }
  // Done before the path is split, so an escaped ".." or slash is resolved like a plain one.
  if (decode) path = PercentDecoded(path);
  for (char& c : path)
    if (c == '\\') c = '/';  // written on Windows
  // A path from the root is taken from the archive's root; ".." never climbs above it.
  const std::string base = path[0] == '/' ? std::string() : ToUtf8(FolderOf(document));
  std::vector<std::string> segments;
  const std::string whole = base + path;
  // From "OEBPS/Text/../Images/a.png", ".." drops "Text" and leaves "OEBPS/Images/a.png". After a
  // final slash `from` equals the size, and the empty segment is skipped.
  for (size_t from = 0; from <= whole.size();) {
    size_t slash = whole.find('/', from);
    if (slash == std::string::npos) slash = whole.size();
    const std::string segment = whole.substr(from, slash - from);
    from = slash + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string joined;
  for (const std::string& segment : segments) {
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  result.path = FromUtf8(joined);
  return result;
}

}  // namespace korvo
