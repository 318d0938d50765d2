#pragma once
// Holds the desktop's screen saver off while the reader turns its pages by itself (autoscroll):
// the freedesktop screen saver service ("org.freedesktop.ScreenSaver") on the session bus is
// asked to inhibit it and told when the hold ends. Where there is no session bus, or no such
// service on it, holding does nothing and says nothing. Nothing waits for the desktop: its
// answers come through the event loop.
#include <memory>
#include <string>

namespace korvo {

class ScreenSaverHold {
 public:
  // `busAddress` names the bus to ask (a D-Bus address such as "unix:path=/run/bus"); empty
  // means the user's session bus.
  explicit ScreenSaverHold(const std::string& busAddress = std::string());
  // Lets go of a hold it has.
  ~ScreenSaverHold();
  ScreenSaverHold(const ScreenSaverHold&) = delete;
  ScreenSaverHold& operator=(const ScreenSaverHold&) = delete;

  // Asks once for the screen saver to be held off, however often it is called while held.
  void Hold();
  // Lets it go; a hold granted after this is given back as soon as it arrives.
  void Release();
  // The desktop has granted the hold and it has not been let go.
  bool Granted() const;

  struct State;

 private:
  std::shared_ptr<State> state_;  // shared with answers still on their way
};

}  // namespace korvo
