/*
 * Decodes bytes to UTF-16 through one ICU converter that is opened on demand and reused. Measuring
 * and decoding both end in Convert, which holds the mutex for the whole conversion, so Open needs
 * no lock of its own. The two static Page functions recover the object from a CodePage entry,
 * whose converter pointer must therefore be an IcuConverter.
 */
#include "text/icu_converter.h"

#include <unicode/ucnv.h>

namespace korvo {

namespace {

// ICU refuses source or target spans above 2^31 - 1; longer inputs go through in pieces.
constexpr size_t kMaxSpan = size_t(1) << 30;

}  // namespace

IcuConverter::~IcuConverter() {
  if (converter_) ucnv_close(converter_);
}

bool IcuConverter::IsInstalled(const char* name) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &error);
  if (converter) ucnv_close(converter);
  return U_SUCCESS(error) && converter;
}

UConverter* IcuConverter::Open() {
  // A failed open is remembered, so a name ICU rejects is tried once and each later conversion
  // returns 0 units.
  if (!converter_ && !failed_) {
    UErrorCode error = U_ZERO_ERROR;
    converter_ = ucnv_open(name_, &error);
    if (U_FAILURE(error)) {
      if (converter_) ucnv_close(converter_);
      converter_ = nullptr;
      failed_ = true;
    }
  }
  return converter_;
}

uint32_t IcuConverter::DecodedLength(const uint8_t* bytes, uint32_t n) { return Convert(bytes, n, nullptr, 0); }

uint32_t IcuConverter::Decode(const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity) {
  if (!out || outCapacity == 0) return 0;
  return Convert(bytes, n, out, outCapacity);
}

// With out null the units are only counted. Counting and decoding run the same conversion
// from a reset converter, so decode writes exactly the first units that were counted.
uint32_t IcuConverter::Convert(const uint8_t* bytes, uint32_t n, char16_t* out, uint32_t outCapacity) {
  if (!bytes || n == 0) return 0;
  std::lock_guard<std::mutex> hold(mutex_);
  UConverter* converter = Open();
  if (!converter) return 0;
  ucnv_resetToUnicode(converter);

  const char* source = reinterpret_cast<const char*>(bytes);
  const char* const sourceEnd = source + n;
  UChar scratch[1024];
  uint64_t produced = 0;
  for (;;) {
    const char* chunkEnd = static_cast<size_t>(sourceEnd - source) > kMaxSpan ? source + kMaxSpan : sourceEnd;
    // Flush is set only for the last piece: a character split at a 2^30 boundary stays in the
    // converter until the next piece completes it.
    const bool flush = chunkEnd == sourceEnd;
    UChar* target;
    UChar* targetLimit;
    if (out) {
      if (produced == outCapacity) break;
      uint64_t room = outCapacity - produced;
      target = out + produced;
      targetLimit = target + (room > kMaxSpan ? kMaxSpan : room);
    } else {
      target = scratch;
      targetLimit = scratch + sizeof scratch / sizeof scratch[0];
    }
    UChar* const start = target;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, targetLimit, &source, chunkEnd, nullptr, flush, &error);
    produced += static_cast<uint64_t>(target - start);
    // A full target is no failure: ICU keeps the units that did not fit and hands them over first
    // on the next pass. Measuring 3000 units thus takes passes of 1024, 1024 and 952.
    if (error == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(error) || flush) break;
  }
  // Stopping at outCapacity can leave undelivered units inside the converter; this drops them.
  ucnv_resetToUnicode(converter);
  return static_cast<uint32_t>(produced);
}

uint32_t IcuConverter::PageDecodedLength(const CodePage& page, const uint8_t* bytes, uint32_t n) {
  return static_cast<IcuConverter*>(page.converter)->DecodedLength(bytes, n);
}

void IcuConverter::PageDecode(const CodePage& page, const uint8_t* bytes, uint32_t n, char16_t* out,
                              uint32_t outCapacity) {
  static_cast<IcuConverter*>(page.converter)->Decode(bytes, n, out, outCapacity);
}

}  // namespace korvo
