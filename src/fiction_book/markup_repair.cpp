#include "fiction_book/markup_repair.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "fiction_book/html_entities.h"

namespace korvo {
namespace {

// Markup that does not end within this many bytes is passed on as it is, for expat to judge.
constexpr size_t kLongestItem = 1 << 20;
constexpr size_t kLongestReference = 40;
// Beyond this depth expat's own limit refuses the book anyway.
constexpr size_t kDeepest = 10001;
// Namespace prefixes kept in mind at once: books declare two or three; a file that declares
// more is garbage, whose memory must not grow with it.
constexpr size_t kMostPrefixes = 4096;

bool IsXmlCharacter(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameByte(uint8_t c) {
  return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

// The length of the UTF-8 character at `s`, 0 when it is none, -1 when it may still be completed.
int Utf8Length(const uint8_t* s, size_t n, bool final) {
  const uint8_t b = s[0];
  const int length = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) >= n) return final ? 0 : -1;
    if ((s[i] & 0xC0) != 0x80) return 0;
  }
  if (length == 3 && ((b == 0xE0 && s[1] < 0xA0) || (b == 0xED && s[1] >= 0xA0))) return 0;
  if (length == 4 && ((b == 0xF0 && s[1] < 0x90) || (b == 0xF4 && s[1] >= 0x90))) return 0;
  return length;
}

// How many of the eight bytes at `p` are text with nothing to mend, taken whole: 8, 7 when
// the last begins a character, or 0 when they need a look one by one. Plain bytes have no "&",
// "<" or control character among them; in UTF-8 their bytes above ASCII must pair up as
// two-byte characters (Cyrillic, Greek, accented Latin), longer ones go the slow way. A byte
// is below n where (x - n) & ~x sets its top bit, and equal to c where x ^ c is below 1.
size_t PlainRun(const uint8_t* p, bool utf8) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = 0x8080808080808080u;
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  auto below = [](uint64_t v, uint64_t n) { return (v - n * kOnes) & ~v & kTops; };
  if (below(x, 0x20) | below(x ^ ('&' * kOnes), 1) | below(x ^ ('<' * kOnes), 1)) return 0;
  const uint64_t high = x & kTops;
  if (!high || !utf8) return 8;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const uint64_t bit6 = (x << 1) & kTops;
  const uint64_t bit5 = (x << 2) & kTops;
  // 110xxxxx, and not C0 or C1 (which begin no character)
  const uint64_t lead = high & bit6 & ~bit5 & (((x & (0x1E * kOnes)) + 0x7F * kOnes) & kTops);
  const uint64_t trail = high & ~bit6;  // 10xxxxxx
  if ((lead | trail) != high) return 0;
  const uint64_t last = lead & (0x80ull << 56);
  if (trail != ((lead & ~last) << 8)) return 0;  // each lead followed by one trail byte, and no other
  return last ? 7 : 8;
#else
  return 0;
#endif
}

size_t Find(const std::string& s, size_t from, const char* what) {
  const size_t at = s.find(what, from);
  return at == std::string::npos ? 0 : at + std::strlen(what);
}

}  // namespace

int HtmlEntity(const char* name, size_t length, uint32_t characters[2]) {
  size_t low = 0, high = kHtmlEntityCount;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const char* entry = kHtmlEntityNames + kHtmlEntities[middle].name;
    int order = std::strncmp(entry, name, length);
    if (order == 0 && entry[length] != 0) order = 1;  // a longer name sorts after
    if (order == 0) {
      characters[0] = kHtmlEntities[middle].first;
      characters[1] = kHtmlEntities[middle].second;
      return characters[1] ? 2 : 1;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return 0;
}

void MarkupRepair::Feed(const uint8_t* bytes, uint32_t n, bool final, std::string* out) {
  held_.append(reinterpret_cast<const char*>(bytes), n);
  const std::string& s = held_;
  size_t at = 0;
  while (at < s.size()) {
    const size_t taken = Item(s, at, final, out);
    if (taken == 0) break;
    at += taken;
  }
  held_.erase(0, at);
  if (final) {
    out->append(held_);
    held_.clear();
  }
}

size_t MarkupRepair::Item(const std::string& s, size_t at, bool final, std::string* out) {
  const uint8_t c = static_cast<uint8_t>(s[at]);
  if (c == '&') return Reference(s, at, final, out);
  if (c == '<') {
    if (at + 1 == s.size() && !final) return 0;
    const uint8_t next = at + 1 < s.size() ? static_cast<uint8_t>(s[at + 1]) : ' ';
    if (next != '/' && next != '!' && next != '?' && (!IsNameByte(next) || next == '-' || next == '.' ||
                                                      (next >= '0' && next <= '9'))) {
      out->append("&lt;");  // a raw "<" in text
      return 1;
    }
    size_t end = 0;
    if (s.compare(at, 4, "<!--") == 0) {
      end = Find(s, at + 4, "-->");
    } else if (s.compare(at, 9, "<![CDATA[") == 0) {
      end = Find(s, at + 9, "]]>");
    } else if (s.compare(at, 2, "<?") == 0) {
      end = Find(s, at + 2, "?>");
    } else if (s.size() - at < 9 && !final) {
      return 0;  // may yet be a comment or CDATA
    } else {
      const size_t close = s.find('>', at + 1);
      const size_t subset = s.compare(at, 2, "<!") == 0 ? s.find('[', at + 1) : std::string::npos;
      if (subset < close) {
        end = Find(s, subset, "]>");
      } else if (close != std::string::npos) {
        end = close + 1;
      }
      if (end && s[at + 1] != '!') return Tag(s, at, end, out);
    }
    if (end == 0) {
      if (!final && s.size() - at < kLongestItem) return 0;
      end = s.size();
    }
    out->append(s, at, end - at);
    return end - at;
  }
  // Text with nothing to mend goes on in one piece, eight bytes at a time where it can.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(s.data());
  size_t end = at;
  while (end < s.size()) {
    if (s.size() - end >= 8) {
      if (const size_t plain = PlainRun(bytes + end, utf8_)) {
        end += plain;
        continue;
      }
    }
    const uint8_t b = bytes[end];
    if (b == '&' || b == '<' || (b < 0x20 && b != '\t' && b != '\n' && b != '\r')) break;
    if (b < 0x80 || !utf8_) {
      ++end;
      continue;
    }
    const int length = Utf8Length(bytes + end, s.size() - end, final);
    if (length <= 0) break;
    end += static_cast<size_t>(length);
  }
  if (end > at) {
    out->append(s, at, end - at);
    return end - at;
  }
  if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return 1;
  if (c < 0x80 || !utf8_) {
    out->push_back(static_cast<char>(c));
    return 1;
  }
  const int length = Utf8Length(reinterpret_cast<const uint8_t*>(s.data()) + at, s.size() - at, final);
  if (length < 0) return 0;
  if (length == 0) {
    out->append("\xEF\xBF\xBD");
    return 1;
  }
  out->append(s, at, static_cast<size_t>(length));
  return static_cast<size_t>(length);
}

size_t MarkupRepair::Tag(const std::string& s, size_t at, size_t end, std::string* out) {
  const bool closing = s[at + 1] == '/';
  size_t nameEnd = at + (closing ? 2 : 1);
  while (nameEnd < end && IsNameByte(static_cast<uint8_t>(s[nameEnd]))) ++nameEnd;
  const std::string name = s.substr(at + (closing ? 2 : 1), nameEnd - at - (closing ? 2 : 1));
  if (!closing) {
    // HTML's line break has no end tag.
    const bool lineBreak = name.size() == 2 && (name[0] | 0x20) == 'b' && (name[1] | 0x20) == 'r';
    const bool empty = s[end - 2] == '/' || lineBreak;
    const size_t scope = prefixes_.size();
    std::string tag(s, at, nameEnd - at);
    if (std::memchr(s.data() + at, ':', end - at)) DeclarePrefixes(s, at, nameEnd, end, &tag);
    // A raw "&" in an attribute value is mended as in text.
    for (size_t i = nameEnd; i < end;) {
      const size_t taken = s[i] == '&' ? Reference(s, i, true, &tag) : 1;
      if (s[i] != '&') tag.push_back(s[i]);
      i += taken ? taken : 1;
    }
    if (empty && s[end - 2] != '/') tag.insert(tag.size() - 1, "/");
    if (!empty && open_.size() < kDeepest) {
      open_.push_back(name);
      scopes_.push_back(scope);
    } else {
      EndScope(scope);  // its declarations end with it
    }
    out->append(tag);
    return end - at;
  }
  size_t match = open_.size();
  while (match > 0 && open_[match - 1] != name) --match;
  if (match == 0) return end - at;  // it closes nothing that is open
  while (open_.size() > match) {
    *out += "</" + open_.back() + ">";
    open_.pop_back();
    scopes_.pop_back();
  }
  open_.pop_back();
  EndScope(scopes_.back());
  scopes_.pop_back();
  out->append(s, at, end - at);
  return end - at;
}

// Books name the root, or a link's "href", with a prefix they never declare: expat refuses
// such a name. The prefix is declared where it is first used: for an element as the
// FictionBook namespace, which is what the book meant; for an attribute as a namespace of its
// own, so that it never clashes with an attribute of the same name already there (the link
// target is then found by its local name).
void MarkupRepair::DeclarePrefixes(const std::string& s, size_t at, size_t nameEnd, size_t end, std::string* tag) {
  std::vector<std::pair<std::string, bool>> used;  // with whether it names the element
  const auto uses = [&](size_t from, size_t to, bool element) {
    const void* colon = std::memchr(s.data() + from, ':', to - from);
    if (!colon || colon == s.data() + from) return;
    std::string prefix(s.data() + from, static_cast<const char*>(colon));
    if (prefix == "xml" || prefix == "xmlns") return;
    used.emplace_back(std::move(prefix), element);
  };
  uses(at + 1, nameEnd, true);
  const auto space = [&](size_t i) { return i < end && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'); };
  for (size_t i = nameEnd;;) {
    while (space(i)) ++i;
    const size_t from = i;
    while (i < end && IsNameByte(static_cast<uint8_t>(s[i]))) ++i;
    if (i == from) break;
    const size_t to = i;
    while (space(i)) ++i;
    if (i >= end || s[i] != '=') break;
    ++i;
    while (space(i)) ++i;
    if (i >= end || (s[i] != '"' && s[i] != '\'')) break;
    const size_t close = s.find(s[i], i + 1);
    if (close >= end) break;
    i = close + 1;
    if (to - from > 6 && s.compare(from, 6, "xmlns:") == 0) {
      Declare(std::string(s, from + 6, to - from - 6));
    } else {
      uses(from, to, false);
    }
  }
  for (const auto& [prefix, element] : used) {
    if (declared_.count(prefix)) continue;
    *tag += " xmlns:" + prefix + "=\"" +
            (element ? std::string("http://www.gribuser.ru/xml/fictionbook/2.0") : "urn:x-undeclared:" + prefix) +
            "\"";
    Declare(prefix);
  }
}

void MarkupRepair::Declare(std::string prefix) {
  if (prefixes_.size() >= kMostPrefixes) return;
  ++declared_[prefix];
  prefixes_.push_back(std::move(prefix));
}

void MarkupRepair::EndScope(size_t scope) {
  for (; prefixes_.size() > scope; prefixes_.pop_back()) {
    const auto found = declared_.find(prefixes_.back());
    if (--found->second == 0) declared_.erase(found);
  }
}

size_t MarkupRepair::Reference(const std::string& s, size_t at, bool final, std::string* out) {
  size_t end = at + 1;
  const bool numeric = end < s.size() && s[end] == '#';
  if (numeric) ++end;
  const bool hex = numeric && end < s.size() && (s[end] == 'x' || s[end] == 'X');
  if (hex) ++end;
  const size_t first = end;
  while (end < s.size() && end - at < kLongestReference &&
         (numeric ? (hex ? std::isxdigit(static_cast<unsigned char>(s[end])) != 0
                         : s[end] >= '0' && s[end] <= '9')
                  : IsNameByte(static_cast<uint8_t>(s[end]))))
    ++end;
  if (end == s.size() && !final && end - at < kLongestReference) return 0;
  if (end == s.size() && end - at < kLongestReference) return end - at;  // a file cut in a reference
  if (end == first || end == s.size() || s[end] != ';') {
    out->append("&amp;");
    return 1;
  }
  if (numeric) {
    uint32_t value = 0;
    for (size_t i = first; i < end && value <= 0x10FFFF; ++i) {
      const char d = s[i];
      const uint32_t digit = d <= '9' ? static_cast<uint32_t>(d - '0') : static_cast<uint32_t>((d | 0x20) - 'a' + 10);
      value = value * (hex ? 16 : 10) + digit;
    }
    if (IsXmlCharacter(value)) out->append(s, at, end + 1 - at);
    return end + 1 - at;  // a reference to no character is dropped
  }
  const std::string name = s.substr(first, end - first);
  if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
    out->append(s, at, end + 1 - at);
  } else if (uint32_t characters[2]; const int count = HtmlEntity(name.data(), name.size(), characters)) {
    for (int i = 0; i < count; ++i) *out += "&#" + std::to_string(characters[i]) + ";";
  } else {
    out->append("&amp;");
    return 1;
  }
  return end + 1 - at;
}

}  // namespace korvo
