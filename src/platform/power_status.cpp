#include "platform/power_status.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace korvo {

namespace {

// The first line of a small attribute file; empty when it cannot be read. Attribute files
// are short, so a bounded read is enough and a strange file cannot make us read much.
std::string ReadAttribute(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string();
  char buffer[64];
  const ssize_t n = ::read(fd, buffer, sizeof(buffer));
  ::close(fd);
  if (n <= 0) return std::string();
  std::string text(buffer, static_cast<size_t>(n));
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool ParsePercent(const std::string& text, int32_t* out) {
  if (text.empty() || text.size() > 9) return false;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *out = value;
  return true;
}

}  // namespace

bool PowerStatus::Read(Reading* out) const {
  *out = Reading();
  DIR* dir = ::opendir(folder_.c_str());
  if (!dir) return false;
  std::vector<std::string> supplies;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") supplies.push_back(name);
  }
  ::closedir(dir);
  std::sort(supplies.begin(), supplies.end());  // the same battery wins on every reading

  bool haveBattery = false;
  for (const std::string& name : supplies) {
    const std::string base = folder_ + "/" + name + "/";
    const std::string type = ReadAttribute(base + "type");
    if (type == "Battery") {
      // A mouse's or a headset's battery says nothing about the machine.
      if (haveBattery || ReadAttribute(base + "scope") == "Device") continue;
      int32_t percent = 0;
      if (ParsePercent(ReadAttribute(base + "capacity"), &percent)) {
        out->batteryPercent = percent;
        haveBattery = true;
      }
    } else if (!type.empty()) {
      // Mains, USB and the like: any one online means external power.
      if (ReadAttribute(base + "online") == "1") out->acOnline = true;
    }
  }
  return haveBattery;
}

int32_t PowerStatus::BatteryValue() const {
  Reading reading;
  if (!Read(&reading) || reading.batteryPercent > 100) return -1;
  return reading.acOnline ? 101 : reading.batteryPercent;
}

}  // namespace korvo
