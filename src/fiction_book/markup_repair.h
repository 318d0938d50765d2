#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvo {

// Mends the habits that make a book's XML refuse to parse, block by block, before expat sees it:
// a raw "&" is escaped, HTML entity names become character references, a reference to no
// character is dropped, control characters go and (in UTF-8) bytes that are no character become
// U+FFFD; an end tag closes the elements opened after its own, and one that closes nothing is
// dropped; "<br>" is an empty element, and a namespace prefix never declared is declared
// where it is used. Markup may be split across blocks: what is not yet complete waits for the next one.
class MarkupRepair {
 public:
  explicit MarkupRepair(bool utf8) : utf8_(utf8) {}
  // Appends the mended form of `bytes` to `out`; `final` is true for the file's last block.
  void Feed(const uint8_t* bytes, uint32_t n, bool final, std::string* out);

 private:
  // How many bytes of `s` the item starting there takes; 0 when it is not complete yet.
  size_t Item(const std::string& s, size_t at, bool final, std::string* out);
  size_t Tag(const std::string& s, size_t at, size_t end, std::string* out);
  size_t Reference(const std::string& s, size_t at, bool final, std::string* out);
  void DeclarePrefixes(const std::string& s, size_t at, size_t nameEnd, size_t end, std::string* tag);
  void Declare(std::string prefix);
  void EndScope(size_t scope);

  bool utf8_;
  std::string held_;
  std::vector<std::string> open_;
  std::vector<std::string> prefixes_;  // the namespace prefixes declared where the repair stands, outermost first
  std::unordered_map<std::string, uint32_t> declared_;  // and how often each
  std::vector<size_t> scopes_;  // for each open element, how many were declared outside it
};

// The characters an HTML entity name stands for (one or two, written to `characters`); 0 for
// a name HTML does not know.
int HtmlEntity(const char* name, size_t length, uint32_t characters[2]);

}  // namespace korvo
