// How deep the stack of a PC program goes: the free part of the stack is
// painted with a pattern, and later the lowest byte that no longer holds it
// shows the deepest point reached since (interrupt handlers that ran on our
// stack included).
#pragma once

#include "types.h"

namespace stackprobe {

// The stack pointer of the caller (an offset in the data segment).
lorvex::uint32 StackPointer();
// Paints from the bottom of the stack (the top _stklen bytes of the data
// segment) up to a safety margin below the caller's stack pointer.
void Paint();
// The lowest offset written since the last Paint.
lorvex::uint32 LowestTouched();

}  // namespace stackprobe
