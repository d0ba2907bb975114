// Far copy between two segment:offset addresses: platform layer.
#pragma once

#include <stddef.h>

namespace lorvex {

// Copies n bytes from srcseg:srcoff to dstseg:dstoff.
// Only the PC build defines it (segment registers are real there). The host
// has no segmented memory to copy in, so a host-side caller fails to link
// rather than copying somewhere meaningless.
void movedata(unsigned srcseg, unsigned srcoff, unsigned dstseg, unsigned dstoff, size_t n);

}  // namespace lorvex
