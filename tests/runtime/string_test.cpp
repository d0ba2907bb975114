// String and memory functions, where they differ from or sharpen the
// standard ones.
#include "string/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A null pointer counts as an empty string here.
TEST(Strings, StrlenOfNullIsZero) {
  EXPECT_EQ(lorvex::strlen(nullptr), 0u);
  EXPECT_EQ(lorvex::strlen(""), 0u);
  EXPECT_EQ(lorvex::strlen("abc"), 3u);
}

TEST(Strings, CompareBytesAsUnsigned) {
  struct {
    const char *s1, *s2;
    int expected;
  } const cases[] = {
      {"\x80", "\x41", 0x80 - 0x41}, {"\x41", "\x80", 0x41 - 0x80}, {"abc", "abc", 0},
      {"ab", "abc", -'c'},           {"abd", "abc", 1},             {"", "", 0},
      {"\xE9", "", 0xE9},
  };
  for (const auto &c : cases) EXPECT_EQ(lorvex::strcmp(c.s1, c.s2), c.expected) << c.s1;

  EXPECT_EQ(lorvex::strncmp("abcX", "abcY", 3), 0);
  EXPECT_EQ(lorvex::strncmp("abcX", "abcY", 4), 'X' - 'Y');
  // Comparison ends at a shared terminator even though n allows more bytes.
  EXPECT_EQ(lorvex::strncmp("ab\0x", "ab\0y", 10), 0);  // stops after the terminator
  EXPECT_EQ(lorvex::strncmp("\x80", "\x41", 1), 0x80 - 0x41);
  // A count of zero compares nothing and gives 0.
  EXPECT_EQ(lorvex::strncmp("a", "b", 0), 0);
}

TEST(Strings, StrtokSkipsDelimitersAndEnds) {
  char text[] = " a  b ";
  EXPECT_STREQ(lorvex::strtok(text, " \t"), "a");
  EXPECT_STREQ(lorvex::strtok(nullptr, " \t"), "b");
  EXPECT_EQ(lorvex::strtok(nullptr, " \t"), nullptr);
  // After the end has been reached, further calls keep giving null.
  EXPECT_EQ(lorvex::strtok(nullptr, " \t"), nullptr);
  // Each token's closing delimiter is overwritten with a terminator, and the delimiters skipped
  // before a token stay as they were. In " a  b ", indexes 2 and 5 become zero and index 3 keeps
  // its space.
  EXPECT_EQ(std::string(text, sizeof text), std::string(" a\0 b\0\0", 7));

  char tabs[] = "\tone\ttwo";  // ends without a delimiter
  EXPECT_STREQ(lorvex::strtok(tabs, " \t"), "one");
  EXPECT_STREQ(lorvex::strtok(nullptr, " \t"), "two");
  EXPECT_EQ(lorvex::strtok(nullptr, " \t"), nullptr);

  // The delimiters may change between calls.
  char path[] = "A:\\DIR\\FILE.TXT";
  // ":" ends "A", then "\\" ends "DIR", then "." ends "FILE", each call using its own delimiter
  // set.
  EXPECT_STREQ(lorvex::strtok(path, ":"), "A");
  EXPECT_STREQ(lorvex::strtok(nullptr, "\\"), "DIR");
  EXPECT_STREQ(lorvex::strtok(nullptr, "."), "FILE");

  char onlyDelimiters[] = " \t ";
  EXPECT_EQ(lorvex::strtok(onlyDelimiters, " \t"), nullptr);
  char empty[] = "";
  EXPECT_EQ(lorvex::strtok(empty, " "), nullptr);
  // After a string that held no token, continuing it also gives null.
  EXPECT_EQ(lorvex::strtok(nullptr, " "), nullptr);
}

TEST(Strings, StruprChangesOnlyAsciiLetters) {
  // '{', '`', '@' and '[' lie right next to the letter ranges, and the high byte is not ASCII.
  // None of them may change.
  char text[] = "abc{\xE9`az@Z[";
  EXPECT_EQ(lorvex::strupr(text), text);
  EXPECT_STREQ(text, "ABC{\xE9`AZ@Z[");
}

TEST(Strings, StrchrAndStrrchr) {
  const char *s = "abcabc";
  EXPECT_EQ(lorvex::strchr(s, 'b'), s + 1);
  EXPECT_EQ(lorvex::strrchr(s, 'b'), s + 4);
  EXPECT_EQ(lorvex::strchr(s, 0), s + 6);  // the terminator
  EXPECT_EQ(lorvex::strrchr(s, 0), s + 6);
  EXPECT_EQ(lorvex::strchr(s, 'z'), nullptr);
  EXPECT_EQ(lorvex::strrchr(s, 'z'), nullptr);
  const char *high = "x\xE9y";
  // The int 0xE9 is matched against the byte taken as unsigned.
  EXPECT_EQ(lorvex::strchr(high, 0xE9), high + 1);  // the byte, not a negative char
  EXPECT_EQ(lorvex::strrchr(high, 0xE9), high + 1);
  EXPECT_EQ(lorvex::strchr("", 0), lorvex::strrchr("", 0));
}

TEST(Strings, StrpbrkCopyAndConcatenate) {
  const char *s = "hello";
  EXPECT_EQ(lorvex::strpbrk(s, "ol"), s + 2);
  EXPECT_EQ(lorvex::strpbrk(s, "xyz"), nullptr);
  // An empty set matches no character.
  EXPECT_EQ(lorvex::strpbrk(s, ""), nullptr);

  char buffer[16] = "#";
  EXPECT_EQ(lorvex::strcpy(buffer, "ab"), buffer);
  EXPECT_EQ(lorvex::strcat(buffer, "cd"), buffer);
  EXPECT_EQ(lorvex::strcat(buffer, ""), buffer);
  EXPECT_STREQ(buffer, "abcd");
}

TEST(Memory, SetStoresTheLowByteAndCopyGoesForward) {
  unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // 0x141 stores only its low byte 0x41.
  EXPECT_EQ(lorvex::memset(bytes + 1, 0x141, 3), bytes + 1);
  EXPECT_EQ(std::memcmp(bytes, "\x01\x41\x41\x41\x05\x06\x07\x08", 8), 0);
  // A count of zero writes nothing.
  lorvex::memset(bytes, 0, 0);
  EXPECT_EQ(bytes[0], 1);

  // Forward copy: an overlapping move down comes out right.
  unsigned char line[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Bytes are read from the higher address before they are overwritten, so the move down gives
  // 3..8. The last two bytes keep 7 and 8.
  EXPECT_EQ(lorvex::memcpy(line, line + 2, 6), line);
  EXPECT_EQ(std::memcmp(line, "\x03\x04\x05\x06\x07\x08\x07\x08", 8), 0);
}

}  // namespace
