#pragma once
// The small XML documents of an EPUB (container, package, contents, encryption) read with
// expat, element by element. Names reach the handler without their prefix ("dc:title" is
// "title"): books bind the same namespaces to every prefix there is, and some bind none.
// A document that is not well-formed is read a second time through the markup repair of
// FictionBook books, so what a careless tool wrote still gives what can be read.
#include <cstddef>
#include <string>

namespace korvo {

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // Before every reading: a document read again through the repair starts over.
  virtual void Restart() = 0;
  // `attributes` holds name, value pairs ended by a null name; names without their prefix,
  // namespace declarations left out. Text is UTF-8 and may come in several pieces.
  virtual void Start(const char* name, const char** attributes) = 0;
  virtual void End(const char* /*name*/) {}
  virtual void Text(const char* /*text*/, size_t /*length*/) {}
};

struct XmlOutcome {
  bool wellFormed = false;  // the document was read to its end as it stands
  bool repaired = false;    // it was read again through the repair
  bool complete = false;    // one of the readings reached the end
  std::string error;        // the first reading's complaint, with its line
};

// Elements nested deeper than this end the reading (expat would follow them as far as memory goes).
constexpr size_t kDeepestXmlElement = 1024;

XmlOutcome ReadXml(const std::string& bytes, XmlHandler& handler);

// Text kept from a document, within bounds: entities can make a small file say a great deal.
class XmlTextBudget {
 public:
  explicit XmlTextBudget(size_t total) : total_(total), left_(total) {}
  void Reset() { left_ = total_; }
  // Appends what the budget, and the field's own limit, leave room for.
  void Append(std::string* field, const char* text, size_t length, size_t fieldLimit);

 private:
  size_t total_;
  size_t left_;
};

// ASCII letters compared without case: the names of old package documents ("dc:Title").
bool SameName(const char* name, const char* wanted);
// The attribute's value, or null.
const char* XmlAttribute(const char** attributes, const char* name);
// Whether the white-space separated list holds the word ("cover-image" in "svg cover-image").
bool HasToken(const char* list, const char* word);
// Leading and trailing white space dropped, each inner run of it one space.
std::string CollapseSpaces(const std::string& text);

}  // namespace korvo
