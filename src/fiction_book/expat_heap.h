#pragma once
// Expat's memory, carved from a document's private heap. Expat's allocation functions take
// no context, so the heap is named for the duration of every call into expat that may
// allocate; each block remembers its heap, so freeing needs no scope.
#include <expat.h>

namespace korvo {

class PrivateHeap;

class ExpatHeapScope {
 public:
  explicit ExpatHeapScope(PrivateHeap* heap);
  ~ExpatHeapScope();
  ExpatHeapScope(const ExpatHeapScope&) = delete;
  ExpatHeapScope& operator=(const ExpatHeapScope&) = delete;

  // The suite to create parsers with; a failed allocation is expat's own out-of-memory.
  static const XML_Memory_Handling_Suite* Suite();

 private:
  PrivateHeap* previous_;
};

}  // namespace korvo
