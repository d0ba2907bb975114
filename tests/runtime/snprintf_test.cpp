// The formatted output engine: conversions, flags, width and precision, the
// count it returns, and that it never stores past the buffer.
#include "stdio/snprintf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Formats through pvsnprintf into a roomy buffer. Not declared as printf-like,
// so the odd formats under test reach the engine unchecked.
std::string Format(const char *format, ...) {
  char buffer[512];
  va_list ap;
  va_start(ap, format);
  int length = lorvex::pvsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  EXPECT_EQ(length, static_cast<int>(std::strlen(buffer))) << "format " << format;
  return buffer;
}

// pvsnprintf into a buffer of capacity n inside a larger one filled with '#',
// so stores past n show.
struct tCut {
  int result;
  std::string stored;  // all n bytes of the buffer
  bool untouchedPastN;
};

tCut FormatCut(size_t n, const char *format, ...) {
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  va_list ap;
  va_start(ap, format);
  tCut cut;
  cut.result = lorvex::pvsnprintf(buffer, n, format, ap);
  va_end(ap);
  cut.stored.assign(buffer, n);
  cut.untouchedPastN = true;
  for (size_t i = n; i < sizeof buffer; ++i)
    if (buffer[i] != '#') cut.untouchedPastN = false;
  return cut;
}

// ---- Integers ------------------------------------------------------------------

struct tSignCase {
  const char *format;
  const char *five;
  const char *minusFive;
};

TEST(FormatInteger, FlagTableForFiveAndMinusFive) {
  const tSignCase cases[] = {
      {"%8d", "       5", "      -5"},  {"% 8d", "       5", "      -5"},
      {"%+8d", "      +5", "      -5"},  {"%08d", "00000005", "-0000005"},
      {"% 08d", " 0000005", "-0000005"}, {"%+08d", "+0000005", "-0000005"},
      {"%-8d", "5       ", "-5      "},  {"%- 8d", " 5      ", "-5      "},
      {"%-+8d", "+5      ", "-5      "},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Format(c.format, 5), c.five) << c.format;
    EXPECT_EQ(Format(c.format, -5), c.minusFive) << c.format;
  }
}

struct tIntCase {
  const char *format;
  int value;
  const char *expected;
};

TEST(FormatInteger, BasesAlternateFormsAndPrecision) {
  const tIntCase cases[] = {
      {"%x", 255, "ff"},         {"%X", 255, "FF"},         {"%#x", 255, "0xff"},
      {"%#X", 255, "0XFF"},      {"%#x", 0, "0"},           {"%#8x", 255, "    0xff"},
      {"%#08x", 255, "0x0000ff"}, {"%-#6x", 255, "0xff  "}, {"%o", 8, "10"},
      {"%#o", 8, "010"},         {"%#o", 0, "0"},           {"%#.0o", 8, "10"},
      {"%#.5o", 8, "00010"},     {"%#5o", 8, "  010"},      {"%u", -1, "4294967295"},
      {"%+u", 5, "5"},           {"% u", 5, "5"},           {"%+x", 5, "5"},
      {"%i", -42, "-42"},        {"%.3d", 7, "007"},        {"%.0d", 0, "0"},
      {"%5.3d", -7, " -007"},    {"%05.3d", 7, "00007"},    {"%-05d", 7, "7    "},
      {"%+.2d", 3, "+03"},       {"%hd", 5, "5"},           {"%hld", 5, "5"},
      {"%d", INT_MIN, "-2147483648"}, {"%d", INT_MAX, "2147483647"},
      {"%X", INT_MIN, "80000000"},
  };
  for (const auto &c : cases) EXPECT_EQ(Format(c.format, c.value), c.expected) << c.format;
}

TEST(FormatInteger, LongFollowsTheBuildsLong) {
  // The PC build's long is 32 bits: there %ld of the most negative long is
  // what %d of the most negative int gives here.
  const bool longIs32 = sizeof(long) == 4;
  EXPECT_EQ(Format("%ld", LONG_MIN), longIs32 ? "-2147483648" : "-9223372036854775808");
  EXPECT_EQ(Format("%ld", LONG_MAX), longIs32 ? "2147483647" : "9223372036854775807");
  EXPECT_EQ(Format("%lu", ULONG_MAX), longIs32 ? "4294967295" : "18446744073709551615");
  // Octal of the largest unsigned long fills the whole digit array.
  EXPECT_EQ(Format("%lo", ULONG_MAX), longIs32 ? "37777777777" : "1777777777777777777777");
  EXPECT_EQ(Format("%#lx", ULONG_MAX), longIs32 ? "0xffffffff" : "0xffffffffffffffff");
  // Only the first length letter counts: %lld reads a long, %hld an int.
  EXPECT_EQ(Format("%lld", -3L), "-3");
  EXPECT_EQ(Format("%ld|%d", 1L, 2), "1|2");
}

TEST(FormatInteger, PrecisionBeyondTheDigitArray) {
  EXPECT_EQ(Format("%.30d", 5), std::string(29, '0') + "5");
  EXPECT_EQ(Format("%#.30x", 255), "0x" + std::string(28, '0') + "ff");
  EXPECT_EQ(Format("%40.30d", -5), std::string(9, ' ') + "-" + std::string(29, '0') + "5");
  EXPECT_EQ(Format("%.300u", 1u).size(), 300u);
}

TEST(FormatInteger, PointerIsItsFullValueInHex) {
  int object = 0;
  char expected[40];
  std::snprintf(expected, sizeof expected, "0x%lx",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&object)));
  EXPECT_EQ(Format("%p", static_cast<void *>(&object)), expected);
  EXPECT_EQ(Format("%p", static_cast<void *>(nullptr)), "0");
}

// ---- Width and precision from the argument list -------------------------------

TEST(FormatStar, WidthAndPrecisionFromArguments) {
  EXPECT_EQ(Format("%*d", 4, 7), "   7");
  EXPECT_EQ(Format("%-*d", 4, 7), "7   ");
  EXPECT_EQ(Format("%.*d", 3, 7), "007");
  EXPECT_EQ(Format("%*.*d", 6, 3, -7), "  -007");
  EXPECT_EQ(Format("%.*s", 2, "abcdef"), "ab");
  // A negative width pads nothing for a number and left-justifies a string.
  EXPECT_EQ(Format("%*d", -5, 1), "1");
  EXPECT_EQ(Format("%*s|", -5, "ab"), "ab   |");
  // A negative precision is no precision.
  EXPECT_EQ(Format("%.*d", -1, 7), "7");
  EXPECT_EQ(Format("%.*s", -1, "abc"), "abc");
  // Digits right after a star are ignored: the argument gives the value.
  EXPECT_EQ(Format("%*5d", 3, 7), "  7");
  EXPECT_EQ(Format("%.*5d", 2, 7), "07");
}

// ---- Strings, characters, the rest of the format --------------------------------

TEST(FormatString, PrecisionWidthAndNull) {
  EXPECT_EQ(Format("%.2s", "abcdef"), "ab");
  EXPECT_EQ(Format("%05s", "ab"), "000ab");
  EXPECT_EQ(Format("%-05s|", "ab"), "ab   |");
  EXPECT_EQ(Format("%5.1s", "abc"), "    a");
  EXPECT_EQ(Format("[%s]", static_cast<const char *>(nullptr)), "[]");
  EXPECT_EQ(Format("[%.3s]", static_cast<const char *>(nullptr)), "[]");
  EXPECT_EQ(Format("[%+ #ls]", "x"), "[x]");
}

TEST(FormatText, CharactersPercentAndUnknownLetters) {
  EXPECT_EQ(Format("%5c|%c", 'A', 'b'), "A|b");
  EXPECT_EQ(Format("100%%"), "100%");
  EXPECT_EQ(Format("%y"), "y");
  // In the flags state an unknown letter is skipped and the conversion goes on.
  EXPECT_EQ(Format("[%-yd]", 5), "[5]");
  EXPECT_EQ(Format("[%5-d]", 5), "[    5]");
  // An unfinished conversion at the end prints nothing.
  EXPECT_EQ(Format("abc%5"), "abc");
  EXPECT_EQ(Format("abc%"), "abc");
  // Floating-point conversions print nothing and take no argument.
  EXPECT_EQ(Format("[%f][%e][%G][%d]", 7), "[][][][7]");
}

TEST(FormatCount, PercentNStoresTheCountSoFar) {
  int atThree = -1;
  int atEnd = -1;
  EXPECT_EQ(Format("abc%nde%5d%n", &atThree, 1, &atEnd), "abcde    1");
  EXPECT_EQ(atThree, 3);
  EXPECT_EQ(atEnd, 10);

  // Counted whether or not the characters fitted.
  int count = -1;
  tCut cut = FormatCut(2, "abcdef%n", &count);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(cut.result, 6);
}

// ---- Truncation ------------------------------------------------------------------

TEST(FormatTruncation, BufferSizesZeroOneAndThree) {
  tCut zero = FormatCut(0, "abc");
  EXPECT_EQ(zero.result, 3);
  EXPECT_TRUE(zero.untouchedPastN);  // not even a terminator

  tCut one = FormatCut(1, "abc");
  EXPECT_EQ(one.result, 3);
  EXPECT_EQ(one.stored, std::string(1, '\0'));
  EXPECT_TRUE(one.untouchedPastN);

  tCut three = FormatCut(3, "abc");
  EXPECT_EQ(three.result, 3);
  EXPECT_EQ(three.stored, std::string("ab\0", 3));
  EXPECT_TRUE(three.untouchedPastN);
}

TEST(FormatTruncation, NullBufferOfSizeZeroMeasures) {
  EXPECT_EQ(lorvex::psnprintf(nullptr, 0, "%d-%s", 12345, "abc"), 9);
}

TEST(FormatTruncation, EveryCapacityStoresAPrefixOfTheFullOutput) {
  struct tCase {
    const char *format;
    int value;
  };
  // Cuts inside numbers, prefixes, padding and the text after them.
  const tCase cases[] = {
      {"%d", 123456},    {"%dxyz", 12345},  {"%8d|", 5},     {"%-8d|", -5},
      {"%#x", 255},      {"%#010x", 255},   {"%+.6d", 42},   {"a%5cb", 'Z'},
      {"%#o tail", 8},
  };
  for (const auto &c : cases) {
    std::string full = Format(c.format, c.value);
    for (size_t n = 0; n <= full.size() + 2; ++n) {
      tCut cut = FormatCut(n, c.format, c.value);
      EXPECT_EQ(cut.result, static_cast<int>(full.size())) << c.format << " n=" << n;
      EXPECT_TRUE(cut.untouchedPastN) << c.format << " n=" << n;
      if (n == 0) continue;
      size_t kept = std::min(n - 1, full.size());
      EXPECT_EQ(cut.stored.substr(0, kept + 1), full.substr(0, kept) + '\0')
          << c.format << " n=" << n;
    }
  }
}

TEST(FormatTruncation, HugeWidthIsCountedNotStored) {
  tCut cut = FormatCut(8, "%2000000000d", 1);
  EXPECT_EQ(cut.result, 2000000000);
  EXPECT_EQ(cut.stored, std::string(7, ' ') + '\0');
  EXPECT_TRUE(cut.untouchedPastN);
  // A width past the int range is held at the largest int.
  EXPECT_EQ(FormatCut(8, "%99999999999d", 1).result, INT_MAX);
}

}  // namespace
