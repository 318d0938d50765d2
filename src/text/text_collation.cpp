// Lower-casing and sort keys through ICU.
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "text/text_collation.h"

namespace korvo {

namespace {

// The ICU locale of a locale id, or nothing. An id that maps to a POSIX locale (the invariant
// locale) gets ICU's root order: POSIX collation orders by code point and so tells case apart.
bool IcuLocaleFor(uint32_t locale, std::string* name) {
  if (locale == 0) return false;  // ICU answers "root" for it, but 0 names no language
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = uloc_getLocaleForLCID(locale, buffer, sizeof buffer, &error);
  if (U_FAILURE(error) || length <= 0 || length >= static_cast<int32_t>(sizeof buffer)) return false;
  *name = std::strstr(buffer, "POSIX") ? std::string() : std::string(buffer, static_cast<size_t>(length));
  return true;
}

// ICU's canonical form of a POSIX locale name ("ru_RU.UTF-8" -> "ru_RU") or a language tag
// ("de-DE" -> "de_DE"); empty for the C and POSIX locales, which name no language.
std::string CanonicalLocale(const std::string& text) {
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode error = U_ZERO_ERROR;
  int32_t length = 0;
  if (text.find('-') != std::string::npos && text.find_first_of("._@") == std::string::npos) {
    length = uloc_forLanguageTag(text.c_str(), buffer, sizeof buffer, nullptr, &error);
  } else {
    length = uloc_canonicalize(text.c_str(), buffer, sizeof buffer, &error);
  }
  if (U_FAILURE(error) || length <= 0 || length >= static_cast<int32_t>(sizeof buffer)) return std::string();
  std::string name(buffer, static_cast<size_t>(length));
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  if (lower == "c" || lower.compare(0, 5, "posix") == 0 || lower.compare(0, 2, "c_") == 0) return std::string();
  return name;
}

// The locale the user collates by, as the environment names it for collation; root when none.
std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return CanonicalLocale(value);
  }
  return std::string();
}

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
  static UCollator* Open(uint32_t locale) {
    std::string name;
    if (!IcuLocaleFor(locale, &name)) name = UserLocaleName();
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.c_str(), &error);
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

bool IsKnownLocale(uint32_t locale) {
  std::string name;
  return IcuLocaleFor(locale, &name);
}

std::string LocaleName(uint32_t locale) {
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode error = U_ZERO_ERROR;
  if (locale == 0) return std::string();
  const int32_t length = uloc_getLocaleForLCID(locale, buffer, sizeof buffer, &error);
  if (U_FAILURE(error) || length <= 0 || length >= static_cast<int32_t>(sizeof buffer)) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

uint32_t UserLocale() {
  const std::string name = UserLocaleName();
  return name.empty() ? 0 : uloc_getLCID(name.c_str());
}

uint32_t ParseLocale(const std::string& name) {
  if (name.empty()) return 0;
  const bool hex = name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
  const size_t digitsFrom = hex ? 2 : 0;
  const char* digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (name.find_first_not_of(digits, digitsFrom) == std::string::npos && name.size() - digitsFrom <= 8) {
    const unsigned long value = std::strtoul(name.c_str() + digitsFrom, nullptr, hex ? 16 : 10);
    const uint32_t locale = value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
    return IsKnownLocale(locale) ? locale : 0;
  }
  const std::string canonical = CanonicalLocale(name);
  if (canonical.empty()) return 0;
  const uint32_t locale = uloc_getLCID(canonical.c_str());
  return IsKnownLocale(locale) ? locale : 0;
}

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

uint32_t CollationVersion(uint32_t locale) {
  const UCollator* collator = Collators().Get(locale);
  if (!collator) return 0;
  UVersionInfo version;
  ucol_getVersion(collator, version);
  return static_cast<uint32_t>(version[0]) << 24 | static_cast<uint32_t>(version[1]) << 16 |
         static_cast<uint32_t>(version[2]) << 8 | version[3];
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
