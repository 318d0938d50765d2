#include "fiction_book/markup_repair.h"

#include <cctype>
#include <cstring>

namespace korvo {
namespace {

// Markup that does not end within this many bytes is passed on as it is, for expat to judge.
constexpr size_t kLongestItem = 1 << 20;
constexpr size_t kLongestReference = 40;
// Beyond this depth expat's own limit refuses the book anyway.
constexpr size_t kDeepest = 10001;

struct Entity {
  const char* name;
  uint16_t character;
};

// The HTML 4 entity set, sorted by name for the binary search.
const Entity kEntities[] = {
    {"AElig", 198},   {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},   {"Aring", 197},
    {"Atilde", 195},  {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},  {"Chi", 935},     {"Dagger", 8225},
    {"Delta", 916},   {"ETH", 208},     {"Eacute", 201},  {"Ecirc", 202},   {"Egrave", 200},  {"Epsilon", 917},
    {"Eta", 919},     {"Euml", 203},    {"Gamma", 915},   {"Iacute", 205},  {"Icirc", 206},   {"Igrave", 204},
    {"Iota", 921},    {"Iuml", 207},    {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},      {"Ntilde", 209},
    {"Nu", 925},      {"OElig", 338},   {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},  {"Omega", 937},
    {"Omicron", 927}, {"Oslash", 216},  {"Otilde", 213},  {"Ouml", 214},    {"Phi", 934},     {"Pi", 928},
    {"Prime", 8243},  {"Psi", 936},     {"Rho", 929},     {"Scaron", 352},  {"Sigma", 931},   {"THORN", 222},
    {"Tau", 932},     {"Theta", 920},   {"Uacute", 218},  {"Ucirc", 219},   {"Ugrave", 217},  {"Upsilon", 933},
    {"Uuml", 220},    {"Xi", 926},      {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},    {"aacute", 225},
    {"acirc", 226},   {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501}, {"alpha", 945},
    {"amp", 38},      {"and", 8743},    {"ang", 8736},    {"apos", 39},     {"aring", 229},   {"asymp", 8776},
    {"atilde", 227},  {"auml", 228},    {"bdquo", 8222},  {"beta", 946},    {"brvbar", 166},  {"bull", 8226},
    {"cap", 8745},    {"ccedil", 231},  {"cedil", 184},   {"cent", 162},    {"chi", 967},     {"circ", 710},
    {"clubs", 9827},  {"cong", 8773},   {"copy", 169},    {"crarr", 8629},  {"cup", 8746},    {"curren", 164},
    {"dArr", 8659},   {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"delta", 948},   {"diams", 9830},
    {"divide", 247},  {"eacute", 233},  {"ecirc", 234},   {"egrave", 232},  {"empty", 8709},  {"emsp", 8195},
    {"ensp", 8194},   {"epsilon", 949}, {"equiv", 8801},  {"eta", 951},     {"eth", 240},     {"euml", 235},
    {"euro", 8364},   {"exist", 8707},  {"fnof", 402},    {"forall", 8704}, {"frac12", 189},  {"frac14", 188},
    {"frac34", 190},  {"frasl", 8260},  {"gamma", 947},   {"ge", 8805},     {"gt", 62},       {"hArr", 8660},
    {"harr", 8596},   {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237},  {"icirc", 238},   {"iexcl", 161},
    {"igrave", 236},  {"image", 8465},  {"infin", 8734},  {"int", 8747},    {"iota", 953},    {"iquest", 191},
    {"isin", 8712},   {"iuml", 239},    {"kappa", 954},   {"lArr", 8656},   {"lambda", 955},  {"lang", 9001},
    {"laquo", 171},   {"larr", 8592},   {"lceil", 8968},  {"ldquo", 8220},  {"le", 8804},     {"lfloor", 8970},
    {"lowast", 8727}, {"loz", 9674},    {"lrm", 8206},    {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},
    {"macr", 175},    {"mdash", 8212},  {"micro", 181},   {"middot", 183},  {"minus", 8722},  {"mu", 956},
    {"nabla", 8711},  {"nbsp", 160},    {"ndash", 8211},  {"ne", 8800},     {"ni", 8715},     {"not", 172},
    {"notin", 8713},  {"nsub", 8836},   {"ntilde", 241},  {"nu", 957},      {"oacute", 243},  {"ocirc", 244},
    {"oelig", 339},   {"ograve", 242},  {"oline", 8254},  {"omega", 969},   {"omicron", 959}, {"oplus", 8853},
    {"or", 8744},     {"ordf", 170},    {"ordm", 186},    {"oslash", 248},  {"otilde", 245},  {"otimes", 8855},
    {"ouml", 246},    {"para", 182},    {"part", 8706},   {"permil", 8240}, {"perp", 8869},   {"phi", 966},
    {"pi", 960},      {"piv", 982},     {"plusmn", 177},  {"pound", 163},   {"prime", 8242},  {"prod", 8719},
    {"prop", 8733},   {"psi", 968},     {"quot", 34},     {"rArr", 8658},   {"radic", 8730},  {"rang", 9002},
    {"raquo", 187},   {"rarr", 8594},   {"rceil", 8969},  {"rdquo", 8221},  {"real", 8476},   {"reg", 174},
    {"rfloor", 8971}, {"rho", 961},     {"rlm", 8207},    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},
    {"scaron", 353},  {"sdot", 8901},   {"sect", 167},    {"shy", 173},     {"sigma", 963},   {"sigmaf", 962},
    {"sim", 8764},    {"spades", 9824}, {"sub", 8834},    {"sube", 8838},   {"sum", 8721},    {"sup", 8835},
    {"sup1", 185},    {"sup2", 178},    {"sup3", 179},    {"supe", 8839},   {"szlig", 223},   {"tau", 964},
    {"there4", 8756}, {"theta", 952},   {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254},  {"tilde", 732},
    {"times", 215},   {"trade", 8482},  {"uArr", 8657},   {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},
    {"ugrave", 249},  {"uml", 168},     {"upsih", 978},   {"upsilon", 965}, {"uuml", 252},    {"weierp", 8472},
    {"xi", 958},      {"yacute", 253},  {"yen", 165},     {"yuml", 255},    {"zeta", 950},    {"zwj", 8205},
    {"zwnj", 8204},
};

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

uint32_t HtmlEntity(const char* name, size_t length) {
  size_t low = 0, high = sizeof kEntities / sizeof kEntities[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = std::strncmp(kEntities[middle].name, name, length);
    if (order == 0 && kEntities[middle].name[length] == 0) return kEntities[middle].character;
    if (order < 0 || (order == 0 && kEntities[middle].name[length] == 0)) {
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
    if (s[end - 2] != '/' && open_.size() < kDeepest) open_.push_back(name);
    // A raw "&" in an attribute value is mended as in text.
    std::string tag;
    for (size_t i = at; i < end;) {
      const size_t taken = s[i] == '&' ? Reference(s, i, true, &tag) : 1;
      if (s[i] != '&') tag.push_back(s[i]);
      i += taken ? taken : 1;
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
  }
  open_.pop_back();
  out->append(s, at, end - at);
  return end - at;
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
  } else if (const uint32_t character = HtmlEntity(name.data(), name.size())) {
    *out += "&#" + std::to_string(character) + ";";
  } else {
    out->append("&amp;");
    return 1;
  }
  return end + 1 - at;
}

}  // namespace korvo
