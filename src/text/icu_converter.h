#pragma once
// A code page converted by ICU. The converter opens on first use and stays open; a lock
// keeps one conversion at a time on it, since ICU converters carry state between calls.
#include <cstdint>
#include <mutex>

#include "text/code_page.h"

struct UConverter;

namespace korvo {

class IcuConverter {
 public:
  explicit IcuConverter(const char* name) : name_(name) {}
  ~IcuConverter();
  IcuConverter(const IcuConverter&) = delete;
  IcuConverter& operator=(const IcuConverter&) = delete;

  // Whether ICU has a converter by this name on this machine.
  static bool IsInstalled(const char* name);

  uint32_t DecodedLength(const uint8_t* bytes, uint32_t n);
  // Returns the number of units written, at most outCapacity.
  uint32_t Decode(const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity);

  // The shapes CodePage::decodedLength and CodePage::decode expect; page.converter is the IcuConverter.
  static uint32_t PageDecodedLength(const CodePage& page, const uint8_t* bytes, uint32_t n);
  static void PageDecode(const CodePage& page, const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity);

 private:
  UConverter* Open();
  uint32_t Convert(const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity);

  const char* name_;
  std::mutex mutex_;
  UConverter* converter_ = nullptr;
  bool failed_ = false;
};

}  // namespace korvo
