#pragma once
// Letter case and collation through ICU, for Windows locale ids (LCIDs) as the reader's files
// name their languages.
#include <cstdint>
#include <string>

namespace korvo {

std::u16string LowerCase(const std::u16string& text);
// Case-insensitive collation key of the text for a Windows locale id, without a terminating zero:
// ICU's sort key at secondary strength (accents count, case does not). A locale id ICU does not
// know sorts by the user's locale.
std::string SortKey(uint32_t locale, const std::u16string& text);

// The version of the collation behind SortKey for the locale id (ICU's ucol_getVersion, its four
// bytes from the first as the high byte): keys of one version compare alike, keys of another
// may not. 0 when there is no collator.
uint32_t CollationVersion(uint32_t locale);

// Whether ICU can map the locale id to a locale of its own.
bool IsKnownLocale(uint32_t locale);
// The locale id of the user's collation locale, from LC_ALL, LC_COLLATE or LANG in that order;
// 0 when the environment names none that has an id (unset, "C", "POSIX").
uint32_t UserLocale();
// A locale id from a name ("en", "en_GB", "de-DE", "ru_RU.UTF-8") or a number ("0x0409", "1033");
// 0 when ICU does not know it.
uint32_t ParseLocale(const std::string& name);
// The ICU name of a known locale id ("en_US"); empty for an unknown one.
std::string LocaleName(uint32_t locale);
// English, whatever the country: the primary language of the id is 0x09.
inline bool IsEnglishLocale(uint32_t locale) { return (locale & 0x3FF) == 0x09; }

}  // namespace korvo
