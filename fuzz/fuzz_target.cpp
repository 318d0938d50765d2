/*
 * Prints the broken promise and its target to stderr, then aborts.
 */
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>

namespace korvo::fuzz {

void Broken(const char* target, const char* promise) {
  std::fprintf(stderr, "%s: broken promise: %s\n", target, promise);
  std::abort();
}

}  // namespace korvo::fuzz
