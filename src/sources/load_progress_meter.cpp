/*
 * Turns the positions a load reports into drawing calls on the subclass, with a ring of recent
 * samples behind the rate. Start sets the range and restarts the clock; after that Progress
 * ignores positions until they pass the next 64 KB step.
 */
#include "sources/load_progress_meter.h"

#include "platform/clock.h"
#include "platform/utf.h"

namespace korvo {

LoadProgressMeter::LoadProgressMeter(std::u16string name, TickSource ticks)
    : name_(std::move(name)), ticks_(ticks ? ticks : &TickCount), startTick_(ticks_()) {}

void LoadProgressMeter::Start(uint32_t totalBytes) {
  SetRange(totalBytes);
  startTick_ = ticks_();
}

void LoadProgressMeter::Progress(uint32_t position) {
  if (position <= nextUpdate_) return;
  // Rounded up to a multiple of 65536: position 70000 sets 131072, so the next position to get
  // through is 131073 or later.
  nextUpdate_ = static_cast<uint32_t>((static_cast<uint64_t>(position) + 65535) & ~uint64_t(65535));
  SetPosition(position);
  const uint32_t now = ticks_();
  const uint32_t delta = position - lastPosition_;
  lastPosition_ = position;
  // Samples over a second old leave the ring, and so does the oldest of a full one, which frees
  // the slot written below.
  while (count_ > 0 && (now - ring_[head_].tick >= 1001 || count_ == kSamples)) {
    bytesInRing_ -= ring_[head_].bytes;
    head_ = (head_ + 1) % kSamples;
    --count_;
  }
  ring_[(head_ + count_) % kSamples] = Sample{now, delta};
  bytesInRing_ += delta;
  ++count_;
  if (!shown_ && now - startTick_ > 700) {
    shown_ = true;
    Show();
  }
  if (shown_ && now - lastTextTick_ > 500) {
    const uint32_t oldest = ring_[head_].tick;
    // 512000 bytes over 500 ms give 1000 KB/s; a lone sample taken just now has no time span to
    // divide by.
    const uint64_t rate = now == oldest ? 0 : bytesInRing_ * 1000 / (now - oldest) / 1024;
    text_ = FormatText("%d KB  %d KB/s", static_cast<int>(position / 1024), static_cast<int>(rate));
    if (text_.size() > 127) text_.resize(127);
    ShowText(text_);
    lastTextTick_ = now;
  }
}

}  // namespace korvo
