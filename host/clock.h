// The host's real-time clock: the host's local time, read the way the BIOS
// time services give it (time/rtc.h).
#pragma once

#include "time/rtc.h"

namespace lorvex {

using tRTCReader = int (*)(tRTCFunction function, tRTCRegs *pRegs);

// Makes BIOS_ReadRTC ask reader instead of the host clock (null: the host
// clock again), so a test can play a clock that crosses midnight or answers
// nonsense. Returns the reader set before.
tRTCReader HOST_SetRTCReader(tRTCReader reader);

}  // namespace lorvex
