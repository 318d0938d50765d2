#pragma once
// The bytes of an embedded picture: the Base64 text of a binary's runs, decoded as the
// picture decoder asks for them. White space and line breaks are skipped, the text ends at
// "=" or with the runs, and an unfinished group of characters is dropped.
#include <cstdint>
#include <vector>

#include "pictures/picture_source.h"

namespace korvo {

class FictionBookDocument;

class Base64Reader : public PictureSource {
 public:
  // Runs [firstRun, endRun) of the document hold the text.
  Base64Reader(FictionBookDocument* document, uint32_t firstRun, uint32_t endRun)
      : document_(document), nextRun_(firstRun), endRun_(endRun) {}

  uint32_t Read(uint8_t* buffer, uint32_t count) override;

 private:
  // The next character of the text, -1 at its end.
  int32_t NextCharacter();

  FictionBookDocument* document_;
  std::vector<char16_t> text_;  // the run being read; grows to the longest run
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  uint32_t nextRun_;
  uint32_t endRun_;
  uint32_t accumulator_ = 0;
  uint32_t pending_ = 0;  // decoded bytes still to deliver from the accumulator
  bool ended_ = false;
};

}  // namespace korvo
