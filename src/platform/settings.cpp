/*
 * Maps sections and key handles onto registry paths. Settings builds its paths from the root key,
 * which contains the stored program name, so SetProgramName has to run before the first read or
 * write, or those go to the default name's key. SettingsKey pairs a registry pointer with a path;
 * its methods check IsOpen first and answer false, an empty list or a closed key when it fails.
 */
#include "platform/settings.h"

namespace korvo {

namespace {

// The static is built on first use, so the name is ready even for callers that run during static
// initialisation.
std::u16string& ProgramNameStorage() {
  static std::u16string name = u"korvo-reader";
  return name;
}

std::u16string Join(const std::u16string& key, const std::u16string& name) { return key + u"\\" + name; }

}  // namespace

bool SettingsKey::GetValue(const std::u16string& name, Registry::Value* out) const {
  return IsOpen() && registry_->GetValue(path_, name, out);
}
bool SettingsKey::GetNumber(const std::u16string& name, uint32_t* out) const {
  return IsOpen() && registry_->GetNumber(path_, name, out);
}
bool SettingsKey::GetString(const std::u16string& name, std::u16string* out) const {
  return IsOpen() && registry_->GetString(path_, name, out);
}
bool SettingsKey::SetNumber(const std::u16string& name, uint32_t value) const {
  return IsOpen() && registry_->SetNumber(path_, name, value);
}
bool SettingsKey::SetString(const std::u16string& name, const std::u16string& value) const {
  return IsOpen() && registry_->SetString(path_, name, value);
}
bool SettingsKey::DeleteValue(const std::u16string& name) const {
  return IsOpen() && registry_->DeleteValue(path_, name);
}
std::vector<Registry::Value> SettingsKey::Values() const {
  return IsOpen() ? registry_->Values(path_) : std::vector<Registry::Value>();
}
bool SettingsKey::HasSubkey(const std::u16string& name) const {
  return IsOpen() && registry_->KeyExists(Join(path_, name));
}
// A missing subkey gives a default-constructed key, whose null registry pointer makes later calls
// on it fail without touching the registry, so lookups can be chained without checks between them.
SettingsKey SettingsKey::Subkey(const std::u16string& name) const {
  return HasSubkey(name) ? SettingsKey(registry_, Join(path_, name)) : SettingsKey();
}
SettingsKey SettingsKey::CreateSubkey(const std::u16string& name) const {
  return IsOpen() && registry_->CreateKey(Join(path_, name)) ? SettingsKey(registry_, Join(path_, name))
                                                             : SettingsKey();
}
bool SettingsKey::DeleteSubkey(const std::u16string& name) const {
  return IsOpen() && registry_->DeleteKey(Join(path_, name));
}
std::vector<std::u16string> SettingsKey::Subkeys() const {
  return IsOpen() ? registry_->Subkeys(path_) : std::vector<std::u16string>();
}

// Strips the folder, then the extension in either case: "C:\Apps\Reader.EXE" is stored as
// "Reader". A path that ends in a slash leaves nothing, and the earlier name stays.
void Settings::SetProgramName(const std::u16string& programPathOrName) {
  std::u16string name = programPathOrName;
  size_t slash = name.find_last_of(u"/\\");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  // A file called just ".exe" has four characters and keeps its name instead of becoming empty.
  if (name.size() > 4) {
    std::u16string tail = name.substr(name.size() - 4);
    for (auto& c : tail) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
    if (tail == u".exe") name.erase(name.size() - 4);
  }
  if (!name.empty()) ProgramNameStorage() = name;
}

const std::u16string& Settings::ProgramName() { return ProgramNameStorage(); }

std::u16string Settings::RootKey() { return u"Software\\Korvo\\" + ProgramName(); }

int32_t Settings::GetInt(const std::u16string& section, const std::u16string& name, int32_t defaultValue) {
  uint32_t value;
  return TheRegistry().GetNumber(Join(RootKey(), section), name, &value) ? static_cast<int32_t>(value)
                                                                          : defaultValue;
}

std::u16string Settings::GetString(const std::u16string& section, const std::u16string& name,
                                   const std::u16string& defaultValue) {
  std::u16string value;
  return TheRegistry().GetString(Join(RootKey(), section), name, &value) ? value : defaultValue;
}

bool Settings::SetInt(const std::u16string& section, const std::u16string& name, int32_t value) {
  // Numbers are stored unsigned; the cast here and the one in GetInt cancel out, so -1 is stored
  // as 4294967295 and read back as -1.
  return TheRegistry().SetNumber(Join(RootKey(), section), name, static_cast<uint32_t>(value));
}

bool Settings::SetString(const std::u16string& section, const std::u16string& name, const std::u16string& value) {
  return TheRegistry().SetString(Join(RootKey(), section), name, value);
}

SettingsKey Settings::OpenSection(const std::u16string& section) {
  Registry& registry = TheRegistry();
  std::u16string path = Join(RootKey(), section);
  // Creation is tried only when the key is missing, so an existing section opens without a write.
  return registry.IsOpen() && (registry.KeyExists(path) || registry.CreateKey(path)) ? SettingsKey(&registry, path)
                                                                                  : SettingsKey();
}

std::u16string EscapeRegistryName(const std::u16string& text) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // Escaping "%" too keeps different names apart: "a/b" becomes "a%002Fb", while a literal
    // "a%002Fb" becomes "a%0025002Fb".
    if (c == u'%' || c == u'/' || c == u'\\') {
      out += u'%';
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korvo
