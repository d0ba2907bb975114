// Integer widths shared by every part of lorvex, in both builds.
//
// uint8/uint16/uint32 are exact. uint is the platform's unsigned int: 32 bits in
// both our builds (the PC build is 32-bit code with operand prefixes). ulong is
// unsigned 32-bit on purpose, so on-disk and BIOS values keep their width on the
// 64-bit host too.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace lorvex {

using uint8 = uint8_t;
using uint16 = uint16_t;
using uint32 = uint32_t;
using uint = unsigned int;
using ulong = uint32_t;

// Seconds since 1970-01-01 00:00:00 local time, 32 bits in both builds.
// Unsigned, so the calendar's whole range (to 2038-12-31) fits; (time_t)-1
// (all bits set) stays the error value.
using time_t = uint32_t;

}  // namespace lorvex

// The PC build passes up to three arguments in registers and lets the callee
// pop the rest (smaller code at every call). Routines written in assembly keep
// the plain stack convention instead (arguments pushed, caller pops): their
// declarations carry LORVEX_ASMCALL. The host build's convention is untouched.
#if defined(__i386__)
#define LORVEX_ASMCALL __attribute__((cdecl, regparm(0)))
#else
#define LORVEX_ASMCALL
#endif
