// Calendar: seconds since 1970-01-01 00:00:00 and their broken-down form.
//
// There are no time zones: every time is the clock's local time counted as
// if it were UTC, and localtime is gmtime. The supported range is
// 1970-01-01 to 2038-12-31.
#pragma once

#include "types.h"

namespace lorvex {

// time_t (types.h) is unsigned 32 bits, so the whole supported range fits
// (a signed count would end on 2038-01-19); (time_t)-1 marks an error.

struct tm {
  int tm_sec;
  int tm_min;
  int tm_hour;
  int tm_mday;  // 1..31
  int tm_mon;  // 0 = January
  int tm_year;  // years since 1900
  int tm_wday;  // 0 = Sunday
  int tm_yday;  // 0 = January 1st
  int tm_isdst;  // always 0
};

// The clock's time in seconds, also stored through pTime when not null;
// (time_t)-1 when the clock's reading is not a date of the supported range.
time_t time(time_t *pTime);

// Seconds for a broken-down date, or (time_t)-1 when a field is out of range
// (fields are not normalised; tm_sec 60 counts one second more). Only reads
// the structure: tm_wday, tm_yday and tm_isdst are ignored.
time_t mktime(struct tm *pBrokenDownTime);

// The broken-down form of *pTime, in one static structure that each call
// overwrites. An error value or a time past 2038 gives every field 0.
struct tm *gmtime(const time_t *pTime);
struct tm *localtime(const time_t *pTime);

// 1 for a Gregorian leap year.
int IsLeapYear(unsigned year);

}  // namespace lorvex
