/*
 * Runs a whole in-memory document through expat and passes its elements and text to an XmlHandler.
 * ReadXml makes a strict reading first and, if that fails on anything but depth, mends the bytes
 * and reads them again from the start with a new parser. Expat's callbacks land in static methods
 * that go through one guard, which holds back handler exceptions until the parser has returned.
 * The free functions at the end help handlers match names and keep text within bounds.
 */
#include "epub/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "fiction_book/expat_setup.h"
#include "fiction_book/markup_repair.h"
#include "platform/utf.h"
#include "text/code_page.h"

namespace korvo {

namespace {

// The result points into `name`, so it lives only as long as that does. The last colon counts:
// "a:b:c" gives "c".
const char* WithoutPrefix(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One reading of the document by one expat parser.
class Reading {
 public:
  explicit Reading(XmlHandler& handler) : handler_(handler) {}
  ~Reading() {
    if (parser_) XML_ParserFree(parser_);
  }
  // Expat holds `this` as its user data and the destructor frees the parser, so a copy would free
  // it twice.
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

  // True when the document was read to its end.
  bool Run(const std::string& bytes) {
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnText);
    XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
    XML_SetUnknownEncodingHandler(parser_, OnUnknownEncoding, nullptr);
    LimitEntities(parser_);
    const XML_Status status = XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    // This comes before the status: a handler's exception also stops the parser, and would
    // otherwise pass for malformed markup and set off the repair.
    if (failure_) std::rethrow_exception(failure_);
    return status == XML_STATUS_OK && !tooDeep_;
  }
  bool TooDeep() const { return tooDeep_; }
  // Asks the live parser, so it is meant for after Run and before this object goes.
  std::string Error() const {
    if (tooDeep_) return "elements nested too deep";
    return std::string(XML_ErrorString(XML_GetErrorCode(parser_))) + " at line " +
           std::to_string(XML_GetCurrentLineNumber(parser_));
  }

 private:
  // An exception must not unwind through expat's C frames, so it is stored here and rethrown by
  // Run. Expat may still deliver a few callbacks after being stopped; the early return keeps them
  // from the handler.
  template <typename Call>
  static void Guarded(void* data, Call call) {
    auto* self = static_cast<Reading*>(data);
    if (self->failure_ || self->tooDeep_) return;
    try {
      call(self);
    } catch (...) {
      self->failure_ = std::current_exception();
      XML_StopParser(self->parser_, XML_FALSE);
    }
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    Guarded(data, [&](Reading* self) {
      // The 1024th nested element still reaches the handler; the 1025th ends the reading untold.
      if (++self->depth_ > kDeepestXmlElement) {
        self->tooDeep_ = true;
        XML_StopParser(self->parser_, XML_FALSE);
        return;
      }
      self->attributes_.clear();
      for (; attributes[0]; attributes += 2) {
        const char* attribute = attributes[0];
        // Has to come before the prefix is cut, or "xmlns:dc" would reach the handler as an
        // attribute named "dc".
        if (std::strcmp(attribute, "xmlns") == 0 || std::strncmp(attribute, "xmlns:", 6) == 0) continue;
        self->attributes_.push_back(WithoutPrefix(attribute));
        self->attributes_.push_back(attributes[1]);
      }
      // The array is refilled for each element and its strings belong to expat, so a handler must
      // copy what it wants to keep.
      self->attributes_.push_back(nullptr);
      self->handler_.Start(WithoutPrefix(name), self->attributes_.data());
    });
  }
  static void XMLCALL OnEnd(void* data, const XML_Char* name) {
    Guarded(data, [&](Reading* self) {
      --self->depth_;
      self->handler_.End(WithoutPrefix(name));
    });
  }
  static void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    Guarded(data, [&](Reading* self) { self->handler_.Text(text, static_cast<size_t>(length)); });
  }
  // A document that names an outside DTD may use the entities of HTML without declaring them:
  // expat passes them by, and they are the characters HTML gives them.
  static void XMLCALL OnSkippedEntity(void* data, const XML_Char* name, int parameter) {
    Guarded(data, [&](Reading* self) {
      uint32_t characters[2];
      const int count = parameter ? 0 : HtmlEntity(name, std::strlen(name), characters);
      for (int i = 0; i < count; ++i) {
        std::u16string unit;
        if (characters[i] >= 0x10000) {
          // U+1D504 leaves 0xD504 after the subtraction, which splits into 0xD835 and 0xDD04.
          unit += static_cast<char16_t>(0xD800 + ((characters[i] - 0x10000) >> 10));
          unit += static_cast<char16_t>(0xDC00 + ((characters[i] - 0x10000) & 0x3FF));
        } else {
          unit += static_cast<char16_t>(characters[i]);
        }
        const std::string utf8 = ToUtf8(unit);
        self->handler_.Text(utf8.data(), utf8.size());
      }
    });
  }
  static int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    try {
      char16_t table[256];
      return MapSingleByteEncoding(name, info, table) < 0 ? XML_STATUS_ERROR : XML_STATUS_OK;
    } catch (...) {
      // Not stored in `failure_`: the reading ends as an ordinary parse error, and the repair may
      // still be tried.
      return XML_STATUS_ERROR;
    }
  }

  XmlHandler& handler_;
  XML_Parser parser_ = nullptr;
  std::vector<const char*> attributes_;
  size_t depth_ = 0;
  bool tooDeep_ = false;
  std::exception_ptr failure_;
};

// The repair reads single bytes or UTF-8; a document in UTF-16 is left to expat alone.
enum class RepairAs { kUtf8, kSingleBytes, kNone };

RepairAs RepairFor(const std::string& s) {
  // Either a UTF-16 byte order mark, or "<" beside a zero byte when there is no mark.
  if (s.size() >= 2 && ((s[0] == '\xFE' && s[1] == '\xFF') || (s[0] == '\xFF' && s[1] == '\xFE') ||
                        (s[0] == '<' && s[1] == '\0') || (s[0] == '\0' && s[1] == '<'))) {
    return RepairAs::kNone;
  }
  // A UTF-8 mark outweighs whatever encoding the declaration names.
  if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) return RepairAs::kUtf8;
  if (s.compare(0, 5, "<?xml") != 0) return RepairAs::kUtf8;
  const size_t end = std::min(s.find("?>"), s.size());  // a declaration cut short ends with the file
  const size_t at = s.find("encoding", 5);
  if (at == std::string::npos || at > end) return RepairAs::kUtf8;
  size_t quote = s.find_first_of("\"'", at);
  if (quote == std::string::npos || quote > end) return RepairAs::kUtf8;
  std::string name;
  // "Windows-1251" becomes "windows-1251" and so means single bytes; a missing closing quote lets
  // the name run to the declaration's end.
  for (size_t i = quote + 1; i < end && s[i] != s[quote]; ++i) name += Lower(s[i]);
  return name == "utf-8" || name == "utf8" ? RepairAs::kUtf8 : RepairAs::kSingleBytes;
}

}  // namespace

// Exceptions thrown by the handler leave through here from either reading. `error` keeps the
// strict reading's complaint even when the repaired one completes.
XmlOutcome ReadXml(const std::string& bytes, XmlHandler& handler) {
  XmlOutcome outcome;
  handler.Restart();
  {
    Reading strict(handler);
    if (strict.Run(bytes)) {
      outcome.wellFormed = outcome.complete = true;
      return outcome;
    }
    outcome.error = strict.Error();
    // Nesting that deep is no slip of a careless tool: there is nothing to mend.
    if (strict.TooDeep()) return outcome;
  }
  const RepairAs repairAs = RepairFor(bytes);
  if (repairAs == RepairAs::kNone) return outcome;
  std::string mended;
  mended.reserve(bytes.size() + bytes.size() / 8);
  MarkupRepair repair(repairAs == RepairAs::kUtf8);
  repair.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), true, &mended);
  // The strict reading may already have told the handler everything up to the error, which would
  // otherwise be kept twice.
  handler.Restart();
  Reading repaired(handler);
  outcome.repaired = true;
  outcome.complete = repaired.Run(mended);
  return outcome;
}

void XmlTextBudget::Append(std::string* field, const char* text, size_t length, size_t fieldLimit) {
  // Tested first because the unsigned subtraction would wrap for a field already past its limit.
  // With 90 bytes held, a limit of 100 and 50 left in the budget, a 30-byte text adds 10 and
  // leaves 40.
  const size_t room = field->size() < fieldLimit ? fieldLimit - field->size() : 0;
  const size_t n = std::min({length, room, left_});
  field->append(text, n);
  left_ -= n;
}

bool SameName(const char* name, const char* wanted) {
  for (; *name && *wanted; ++name, ++wanted)
    if (Lower(*name) != Lower(*wanted)) return false;
  // Equal only if both ended together, so "id" does not match "idref".
  return *name == *wanted;
}

const char* XmlAttribute(const char** attributes, const char* name) {
  for (; attributes[0]; attributes += 2)
    if (SameName(attributes[0], name)) return attributes[1];
  return nullptr;
}

bool HasToken(const char* list, const char* word) {
  const size_t length = std::strlen(word);
  for (const char* s = list; *s;) {
    while (IsSpace(*s)) ++s;
    const char* start = s;
    while (*s && !IsSpace(*s)) ++s;
    // Lengths are compared too, so "cover" is not found in "cover-image".
    if (static_cast<size_t>(s - start) == length && std::strncmp(start, word, length) == 0) return true;
  }
  return false;
}

std::string CollapseSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool space = false;
  for (char c : text) {
    if (IsSpace(c)) {
      // A space is only noted here and written before the next visible character, so trailing
      // white space never gets out, and leading white space is not noted at all.
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace korvo
