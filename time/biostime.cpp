// Reading the real-time clock: the platform gives the BCD registers
// (time/rtc.h); decoding and the consistent date-and-time read are here.
#include "time/biostime.h"

#include "time/rtc.h"

namespace lorvex {

namespace {

// A clock that is being updated may not answer at once.
constexpr int RTC_TRIES = 5;
// A midnight passes once between two readings; a date that keeps changing
// comes from a broken clock, and reading it is given up rather than hanging.
constexpr int DATE_AND_TIME_TRIES = 4;

// Reads the clock, retrying while it does not answer. The last reading
// counts whether or not the clock answered.
tRTCRegs ReadClock(tRTCFunction function) {
  tRTCRegs regs = {};
  for (int i = 0; i < RTC_TRIES; ++i)
    if (BIOS_ReadRTC(function, &regs)) break;
  return regs;
}

bool IsBCD(uint8 b) {
  return (b >> 4) <= 9 && (b & 15) <= 9;
}

// Two BCD digits, or RTC_INVALID_FIELD.
unsigned DecodeBCD(uint8 b) {
  return IsBCD(b) ? (b >> 4) * 10u + (b & 15u) : RTC_INVALID_FIELD;
}

}  // namespace

void _GetDate(unsigned *pYear, unsigned *pMonth, unsigned *pDay) {
  tRTCRegs regs = ReadClock(rtc_DATE);
  *pYear = IsBCD(regs.ch) && IsBCD(regs.cl) ? DecodeBCD(regs.ch) * 100 + DecodeBCD(regs.cl) : 0;
  *pMonth = DecodeBCD(regs.dh);
  *pDay = DecodeBCD(regs.dl);
}

void _GetTime(unsigned *pHour, unsigned *pMinute, unsigned *pSecond) {
  tRTCRegs regs = ReadClock(rtc_TIME);
  *pHour = DecodeBCD(regs.ch);
  *pMinute = DecodeBCD(regs.cl);
  *pSecond = DecodeBCD(regs.dh);
}

void _GetDateAndTime(unsigned *pYear, unsigned *pMonth, unsigned *pDay, unsigned *pHour,
                     unsigned *pMinute, unsigned *pSecond) {
  for (int i = 0; i < DATE_AND_TIME_TRIES; ++i) {
    unsigned year, month, day;
    _GetDate(&year, &month, &day);
    _GetTime(pHour, pMinute, pSecond);
    _GetDate(pYear, pMonth, pDay);
    if (year == *pYear && month == *pMonth && day == *pDay) return;
  }
}

}  // namespace lorvex
