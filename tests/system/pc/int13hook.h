// A hook on interrupt 13h for the test programs. It counts every call by its
// function (AH), remembers the buffer of the last call, and can make the next
// calls of one function on one drive fail with a chosen status without
// reaching the BIOS. Every other call goes on to the handler that was there
// before, so the real BIOS does the work.
//
// The counters serve any test that wants to know how the library uses the
// BIOS (which functions, how many transfers); the fault is for the retry and
// media-change rules.
#pragma once

#include "types.h"

namespace int13hook {

// Calls that reached the hook since Install, by the function in AH. A test
// takes differences, or zeroes the array itself.
extern lorvex::uint32 aCallCount[256];

// The next Count calls of Function on Drive come back with the carry flag
// set and AH = Status; nothing else changes and the BIOS is not called.
// Count 0 fails nothing; AlwaysCount fails every such call until changed.
struct tFault {
  lorvex::uint8 Function;
  lorvex::uint8 Drive;
  lorvex::uint8 Status;
  lorvex::uint8 Reserved;
  lorvex::uint16 Count;
};
static_assert(sizeof(tFault) == 6);
inline constexpr lorvex::uint16 AlwaysCount = 0xFFFF;
extern tFault Fault;

// ES:BX as the last call passed them (the buffer of functions 02h and 03h).
extern lorvex::uint16 LastES;
extern lorvex::uint16 LastBX;

// Puts the hook in front of the current interrupt 13h handler; Remove puts
// that handler back. A program started from DOS must Remove before it ends.
void Install();
void Remove();

}  // namespace int13hook
