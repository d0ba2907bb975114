// Where the near heap lives: platform layer.
#pragma once

#include <stddef.h>

namespace lorvex {

// Stores the first byte and the size of the memory the near heap manages.
// Platform layer: the PC build gives the part of the 64 KB data segment
// between the end of static data and the bottom of the stack (_stklen bytes
// below the top); the host build gives a static region of about that size.
void nearheap_GetRegion(void **ppBegin, size_t *pSize);

}  // namespace lorvex
