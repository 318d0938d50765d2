#pragma once
// How often each ordered pair of Russian letters occurs, indexed by the letter numbers of
// BuiltinTable::letterClass (0 = no letter, whose row and column are all zero).
#include <cstdint>

namespace korvo {

constexpr int kLetterCount = 33;
extern const uint16_t kLetterPairWeights[kLetterCount][kLetterCount];

}  // namespace korvo
