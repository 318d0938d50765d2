#pragma once
// The program's settings: sections under "Software\Korvo\<program name>" in the registry.
// Reads fall back to the caller's default; writes go out at once and say whether they reached
// the store (the registry's failure handler hears of every failed one too).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace korvo {

// An open registry key: its values and subkeys can be read, enumerated and deleted.
class SettingsKey {
 public:
  SettingsKey() = default;
  SettingsKey(Registry* registry, std::u16string path) : registry_(registry), path_(std::move(path)) {}

  bool IsOpen() const { return registry_ != nullptr && registry_->IsOpen(); }
  const std::u16string& Path() const { return path_; }

  bool GetValue(const std::u16string& name, Registry::Value* out) const;
  bool GetNumber(const std::u16string& name, uint32_t* out) const;
  bool GetString(const std::u16string& name, std::u16string* out) const;
  bool SetNumber(const std::u16string& name, uint32_t value) const;
  bool SetString(const std::u16string& name, const std::u16string& value) const;
  bool DeleteValue(const std::u16string& name) const;
  std::vector<Registry::Value> Values() const;

  bool HasSubkey(const std::u16string& name) const;
  SettingsKey Subkey(const std::u16string& name) const;  // opened without creating it
  SettingsKey CreateSubkey(const std::u16string& name) const;  // closed key on failure
  bool DeleteSubkey(const std::u16string& name) const;
  std::vector<std::u16string> Subkeys() const;

 private:
  Registry* registry_ = nullptr;
  std::u16string path_;
};

class Settings {
 public:
  // The program name is the executable's file name without its folder (and without ".exe").
  static void SetProgramName(const std::u16string& programPathOrName);
  static const std::u16string& ProgramName();
  static std::u16string RootKey();  // "Software\Korvo\<program name>"

  static int32_t GetInt(const std::u16string& section, const std::u16string& name, int32_t defaultValue);
  static std::u16string GetString(const std::u16string& section, const std::u16string& name,
                                  const std::u16string& defaultValue = std::u16string());
  static bool SetInt(const std::u16string& section, const std::u16string& name, int32_t value);
  static bool SetString(const std::u16string& section, const std::u16string& name, const std::u16string& value);
  // The section's key, created when missing; a closed key when the registry is not open (or the
  // section is missing from a store that cannot be written).
  static SettingsKey OpenSection(const std::u16string& section);
};

// Turns a file name into a registry name: each "%", "/" and "\" becomes "%" and four
// upper-case hexadecimal digits of its code.
std::u16string EscapeRegistryName(const std::u16string& text);

}  // namespace korvo
