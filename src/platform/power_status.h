#pragma once
// The machine's power status as the status bar shows it, read from the kernel's power supply
// folder: the battery's charge and whether external power is connected. A machine without a
// battery, or one whose battery says nothing sensible, has no reading.
#include <cstdint>
#include <string>

namespace korvo {

class PowerStatus {
 public:
  static constexpr const char* kSystemFolder = "/sys/class/power_supply";

  struct Reading {
    int32_t batteryPercent = -1;
    bool acOnline = false;
  };

  // The folder holds one sub-folder per supply, as /sys/class/power_supply does.
  explicit PowerStatus(std::string folder = kSystemFolder) : folder_(std::move(folder)) {}

  // False when no battery of the machine reports its capacity.
  bool Read(Reading* out) const;
  // -1 when there is no reading (or a charge above 100 %), 101 on external power, else the percent.
  int32_t BatteryValue() const;

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace korvo
