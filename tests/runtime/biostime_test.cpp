// Reading the clock: BCD decoding, retries, a midnight between the readings,
// nonsense from the clock, and the host clock itself.
#include "time/biostime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>

#include "host/clock.h"
#include "time/time.h"

namespace {

using lorvex::rtc_DATE;
using lorvex::rtc_TIME;
using lorvex::tRTCFunction;
using lorvex::tRTCRegs;

// A scripted clock: each reading takes the next entry for its function;
// the last entry repeats.
struct tReading {
  int answered;
  tRTCRegs regs;
};
std::deque<tReading> dateScript, timeScript;
int dateReads, timeReads;

int ScriptedClock(tRTCFunction function, tRTCRegs *pRegs) {
  std::deque<tReading> &script = function == rtc_DATE ? dateScript : timeScript;
  ++(function == rtc_DATE ? dateReads : timeReads);
  tReading r = script.front();
  if (script.size() > 1) script.pop_front();
  *pRegs = r.regs;
  return r.answered;
}

tReading Date(uint8_t century, uint8_t year, uint8_t month, uint8_t day) {
  return {1, {century, year, month, day}};
}

tReading Time(uint8_t hour, uint8_t minute, uint8_t second) {
  return {1, {hour, minute, second, 0}};
}

class Clock : public testing::Test {
 protected:
  void SetUp() override {
    dateScript.clear();
    timeScript.clear();
    dateReads = timeReads = 0;
    lorvex::HOST_SetRTCReader(ScriptedClock);
  }
  void TearDown() override { lorvex::HOST_SetRTCReader(nullptr); }

  struct tValues {
    unsigned year, month, day, hour, minute, second;
  };
  static tValues ReadAll() {
    tValues v;
    lorvex::_GetDateAndTime(&v.year, &v.month, &v.day, &v.hour, &v.minute, &v.second);
    return v;
  }
};

TEST_F(Clock, DecodesBCDFields) {
  dateScript = {Date(0x20, 0x24, 0x02, 0x29)};
  timeScript = {Time(0x23, 0x59, 0x58)};
  unsigned year, month, day, hour, minute, second;
  lorvex::_GetDate(&year, &month, &day);
  lorvex::_GetTime(&hour, &minute, &second);
  EXPECT_EQ(year, 2024u);
  EXPECT_EQ(month, 2u);
  EXPECT_EQ(day, 29u);
  EXPECT_EQ(hour, 23u);
  EXPECT_EQ(minute, 59u);
  EXPECT_EQ(second, 58u);

  lorvex::time_t stored = 0;
  lorvex::time_t t = lorvex::time(&stored);
  EXPECT_EQ(t, 1709251198u);  // 2024-02-29 23:59:58
  EXPECT_EQ(stored, t);
}

TEST_F(Clock, RetriesWhileTheClockDoesNotAnswer) {
  dateScript = {{0, {}}, {0, {}}, Date(0x19, 0x99, 0x12, 0x31)};
  unsigned year, month, day;
  lorvex::_GetDate(&year, &month, &day);
  EXPECT_EQ(dateReads, 3);
  EXPECT_EQ(year, 1999u);

  // A clock that never answers is asked five times, and its zeros make no date.
  dateScript = {{0, {}}};
  timeScript = {{0, {}}};
  dateReads = 0;
  lorvex::_GetDate(&year, &month, &day);
  EXPECT_EQ(dateReads, 5);
  EXPECT_EQ(lorvex::time(nullptr), static_cast<lorvex::time_t>(-1));
}

TEST_F(Clock, MidnightBetweenTheReadingsPairsTheTimeWithItsDate) {
  // The time is read after midnight, the first date before it: read again.
  dateScript = {Date(0x20, 0x24, 0x03, 0x09), Date(0x20, 0x24, 0x03, 0x10)};
  timeScript = {Time(0x00, 0x00, 0x00), Time(0x00, 0x00, 0x01)};
  tValues v = ReadAll();
  EXPECT_EQ(v.day, 10u);
  EXPECT_EQ(v.hour * 3600 + v.minute * 60 + v.second, 1u);

  // Both dates before midnight: the late time stays with the old date.
  dateScript = {Date(0x20, 0x24, 0x03, 0x09)};
  timeScript = {Time(0x23, 0x59, 0x59)};
  v = ReadAll();
  EXPECT_EQ(v.day, 9u);
  EXPECT_EQ(v.hour, 23u);
}

TEST_F(Clock, ADateThatNeverSettlesDoesNotHang) {
  for (uint8_t day = 1; day <= 0x28; ++day) dateScript.push_back(Date(0x20, 0x24, 0x01, day));
  timeScript = {Time(0x12, 0x00, 0x00)};
  ReadAll();
  EXPECT_LE(dateReads, 12);
}

TEST_F(Clock, NonsenseReadingsMakeTimeFail) {
  const lorvex::time_t error = static_cast<lorvex::time_t>(-1);
  struct {
    tReading date, time;
  } const cases[] = {
      {Date(0x20, 0x24, 0x1A, 0x01), Time(0x12, 0x00, 0x00)},  // month digit above 9
      {Date(0x20, 0x24, 0x0A, 0x01), Time(0x12, 0x00, 0x00)},  // 0A would pass for 10
      {Date(0x2F, 0x24, 0x01, 0x01), Time(0x12, 0x00, 0x00)},  // century digit
      {Date(0x20, 0x24, 0x01, 0x01), Time(0x12, 0x5A, 0x00)},  // minute digit
      {Date(0x19, 0x69, 0x12, 0x31), Time(0x12, 0x00, 0x00)},  // before 1970
      {Date(0x20, 0x39, 0x01, 0x01), Time(0x00, 0x00, 0x00)},  // after 2038
      {Date(0x20, 0x23, 0x02, 0x29), Time(0x00, 0x00, 0x00)},  // no such day
      {Date(0x20, 0x24, 0x01, 0x01), Time(0x24, 0x00, 0x00)},  // no such hour
  };
  for (const auto &c : cases) {
    dateScript = {c.date};
    timeScript = {c.time};
    EXPECT_EQ(lorvex::time(nullptr), error)
        << std::hex << int(c.date.regs.ch) << int(c.date.regs.cl) << '-' << int(c.date.regs.dh)
        << '-' << int(c.date.regs.dl) << ' ' << int(c.time.regs.ch) << ':'
        << int(c.time.regs.cl);
  }
  dateScript = {Date(0x20, 0x24, 0x1A, 0x01)};
  unsigned year, month, day;
  lorvex::_GetDate(&year, &month, &day);
  EXPECT_EQ(month, lorvex::RTC_INVALID_FIELD);
}

TEST(HostClock, TimeIsTheHostsLocalTimeCountedAsUTC) {
  std::time_t before = std::time(nullptr);
  lorvex::time_t ours = lorvex::time(nullptr);
  std::time_t after = std::time(nullptr);
  std::tm local;
  localtime_r(&before, &local);
  std::time_t low = timegm(&local);
  localtime_r(&after, &local);
  std::time_t high = timegm(&local);
  EXPECT_GE(static_cast<std::time_t>(ours), low);
  EXPECT_LE(static_cast<std::time_t>(ours), high);
}

}  // namespace
