#pragma once
// Qt keys as the virtual-key codes the key map is written in: the keys a keyboard has keep
// their usual numbers, and the keys of a handheld that a keyboard lacks (volume, media, back,
// menu, camera ...) become the hardware buttons 0xC0 ... 0xCF.
#include <cstdint>

namespace korvo {

// 0 when the key has no code.
uint32_t VirtualKeyOf(int qtKey);

}  // namespace korvo
