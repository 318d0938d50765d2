#pragma once
// One function per reader of outside bytes. In the fuzz build libFuzzer calls it through
// LLVMFuzzerTestOneInput; in the regular build the replay driver finds it by the target's name
// and feeds it the kept inputs, so a regression shows without clang.
//
// A target only feeds the reader and asks of it what the program would; it aborts (a finding)
// where an answer breaks a promise the reader makes. Bad input must never crash, hang or leak.
#include <cstddef>
#include <cstdint>

namespace korvo::fuzz {

using TargetFunction = void (*)(const uint8_t* data, size_t size);

// The replay driver's table of targets.
bool RegisterTarget(const char* name, TargetFunction function);

// A promise the reader broke: stops the run where a sanitizer would, so libFuzzer keeps the input.
[[noreturn]] void Broken(const char* target, const char* promise);

}  // namespace korvo::fuzz

#define KORVO_CHECK(target, condition) \
  do {                                 \
    if (!(condition)) ::korvo::fuzz::Broken(target, #condition); \
  } while (0)

#ifdef KORVO_LIBFUZZER
#define KORVO_FUZZ_TARGET(name)                                              \
  static void FuzzTarget(const uint8_t* data, size_t size);                  \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {  \
    FuzzTarget(data, size);                                                  \
    return 0;                                                                \
  }                                                                          \
  static void FuzzTarget(const uint8_t* data, size_t size)
#else
#define KORVO_FUZZ_TARGET(name)                                                      \
  static void FuzzTarget(const uint8_t* data, size_t size);                          \
  static const bool registered_##name = ::korvo::fuzz::RegisterTarget(#name, &FuzzTarget); \
  static void FuzzTarget(const uint8_t* data, size_t size)
#endif
