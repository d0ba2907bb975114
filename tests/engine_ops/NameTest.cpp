// 8.3 names: validation, conversion into entry fields and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stdio/FATOpsInt.h"

namespace opstest {
namespace {

using namespace lorvex;

// One row of the table below: 1 where a validator must accept the name, 0 where it must refuse it,
// for the plain check and for the variant that allows a trailing backslash.
struct NameCase {
  const char* pName;
  int IsValid;
  int IsValidWithSlash;
};

// The rows probe each rule at its edge: 8 name and 3 extension characters pass and one more fails;
// 0x05 and 0xE5 count only as first bytes; and only the slash variant accepts exactly one trailing
// backslash after an otherwise valid name.
const NameCase kNames[] = {
    {"ABCDEFGH.XYZ", 1, 1},
    {"a", 1, 1},
    {"lower.txt", 1, 1},  // lower case is valid; stored upper-cased
    {"FOO.", 1, 1},       // empty extension
    {"ABCDEFGHI", 0, 0},  // 9 name characters
    {"A.BCDE", 0, 0},     // 4 extension characters
    {"A B", 0, 0},        // space
    {".FOO", 0, 0},
    {".", 0, 0},
    {"..", 0, 0},
    {"A.B.C", 0, 0},
    {"A..", 0, 0},
    {"", 0, 0},
    {"1234567890ABCD", 0, 0},  // 14 characters
    {"A/B", 0, 0},             // a slash is an ordinary, invalid character
    {"A*", 0, 0},
    {"A\"", 0, 0},
    {"\x05X", 1, 1},        // 0x05 stands for a leading 0xE5
    {"X\x05", 0, 0},        // ... only first
    {"\xE5X", 0, 0},        // 0xE5 first means deleted
    {"X\xE5", 1, 1},
    {"\x80\xFF", 1, 1},     // bytes 0x80..0xFF pass
    {"\x1F", 0, 0},
    {"NEWDIR\\", 0, 1},     // one trailing backslash with the slash variant
    {"ABCDEFGH.XYZ\\", 0, 1},
    {"NEWDIR\\\\", 0, 0},
    {"\\", 0, 0},
    {"A\\B", 0, 0},
};

TEST(Names, ValidationTable) {
  for (const NameCase& c : kNames) {
    EXPECT_EQ(IsValid8Dot3Name(c.pName), c.IsValid) << "\"" << c.pName << "\"";
    EXPECT_EQ(IsValid8Dot3NameAndSlash(c.pName), c.IsValidWithSlash) << "\"" << c.pName << "\"";
  }
  // A null name is refused by both checks rather than dereferenced.
  EXPECT_EQ(IsValid8Dot3Name(nullptr), 0);
  EXPECT_EQ(IsValid8Dot3NameAndSlash(nullptr), 0);
}

TEST(Names, EveryInvalidCharacterIsRefused) {
  // Each forbidden character is placed between two letters, so no length, first-byte or dot rule
  // can be the cause of the refusal.
  for (const char* p = "\"*+,/:;<=>?[\\]| "; *p; p++) {
    const char aName[] = {'A', *p, 'B', 0};
    EXPECT_EQ(IsValid8Dot3Name(aName), 0) << "'" << *p << "'";
  }
}

TEST(Names, ConversionFillsNameAndExtension) {
  struct {
    const char* pName;
    int IsTrailingSlashAllowed;
    const char* pExpected;  // 11 bytes, or null when refused
  } const kCases[] = {
      {"level1", 0, "LEVEL1     "}, {"a.b", 0, "A       B  "},      {"readme.TxT", 0, "README  TXT"},
      {"FOO.", 0, "FOO        "},   {"NEWDIR\\", 1, "NEWDIR     "}, {"NEWDIR\\", 0, nullptr},
      {"\x05\xE5", 0, "\x05\xE5" "         "}, {"bad name", 0, nullptr},
  };
  for (const auto& c : kCases) {
    tFATDirectoryEntry Entry;
    // Filling the entry with 0x77 shows which bytes the conversion writes: for example "a.b" must
    // become "A", seven spaces, "B" and two spaces.
    std::memset(&Entry, 0x77, sizeof(Entry));
    const int IsDone = _8Dot3NameToDirEntryName(c.pName, &Entry, c.IsTrailingSlashAllowed);
    EXPECT_EQ(IsDone, c.pExpected != nullptr) << c.pName;
    if (c.pExpected) EXPECT_EQ(std::string(reinterpret_cast<char*>(Entry.Name), 11), c.pExpected) << c.pName;
    else EXPECT_EQ(Entry.Name[0], 0x77) << "a refused name leaves the entry untouched";
    // The attribute byte follows the 11 name bytes, so a conversion that writes past the name
    // would change it.
    EXPECT_EQ(Entry.Attribute, 0x77) << "only the name fields change";
  }
}

TEST(Names, EntryNameToText) {
  struct {
    const char* pStored;  // 11 bytes
    const char* pText;
  } const kCases[] = {
      {"LEVEL1     ", "LEVEL1"}, {"README  TXT", "README.TXT"}, {"A       B  ", "A.B"},
      {".          ", "."},      {"..         ", ".."},         {"\x05" "BC     TXT", "\x05" "BC.TXT"},
      {"\xE5" "BC     TXT", ""},  // deleted
  };
  for (const auto& c : kCases) {
    tFATDirectoryEntry Entry{};
    std::memcpy(Entry.Name, c.pStored, 11);
    // Thirteen bytes hold 8 name characters, a dot, 3 extension characters and the terminating
    // zero; the prefilled text shows the buffer is overwritten.
    char aBuf[13] = "garbage";
    EXPECT_EQ(DirEntryNameToASCIIZ(&Entry, aBuf), aBuf);
    EXPECT_STREQ(aBuf, c.pText);
  }
  // An all-zero entry is a free slot and yields an empty name, as the deleted 0xE5 row does.
  tFATDirectoryEntry Free{};
  char aBuf[13] = "x";
  EXPECT_STREQ(DirEntryNameToASCIIZ(&Free, aBuf), "");
  EXPECT_STREQ(DirEntryNameToASCIIZ(nullptr, aBuf), "");
  // With no buffer there is nowhere to write, so null comes back.
  EXPECT_EQ(DirEntryNameToASCIIZ(&Free, nullptr), nullptr);
}

TEST(Names, HarmlessLastDot) {
  struct {
    const char* pName;
    int Expected;
  } const kCases[] = {{"", 0},          {".", 0},           {"..", 0}, {"A.", 1},
                      {"FILE.TXT.", 1}, {"FILE.TXT..", 1}, {"A", 0},  {"AB", 0}};
  // A trailing dot counts as harmless after any other name, even after another dot, but "." and
  // ".." themselves do not count.
  for (const auto& c : kCases) EXPECT_EQ(IsHarmlessLastDot(c.pName, int(std::strlen(c.pName))), c.Expected) << c.pName;
}

TEST(Names, Upcase) {
  EXPECT_EQ(upcase('a'), 'A');
  EXPECT_EQ(upcase('z'), 'Z');
  EXPECT_EQ(upcase('A'), 'A');
  // '{' follows 'z' in ASCII, so only 'a' to 'z' are shifted; bytes above 0x7F stay as they are.
  EXPECT_EQ(upcase('{'), '{');
  EXPECT_EQ(upcase(char(0xE5)), char(0xE5));
}

}  // namespace
}  // namespace opstest
