// The real-time clock on the host: local time from the host C library,
// encoded in BCD like the PC's clock.
#include <time.h>

#include "host/clock.h"

namespace lorvex {

namespace {

tRTCReader pReader;

uint8 ToBCD(int value) {
  return static_cast<uint8>((value / 10 % 10) << 4 | value % 10);
}

int ReadHostClock(tRTCFunction function, tRTCRegs *pRegs) {
  *pRegs = {};
  ::time_t now = ::time(nullptr);
  struct ::tm local;
  if (now == static_cast<::time_t>(-1) || !localtime_r(&now, &local)) return 0;
  if (function == rtc_DATE) {
    int year = local.tm_year + 1900;
    pRegs->ch = ToBCD(year / 100);
    pRegs->cl = ToBCD(year % 100);
    pRegs->dh = ToBCD(local.tm_mon + 1);
    pRegs->dl = ToBCD(local.tm_mday);
  } else {
    pRegs->ch = ToBCD(local.tm_hour);
    pRegs->cl = ToBCD(local.tm_min);
    pRegs->dh = ToBCD(local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second reads as :59
  }
  return 1;
}

}  // namespace

tRTCReader HOST_SetRTCReader(tRTCReader reader) {
  tRTCReader previous = pReader;
  pReader = reader;
  return previous;
}

int BIOS_ReadRTC(tRTCFunction function, tRTCRegs *pRegs) {
  return pReader ? pReader(function, pRegs) : ReadHostClock(function, pRegs);
}

}  // namespace lorvex
