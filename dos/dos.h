// Register-level services of the PC: software interrupts with given
// registers, and the program's stack size.
#pragma once

#include "types.h"

namespace lorvex {

// Stack size in bytes at the top of the 64 KiB data segment; the heap ends
// where the stack begins. 4096 unless the program defines its own.
extern unsigned int _stklen;

}  // namespace lorvex
