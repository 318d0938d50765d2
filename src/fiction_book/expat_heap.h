#pragma once
// Expat's memory, carved from a document's private heap. Expat's allocation functions take
// no context, so the heap is named for the duration of every call into expat that may
// allocate; each block remembers its heap, so freeing needs no scope.
// What expat holds at once is bounded: a book is its buffer and a few small tables, but a start
// tag of a million namespace declarations would have it take twenty times the file.
#include <expat.h>

#include <cstddef>

namespace korvo {

class PrivateHeap;

class ExpatHeapScope {
 public:
  explicit ExpatHeapScope(PrivateHeap* heap);
  ~ExpatHeapScope();
  ExpatHeapScope(const ExpatHeapScope&) = delete;
  ExpatHeapScope& operator=(const ExpatHeapScope&) = delete;

  // The suite to create parsers with; a failed allocation, or one past the budget, is expat's
  // own out-of-memory.
  static const XML_Memory_Handling_Suite* Suite();
  // The most all parsers may hold at once (bytes); tests make it small.
  static size_t& Budget();

 private:
  PrivateHeap* previous_;
};

}  // namespace korvo
