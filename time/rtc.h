// The real-time clock as the BIOS time services read it: platform layer.
//
// The platform reads the clock's registers; decoding the BCD digits and the
// calendar arithmetic are portable (time/biostime.cpp, time/time.cpp).
#pragma once

#include "types.h"

namespace lorvex {

// One reading of the clock, in binary-coded decimal (two digits a byte).
//   rtc_TIME: ch hours, cl minutes, dh seconds (dl unused)
//   rtc_DATE: ch century, cl year, dh month, dl day
struct tRTCRegs {
  uint8 ch;
  uint8 cl;
  uint8 dh;
  uint8 dl;
};

// The two readings, numbered as the functions of interrupt 1Ah.
enum tRTCFunction : uint8 {
  rtc_TIME = 0x02,
  rtc_DATE = 0x04,
};

// Reads the clock once. Returns 1 when the clock answered (carry clear) and 0
// when it did not (clock stopped or being updated); *pRegs is filled either
// way, with zeros where the clock gave nothing.
// Platform layer: the PC build calls interrupt 1Ah with all registers
// cleared but AH; the host build reads the host's local time.
int BIOS_ReadRTC(tRTCFunction function, tRTCRegs *pRegs);

}  // namespace lorvex
