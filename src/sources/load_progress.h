#pragma once
#include <cstdint>

namespace korvo {

// Where a document reports how far it has read while it builds its tables.
class LoadProgress {
 public:
  virtual ~LoadProgress() = default;
  virtual void Start(uint32_t totalBytes) = 0;
  virtual void Progress(uint32_t position) = 0;
};

}  // namespace korvo
