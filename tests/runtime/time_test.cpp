// Calendar arithmetic: known dates both ways, the range limits, and a round
// trip over every day of the supported range.
#include "time/time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using lorvex::time_t;

// All bits set in time_t: mktime's error result, also used as a time gmtime must reject.
constexpr time_t TIME_ERROR = static_cast<time_t>(-1);

// The month here is 1-based; ToTm turns it into tm's 0-based month and its year counted from 1900.
struct tDate {
  int year, month, day, hour, minute, second;  // month 1..12
};

lorvex::tm ToTm(const tDate &d) {
  lorvex::tm t = {};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = d.hour;
  t.tm_min = d.minute;
  t.tm_sec = d.second;
  return t;
}

// Every field is printed, including wday, yday and isdst, so a mismatch in any of them shows in
// the failure message.
std::string Describe(const lorvex::tm &t) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wday %d yday %d dst %d",
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                t.tm_wday, t.tm_yday, t.tm_isdst);
  return text;
}

struct tKnownDate {
  time_t seconds;
  tDate date;
  int wday, yday;
};

// The dates cover the 2000 leap day, 2^31 - 1 and 2^31 (past the signed 32-bit range), and
// 2177452799, the last accepted second. wday counts from Sunday, so 1970-01-01 is 4, and yday 365
// appears only in the leap year 2024.
const tKnownDate knownDates[] = {
    {0, {1970, 1, 1, 0, 0, 0}, 4, 0},
    {946684799, {1999, 12, 31, 23, 59, 59}, 5, 364},
    {951782400, {2000, 2, 29, 0, 0, 0}, 2, 59},
    {951827696, {2000, 2, 29, 12, 34, 56}, 2, 59},
    {951868800, {2000, 3, 1, 0, 0, 0}, 3, 60},
    {978307200, {2001, 1, 1, 0, 0, 0}, 1, 0},
    {1735625228, {2024, 12, 31, 6, 7, 8}, 2, 365},
    {2147483647, {2038, 1, 19, 3, 14, 7}, 2, 18},
    {2147483648u, {2038, 1, 19, 3, 14, 8}, 2, 18},
    {2177452799u, {2038, 12, 31, 23, 59, 59}, 5, 364},
};

TEST(Calendar, KnownDatesBothWays) {
  for (const auto &k : knownDates) {
    lorvex::tm expected = ToTm(k.date);
    expected.tm_wday = k.wday;
    expected.tm_yday = k.yday;
    EXPECT_EQ(Describe(*lorvex::gmtime(&k.seconds)), Describe(expected)) << k.seconds;
    EXPECT_EQ(lorvex::mktime(&expected), k.seconds) << Describe(expected);
  }
}

TEST(Calendar, LocaltimeIsGmtime) {
  time_t t = 951827696;
  // Both calls return the same storage, and no zone offset is applied.
  EXPECT_EQ(lorvex::localtime(&t), lorvex::gmtime(&t));
  EXPECT_EQ(lorvex::localtime(&t)->tm_hour, 12);
}

TEST(Calendar, GmtimeOutsideTheRangeGivesAllZeros) {
  const lorvex::tm zero = {};
  // -1, the first second after 2038, and 0xFFFFFFFE are all outside the range.
  for (time_t t : {TIME_ERROR, time_t{2177452800u}, time_t{0xFFFFFFFEu}}) {
    time_t valid = 0;
    // Filling the shared result first shows that the rejected call really clears it to zeros.
    lorvex::gmtime(&valid);  // leave something to overwrite
    EXPECT_EQ(Describe(*lorvex::gmtime(&t)), Describe(zero)) << t;
  }
}

TEST(Calendar, LeapYears) {
  struct {
    unsigned year;
    int leap;
  } const cases[] = {{1900, 0}, {1970, 0}, {1972, 1}, {2000, 1}, {2001, 0},
                     {2004, 1}, {2100, 0}, {2200, 0}, {2300, 0}, {2400, 1}};
  // A century year is a leap year only when it divides by 400: 2000 and 2400 are, while 1900,
  // 2100, 2200 and 2300 are not.
  for (const auto &c : cases) EXPECT_EQ(lorvex::IsLeapYear(c.year), c.leap) << c.year;
}

TEST(Calendar, MktimeRangeLimits) {
  struct {
    tDate date;
    time_t expected;
  } const cases[] = {
      {{2038, 12, 31, 23, 59, 59}, 2177452799u},
      {{2039, 1, 1, 0, 0, 0}, TIME_ERROR},
      {{1969, 12, 31, 23, 59, 59}, TIME_ERROR},
      {{1970, 1, 1, 0, 0, 0}, 0},
      {{2001, 2, 29, 0, 0, 0}, TIME_ERROR},
      {{2000, 2, 29, 0, 0, 0}, 951782400},
      {{2000, 2, 30, 0, 0, 0}, TIME_ERROR},
      {{2000, 4, 31, 0, 0, 0}, TIME_ERROR},
      {{2000, 12, 31, 0, 0, 0}, 978220800},
      {{2000, 1, 1, 0, 0, 60}, 946684860},  // a leap second counts one more
      {{2000, 1, 1, 0, 0, 61}, TIME_ERROR},
      {{2000, 1, 1, 0, 60, 0}, TIME_ERROR},
      {{2000, 1, 1, 24, 0, 0}, TIME_ERROR},
      {{2000, 1, 0, 0, 0, 0}, TIME_ERROR},
      {{2000, 0, 1, 0, 0, 0}, TIME_ERROR},
      {{2000, 13, 1, 0, 0, 0}, TIME_ERROR},
      {{2000, 1, 1, -1, 0, 0}, TIME_ERROR},
  };
  // 2000-12-31 is one day before 978307200, giving 978220800. Second 60 of 2000-01-01 gives
  // 946684800 + 60.
  for (const auto &c : cases) {
    lorvex::tm t = ToTm(c.date);
    EXPECT_EQ(lorvex::mktime(&t), c.expected) << Describe(t);
  }
}

TEST(Calendar, MktimeOnlyReadsTheStructure) {
  lorvex::tm t = ToTm({2000, 2, 29, 0, 0, 0});
  t.tm_wday = 77;
  t.tm_yday = 888;
  t.tm_isdst = 9;
  lorvex::tm before = t;
  // wday, yday and isdst are neither used nor rewritten: the out-of-range values survive.
  lorvex::mktime(&t);
  EXPECT_EQ(Describe(t), Describe(before));
}

TEST(Calendar, EveryDayFrom1970To2038RoundTrips) {
  // Walk the calendar with its own month lengths and count days and seconds
  // independently of the library.
  const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // dayNo counts days since 1970-01-01 by the test's own calendar, so it checks the library
  // independently.
  uint32_t dayNo = 0;
  for (int year = 1970; year <= 2038; ++year) {
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    int yday = 0;
    for (int month = 1; month <= 12; ++month) {
      int days = monthDays[month - 1] + (month == 2 && leap ? 1 : 0);
      for (int day = 1; day <= days; ++day, ++dayNo, ++yday) {
        // A different time of day each day.
        tDate d = {year, month, day, static_cast<int>(dayNo % 24), static_cast<int>(dayNo % 60),
                   static_cast<int>((dayNo * 7) % 60)};
        lorvex::tm t = ToTm(d);
        // For example, dayNo 1 is 1970-01-02 01:01:07, which gives 86400 + 3600 + 60 + 7 = 90067.
        time_t expected = dayNo * 86400u + d.hour * 3600u + d.minute * 60u + d.second;
        time_t seconds = lorvex::mktime(&t);
        ASSERT_EQ(seconds, expected) << Describe(t);
        // Day 0 was a Thursday (4), so the weekday is (dayNo + 4) % 7.
        t.tm_wday = static_cast<int>((dayNo + 4) % 7);
        t.tm_yday = yday;
        ASSERT_EQ(Describe(*lorvex::gmtime(&seconds)), Describe(t));
      }
    }
  }
  // 69 years from 1970 through 2038, 17 of them leap: 69 * 365 + 17 = 25202 days.
  EXPECT_EQ(dayNo, 25202u);
}

}  // namespace
