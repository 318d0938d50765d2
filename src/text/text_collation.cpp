// Lower-casing and sort keys through ICU.
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "text/code_page.h"

namespace korvo {

namespace {

// Opening a collator loads its rules, far too slow to do for every word of a dictionary,
// so each locale's collator is opened once and kept for the life of the process.
class CollatorCache {
 public:
  ~CollatorCache() {
    for (auto& entry : collators_)
      if (entry.second) ucol_close(entry.second);
  }

  const UCollator* Get(uint32_t locale) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = collators_.find(locale);
    if (found != collators_.end()) return found->second;
    UCollator* collator = Open(locale);
    collators_[locale] = collator;
    return collator;
  }

 private:
  // An id ICU does not know sorts by the user's own locale. Without a language setting
  // that is "en_US_POSIX", whose collation orders by code point and so tells case apart:
  // the common root order serves instead.
  static const char* UserLocale() {
    const char* locale = uloc_getDefault();
    return locale && !std::strstr(locale, "POSIX") ? locale : "";
  }

  static UCollator* Open(uint32_t locale) {
    char name[ULOC_FULLNAME_CAPACITY];
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = uloc_getLocaleForLCID(locale, name, sizeof name, &error);
    const bool known = U_SUCCESS(error) && length > 0 && length < static_cast<int32_t>(sizeof name);
    const char* icuLocale = known ? name : UserLocale();
    error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(icuLocale, &error);
    if (U_FAILURE(error)) {
      if (collator) ucol_close(collator);
      error = U_ZERO_ERROR;
      collator = ucol_open("", &error);
    }
    if (U_FAILURE(error)) {
      if (collator) ucol_close(collator);
      return nullptr;
    }
    // Secondary strength: accents count, letter case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
    return collator;
  }

  std::mutex mutex_;
  std::map<uint32_t, UCollator*> collators_;
};

CollatorCache& Collators() {
  static CollatorCache cache;
  return cache;
}

}  // namespace

std::u16string LowerCase(const std::u16string& text) {
  if (text.empty() || text.size() > INT32_MAX / 2) return text;
  const int32_t length = static_cast<int32_t>(text.size());
  std::u16string lower(text.size(), u'\0');
  UErrorCode error = U_ZERO_ERROR;
  int32_t needed = u_strToLower(&lower[0], length, text.data(), length, nullptr, &error);
  if (error == U_BUFFER_OVERFLOW_ERROR || error == U_STRING_NOT_TERMINATED_WARNING) {
    if (needed > length) {
      lower.assign(static_cast<size_t>(needed), u'\0');
      error = U_ZERO_ERROR;
      needed = u_strToLower(&lower[0], needed, text.data(), length, nullptr, &error);
    } else {
      error = U_ZERO_ERROR;
    }
  }
  if (U_FAILURE(error)) return text;
  lower.resize(static_cast<size_t>(needed));
  return lower;
}

std::string SortKey(uint32_t locale, const std::u16string& text) {
  const UCollator* collator = Collators().Get(locale);
  if (!collator || text.size() > INT32_MAX / 4) return std::string();
  const int32_t length = static_cast<int32_t>(text.size());
  uint8_t small[256];
  int32_t needed = ucol_getSortKey(collator, text.data(), length, small, sizeof small);
  if (needed <= 0) return std::string();
  std::string key;
  if (needed <= static_cast<int32_t>(sizeof small)) {
    key.assign(reinterpret_cast<const char*>(small), static_cast<size_t>(needed));
  } else {
    key.assign(static_cast<size_t>(needed), '\0');
    needed = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<uint8_t*>(&key[0]), needed);
    if (needed <= 0) return std::string();
    key.resize(static_cast<size_t>(needed));
  }
  // The key ends with a zero byte that only terminates it.
  if (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

}  // namespace korvo
