// Calendar arithmetic between seconds since 1970 and broken-down dates,
// for 1970-01-01 to 2038-12-31, all in 32-bit arithmetic.
#include "time/time.h"

#include "time/biostime.h"

namespace lorvex {

namespace {

constexpr unsigned FIRST_YEAR = 1970;
constexpr int YEARS = 69;  // 1970 to 2038
constexpr uint32 SECONDS_PER_DAY = 86400;
constexpr time_t TIME_ERROR = static_cast<time_t>(-1);

// Days from 1970-01-01 to January 1st of 1970 + i; the last entry is 2039.
// 16-bit entries keep the tables small in the PC's data segment.
constexpr uint16 aDaysSinceEpoch[YEARS + 1] = {
    0,     365,   730,   1096,  1461,  1826,  2191,  2557,  2922,  3287,  3652,  4018,
    4383,  4748,  5113,  5479,  5844,  6209,  6574,  6940,  7305,  7670,  8035,  8401,
    8766,  9131,  9496,  9862,  10227, 10592, 10957, 11323, 11688, 12053, 12418, 12784,
    13149, 13514, 13879, 14245, 14610, 14975, 15340, 15706, 16071, 16436, 16801, 17167,
    17532, 17897, 18262, 18628, 18993, 19358, 19723, 20089, 20454, 20819, 21184, 21550,
    21915, 22280, 22645, 23011, 23376, 23741, 24106, 24472, 24837, 25202,
};

// Days in the year before month m, for common and leap years.
constexpr uint16 aDaysSinceJan1st[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

struct tm BrokenDownTime;

// A signed time_t would make negative counts invalid; ours is unsigned, and
// the test stays so the code holds for either.
constexpr bool TIME_T_IS_SIGNED = !(static_cast<time_t>(0) - 1 > 0);

int IsNegativeTime(time_t t) {
  return TIME_T_IS_SIGNED && (t >> 31) != 0;
}

// The last i with a[i] <= value, for a[low] <= value < a[high].
int FindInTable(const uint16 *a, int low, int high, uint32 value) {
  while (high - low > 1) {
    int middle = (low + high) / 2;
    if (a[middle] > value)
      high = middle;
    else
      low = middle;
  }
  return low;
}

struct tm *ClearedTime() {
  BrokenDownTime = {};
  return &BrokenDownTime;
}

}  // namespace

int IsLeapYear(unsigned year) {
  if (year % 4 != 0) return 0;
  unsigned century = year % 400;
  return century == 100 || century == 200 || century == 300 ? 0 : 1;
}

namespace {
constexpr bool TablesAgreeWithLeapYears() {
  for (int i = 0; i < YEARS; ++i) {
    unsigned year = FIRST_YEAR + i;
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (aDaysSinceEpoch[i + 1] - aDaysSinceEpoch[i] != 365 + (leap ? 1 : 0)) return false;
  }
  return aDaysSinceJan1st[0][12] == 365 && aDaysSinceJan1st[1][12] == 366;
}
static_assert(TablesAgreeWithLeapYears());
}  // namespace

struct tm *gmtime(const time_t *pTime) {
  time_t t = *pTime;
  if (IsNegativeTime(t) || t == TIME_ERROR) return ClearedTime();

  uint32 days = static_cast<uint32>(t) / SECONDS_PER_DAY;
  uint32 rest = static_cast<uint32>(t) - days * SECONDS_PER_DAY;
  if (days >= aDaysSinceEpoch[YEARS]) return ClearedTime();

  struct tm &bt = BrokenDownTime;
  bt.tm_wday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
  bt.tm_hour = static_cast<int>(rest / 3600);
  bt.tm_min = static_cast<int>((rest % 3600) / 60);
  bt.tm_sec = static_cast<int>(rest % 60);

  int yearIndex = FindInTable(aDaysSinceEpoch, 0, YEARS, days);
  bt.tm_year = yearIndex + 70;
  int leap = IsLeapYear(FIRST_YEAR + yearIndex);
  days -= aDaysSinceEpoch[yearIndex];
  bt.tm_yday = static_cast<int>(days);

  int month = FindInTable(aDaysSinceJan1st[leap], 0, 12, days);
  bt.tm_mon = month;
  bt.tm_mday = static_cast<int>(days - aDaysSinceJan1st[leap][month]) + 1;
  bt.tm_isdst = 0;
  return &bt;
}

struct tm *localtime(const time_t *pTime) {
  return gmtime(pTime);
}

time_t mktime(struct tm *pBrokenDownTime) {
  const struct tm &bt = *pBrokenDownTime;
  if (bt.tm_sec < 0 || bt.tm_sec > 60 || bt.tm_min < 0 || bt.tm_min > 59 || bt.tm_hour < 0 ||
      bt.tm_hour > 23 || bt.tm_mday < 1 || bt.tm_mon < 0 || bt.tm_mon > 11 || bt.tm_year < 70 ||
      bt.tm_year > 138)
    return TIME_ERROR;

  int leap = IsLeapYear(static_cast<unsigned>(bt.tm_year) + 1900);
  // Bits of the 31-day months: January, March, May, July, August, October, December.
  int monthDays = bt.tm_mon == 1 ? 28 + leap : 30 + ((0xAD5 >> bt.tm_mon) & 1);
  if (bt.tm_mday > monthDays) return TIME_ERROR;

  uint32 yday = aDaysSinceJan1st[leap][bt.tm_mon] + static_cast<uint32>(bt.tm_mday) - 1;
  uint32 year = static_cast<uint32>(bt.tm_year);
  // The POSIX seconds-since-the-Epoch formula, in unsigned 32-bit arithmetic.
  return static_cast<uint32>(bt.tm_sec) + static_cast<uint32>(bt.tm_min) * 60 +
         static_cast<uint32>(bt.tm_hour) * 3600 + yday * SECONDS_PER_DAY +
         (year - 70) * 31536000 + ((year - 69) / 4) * SECONDS_PER_DAY -
         ((year - 1) / 100) * SECONDS_PER_DAY + ((year + 299) / 400) * SECONDS_PER_DAY;
}

time_t time(time_t *pTime) {
  unsigned year, month, day, hour, minute, second;
  _GetDateAndTime(&year, &month, &day, &hour, &minute, &second);
  struct tm bt = {};
  // Out-of-range readings (a stopped clock gives zeros) fail in mktime.
  bt.tm_year = static_cast<int>(year) - 1900;
  bt.tm_mon = static_cast<int>(month) - 1;
  bt.tm_mday = static_cast<int>(day);
  bt.tm_hour = static_cast<int>(hour);
  bt.tm_min = static_cast<int>(minute);
  bt.tm_sec = static_cast<int>(second);
  time_t t = mktime(&bt);
  if (pTime) *pTime = t;
  return t;
}

}  // namespace lorvex
