#pragma once
// The load-progress window's logic, apart from how it is drawn: it stays hidden for the
// first 0.7 s of a load, then shows how far the load is and the rate over the last second,
// refreshing its text at most twice a second. No event loop runs while a book loads, so
// every visible change is drawn at once by the subclass.
#include <cstdint>
#include <string>

#include "sources/load_progress.h"

namespace korvo {

class LoadProgressMeter : public LoadProgress {
 public:
  using TickSource = uint32_t (*)();
  explicit LoadProgressMeter(std::u16string name, TickSource ticks = nullptr);

  void Start(uint32_t totalBytes) override;
  void Progress(uint32_t position) override;

  const std::u16string& Name() const { return name_; }
  bool Shown() const { return shown_; }
  const std::u16string& Text() const { return text_; }

 protected:
  // Drawing hooks; each must repaint at once.
  virtual void SetRange(uint32_t /*total*/) {}
  virtual void SetPosition(uint32_t /*position*/) {}
  virtual void Show() {}
  virtual void ShowText(const std::u16string& /*text*/) {}

 private:
  struct Sample {
    uint32_t tick;
    uint32_t bytes;
  };
  static constexpr uint32_t kSamples = 128;

  std::u16string name_;
  TickSource ticks_;
  uint32_t nextUpdate_ = 0;
  uint32_t startTick_;
  Sample ring_[kSamples] = {};
  uint32_t head_ = 0;
  uint32_t count_ = 0;
  uint64_t bytesInRing_ = 0;
  uint32_t lastPosition_ = 0;
  uint32_t lastTextTick_ = 0;
  bool shown_ = false;
  std::u16string text_;
};

}  // namespace korvo
