// The real-time clock's date and time, decoded.
#pragma once

namespace lorvex {

// The clock's date: year with century, month 1..12, day 1..31.
void _GetDate(unsigned *pYear, unsigned *pMonth, unsigned *pDay);
// The clock's time of day.
void _GetTime(unsigned *pHour, unsigned *pMinute, unsigned *pSecond);
// Date and time read consistently: a midnight passing between the readings
// never pairs a new time with an old date.
void _GetDateAndTime(unsigned *pYear, unsigned *pMonth, unsigned *pDay, unsigned *pHour,
                     unsigned *pMinute, unsigned *pSecond);

// What a two-digit field decodes to when the clock gives a digit above 9:
// no field accepts it, so time() reports the reading as invalid. A year with
// such a digit decodes to 0.
inline constexpr unsigned RTC_INVALID_FIELD = 255;

}  // namespace lorvex
