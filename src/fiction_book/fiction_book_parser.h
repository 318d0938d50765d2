#pragma once
// One forward pass of expat over a FictionBook file, filling a document's tables: what each
// element does comes from its element style's flag letters, never from its name.
//
// Text is taken from the file's bytes between markup events, in the file's own encoding,
// cut into the pieces expat would report (ContentSplitter): expat then never converts text.
// Only a file that declares entities of its own, whose text exists nowhere in the file, is
// read through expat's character-data handler instead. Both ways give the same tables.
#include <expat.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "fiction_book/content_splitter.h"
#include "fiction_book/element_style.h"
#include "fiction_book/fiction_book_tables.h"
#include "fiction_book/style_state.h"
#include "fiction_book/stylesheet_reader.h"
#include "fiction_book/xml_text.h"

namespace korvo {

class BookRecord;
class BufferedStream;
class MarkupRepair;
class LoadProgress;
class PrivateHeap;
class StyleCache;

// How a file goes to expat: in pieces of `piece` bytes (rounded up to whole blocks) until no
// more than `lastPiece` bytes are left, which go in one last call.
struct FeedSizes {
  uint32_t piece;
  uint32_t lastPiece;
};
// The sizes every parse takes; tests make them small, to cut text where pieces meet.
FeedSizes& TheFeedSizes();

class FictionBookParser {
 public:
  FictionBookParser(FictionBookTables* tables, XmlText* text, PrivateHeap* heap, BufferedStream* reader,
                    LoadProgress* progress, BookRecord* record);
  ~FictionBookParser();
  FictionBookParser(const FictionBookParser&) = delete;
  FictionBookParser& operator=(const FictionBookParser&) = delete;

  // Parses the whole stream from its start; `encoding` is a code page index or -1. False
  // when the file is no book, with Message() saying why. `encodingUsed` receives the code
  // page the file was read in through a byte map, or -1 when expat decoded it by itself.
  // Memory and read failures raise their exceptions.
  // With `repairing`, the bytes pass through a MarkupRepair first (for a book the strict parse refused).
  // Without it, a parse that expat stops at markup it refuses goes on through the repair from
  // there when it can; Repairable() tells whether reading again from the start may still help.
  bool Parse(int32_t encoding, int32_t* encodingUsed, bool repairing = false);
  // Whether reading again through the repair may show more than this parse did.
  bool Repairable() const {
    return rootSeen_ && !tooDeep_ && !outOfMemory_ && !entitiesDeclared_ && !repairAsked_;
  }
  // Why the parse failed ("XML parse error: ..."), for the book's owner to show.
  const std::u16string& Message() const { return message_; }
  // Where the text of title-info/lang lies in the file (from == to when the book has none).
  void LanguageRange(int64_t* from, int64_t* to) const { *from = langFrom_, *to = langTo_; }
  // After a failed parse: the code page the book seems to be in after all, or -1.
  int32_t RetryEncoding() const { return retryEncoding_; }
  // After a failed parse: whether the root itself was refused for a prefix the book never
  // declares, which reading again through the repair mends too.
  bool RootPrefixUndeclared() const {
    return !rootSeen_ && parser_ && XML_GetErrorCode(parser_) == XML_ERROR_UNBOUND_PREFIX && !entitiesDeclared_ &&
           !repairing_;
  }

 private:
  // One piece of character data as the paragraph logic sees it.
  struct TextPiece {
    ShownText shown;
    bool inFile = false;  // the piece is its own bytes in the file
    uint32_t fileOffset = 0;
    uint32_t fileCount = 0;
    const uint8_t* bytes = nullptr;  // the text: UTF-8 from expat, or the file's bytes
    uint32_t count = 0;
    bool utf8 = false;
    const char16_t* characters = nullptr;  // or a reference's characters
    uint32_t characterCount = 0;
  };

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL OnEnd(void* data, const XML_Char* name);
  static void XMLCALL OnText(void* data, const XML_Char* text, int length);
  static void XMLCALL OnCdataStart(void* data);
  static void XMLCALL OnCdataEnd(void* data);
  static void XMLCALL OnComment(void* data, const XML_Char* text);
  static void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text);
  static void XMLCALL OnDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone);
  static void XMLCALL OnDoctype(void* data, const XML_Char* name, const XML_Char* system, const XML_Char* publicId,
                                int internalSubset);
  static void XMLCALL OnEntity(void* data, const XML_Char* name, int parameter, const XML_Char* value, int length,
                               const XML_Char* base, const XML_Char* system, const XML_Char* publicId,
                               const XML_Char* notation);
  static int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);

  bool CreateExpat();
  bool FeedFrom(uint64_t from, const std::string& prelude);
  bool Resumable() const;
  bool Resume();
  void TellError(XML_Parser parser, bool deep);
  void Abandon(std::exception_ptr failure);
  void CheckRoot(const char* name);
  std::string RepairedEncodingName();
  bool EndsEarly(XML_Error error, bool final) const;
  void CloseOpenElements();
  void FindTheRealEncoding();
  void Start(const char* name, const char** attributes);
  void End(const char* name);
  void Text(const char* text, int length);

  // Reading text between markup.
  void FlushGap();
  void FlushFedContent();
  void ProcessGap(uint64_t start, uint64_t end);
  const uint8_t* GapBytes(uint64_t start, uint64_t end);
  uint32_t ReadPiece(uint64_t position, uint8_t* into, uint32_t count);
  void CarryTail();
  void BinaryRange(uint64_t start, uint64_t end);

  void ParagraphText(const TextPiece& piece);
  void CollapsedText(const TextPiece& piece, std::u16string* out);
  void BinaryText(const char* text, int length);
  void StylesheetText(const char16_t* text, uint32_t length) { stylesheet_.Feed(text, length); }

  const ElementStyle& Style(const char* name);
  void StartParagraph(bool continuation);
  void EndParagraph(bool dropIfEmpty);
  void ResumeParagraph();
  void LooseText(uint32_t shownLength);
  void EndLooseParagraph(uint32_t flags);
  void LineBreak();
  void LinkPiece(int32_t end);
  void ReserveRuns(uint32_t count);
  void SettleOwedSpace();
  void DescriptionLine(const ElementStyle& style, const char* name, const char** attributes);
  void Picture(const char* href);
  void StoreRun(uint32_t source, uint32_t length, uint32_t attrWord);
  void StoreShort(const char16_t* text, uint32_t length, uint32_t attrWord);
  void AppendEmpty() { tables_->paragraphs.Append(ParagraphRecord::Empty(partOffset_)); }
  const char16_t* Pool(const char* utf8);
  uint32_t ParagraphCount() const { return tables_->paragraphs.Count(); }

  FictionBookTables* tables_;
  XmlText* text_;
  PrivateHeap* heap_;
  BufferedStream* reader_;
  LoadProgress* progress_;
  BookRecord* record_;
  XML_Parser parser_ = nullptr;
  std::unique_ptr<StyleCache> styles_;
  const ElementStyle* linkStyle_ = nullptr;  // the pseudo-elements' styles
  const ElementStyle* footnoteStyle_ = nullptr;
  const ElementStyle* keywordStyle_ = nullptr;
  std::vector<const ElementStyle*> openStyles_;  // of the elements open, innermost last
  struct TagRange {
    uint64_t start;
    uint32_t count;
  };
  std::vector<TagRange> openTags_;  // their start tags in the file
  int titleInfoDepth_ = 0;
  int64_t langFrom_ = 0;
  int64_t langTo_ = 0;

  // What the parse has found out beyond the tables.
  bool abandoned_ = false;
  std::exception_ptr failure_;
  std::u16string message_;
  int32_t mapEncoding_ = -1;
  std::string declaredEncoding_;
  bool declared_ = false;
  std::string forcedName_;
  uint8_t head_[4] = {};
  uint32_t headLength_ = 0;
  bool entitiesDeclared_ = false;
  bool tooDeep_ = false;
  bool outOfMemory_ = false;  // expat's budget ran out: reading again would only run out again
  bool repairing_ = false;  // the bytes pass through the repair
  bool repairAsked_ = false;  // from the start of the book
  bool refusedMarkup_ = false;  // expat stopped at markup it refuses
  bool internalSubset_ = false;
  size_t replayed_ = 0;  // start tags told to expat again, whose events are still to come
  int64_t indexBase_ = 0;  // where expat's byte 0 is in the file
  std::unique_ptr<MarkupRepair> repair_;
  std::vector<uint8_t> raw_;
  std::string mended_;
  int deepLine_ = 0;  // where the element too deep begins
  int deepColumn_ = 0;
  static constexpr size_t kMaxDepth = 10000;  // open elements; books nest a few dozen

  // Text between markup: where the content not yet read begins, and the piece expat has.
  bool gapMode_ = false;
  uint64_t gapStart_ = 0;
  const uint8_t* fedBytes_ = nullptr;
  uint64_t fedStart_ = 0;
  uint32_t fedCount_ = 0;
  std::vector<uint8_t> carried_;  // the end of the piece before
  uint64_t carriedStart_ = 0;
  std::vector<uint8_t> gapBytes_;

  // The state of the pass.
  int32_t charCount_ = 0;
  uint32_t partOffset_ = 0;
  uint32_t runFlags_ = 0;
  uint16_t lastAttrs_ = 0;
  bool trailingSpace_ = false;
  uint32_t spaceRun_ = 0;  // the run that carries the trailing space
  bool rootSeen_ = false;
  std::string namespace_;  // the root's namespace and separator, when spelt otherwise than the proper one
  std::string renamed_;
  struct ContentsEntry {
    int32_t paragraph, count, part, level;
  };
  std::vector<ContentsEntry> contents_;  // entered in the book's record once the book has opened
  int32_t retryEncoding_ = -1;
  StyleState formatting_;
  bool paragraphOpen_ = false;
  bool continuation_ = false;  // the open paragraph goes on after an inner one ended
  bool loose_ = false;         // the open paragraph is text outside any paragraph element
  bool lineBroken_ = false;    // the open paragraph goes on after a line break
  int32_t paragraphDepth_ = 0;
  int32_t stylesheetDepth_ = 0;
  int32_t contentDepth_ = 0;
  int32_t sectionDepth_ = 0;
  uint32_t titleStart_ = 0;
  int32_t linkStart_ = 0;
  const char16_t* linkTarget_ = nullptr;
  uint32_t firstRun_ = 0;
  uint32_t firstLink_ = 0;
  uint32_t paragraphRuns_ = 0;
  bool inBinary_ = false;
  DocumentStyles documentStyles_;
  StylesheetReader stylesheet_;
  std::u16string scratch_;
  std::u16string collapsed_;
};

}  // namespace korvo
