// The file utilities: wildcard matching, path split, the match iterator and
// file copy.
#include <string>
#include <utility>
#include <vector>

#include "MtchIter.h"
#include "fcpy.h"
#include "fnmatch/myfnmtch.h"
#include "host/biosdisk.h"
#include "pathsplt.h"
#include "tests/files/FileLayerTest.h"
#include "time/time.h"

namespace lorvex {
namespace {

// ---------------------------------------------------------------- fnmatch

TEST(Fnmatch, Cases) {
  const struct {
    const char* pPattern;
    int Flags;
    const char* pText;
    int Result;  // 0 match, 1 no match
  } aCases[] = {
      {"*.*", 9, "A.TXT", 0},
      {"*.*", 9, "B.", 0},
      {"*.*", 9, "B", 1},
      {"*.txt", 8, "A.TXT", 0},
      {"*.txt", 0, "A.TXT", 1},
      {"[]A]", 0, "]", 0},
      {"[]A]", 0, "A", 0},
      {"[!A-C]", 0, "D", 0},
      {"[!A-C]", 0, "B", 1},
      {"[A-]", 0, "-", 0},
      {"[A-C", 0, "A", 1},  // no closing bracket
      {"[a-c]", 8, "B", 0},
      {"[a-c]", 0, "B", 1},
      {"A\\B", 1, "A/B", 0},
      {"A\\B", 1, "A\\B", 0},
      {"A\\B", 0, "AB", 0},  // the backslash before B is dropped
      {"A\\*", 0, "A*", 0},  // an escaped star is a star
      {"A\\*", 0, "AB", 1},
      {"*", 2, "DIR\\FILE", 1},
      {"*/*", 2, "DIR\\FILE", 0},
      {"*\\*", 3, "DIR\\FILE", 0},
      {"*\\*", 2, "DIR\\FILE", 1},  // star, then a literal star
      {"D*/F?LE", 2, "DIR/FILE", 0},
      {"*E", 2, "DIR\\FILE", 1},  // the star never crosses a separator
      {"*E", 0, "DIR\\FILE", 0},
      {"?", 2, "/", 1},
      {"[/]", 2, "/", 1},
      {"?", 0, "", 1},
      {"", 0, "", 0},
      {"*", 0, "", 0},
      {"AB\\", 0, "AB", 0},  // a trailing backslash is ignored
      {"A?C*", 9, "abcdef", 0},
      {"A*B*C", 0, "AxxBxxBxC", 0},
  };
  for (const auto& Case : aCases)
    EXPECT_EQ(fnmatch(Case.pPattern, Case.pText, Case.Flags), Case.Result)
        << "fnmatch(\"" << Case.pPattern << "\", \"" << Case.pText << "\", " << Case.Flags << ")";
}

TEST(Fnmatch, BracketExpressionReturnsThePositionPastTheSet) {
  const char* pSet = "A-C]rest";
  EXPECT_EQ(BracketExpMatch(pSet, 'B', 0), pSet + 4);
  EXPECT_EQ(BracketExpMatch(pSet, 'D', 0), nullptr);
  const char* pNegated = "!x]";
  EXPECT_EQ(BracketExpMatch(pNegated, 'y', 0), pNegated + 3);
  EXPECT_EQ(BracketExpMatch(pNegated, 'x', 0), nullptr);
  EXPECT_EQ(BracketExpMatch("xyz", 'x', 0), nullptr);  // the pattern ends before the ]
}

// ---------------------------------------------------------------- pathsplit

TEST(Pathsplit, Cases) {
  const struct {
    const char *pPath, *pDir, *pName;
  } aCases[] = {
      {"A:\\DOC\\*.TXT", "A:\\DOC\\", "*.TXT"}, {"A:\\*.*", "A:\\", "*.*"}, {"A:*.*", "A:", "*.*"},
      {"FILE.TXT", ".", "FILE.TXT"},            {"..", "..", ""},          {".", ".", ""},
      {"C:", "C:", ""},                         {"A:/X/", "A:/X/", ""},    {"A:\\B/C", "A:\\B/", "C"},
      {"", ".", ""},
  };
  for (const auto& Case : aCases) {
    char aDir[32] = "?", aName[32] = "?";
    EXPECT_EQ(pathsplit(Case.pPath, aDir, aName), 0);
    EXPECT_STREQ(aDir, Case.pDir) << Case.pPath;
    EXPECT_STREQ(aName, Case.pName) << Case.pPath;
  }
  char aBuf[8];
  EXPECT_EQ(pathsplit(nullptr, aBuf, aBuf), -1);
  EXPECT_EQ(pathsplit("A", nullptr, aBuf), -1);
  EXPECT_EQ(pathsplit("A", aBuf, nullptr), -1);
}

// ---------------------------------------------------------------- MatchIterator and fcpy

class Utilities : public filetest::FileLayer {
 protected:
  void SetUp() override {
    FileLayer::SetUp();
    Floppy = AddFloppy(0x00);
    Disk = AddHardDisk(0x80, 40, 32);
    Mount();
    Seen().clear();
  }
  // What the iterator handed over: full path, name, mode, size.
  struct Call {
    std::string FullPath, Name;
    uint Mode;
    uint32 Size;
    bool operator==(const Call&) const = default;
  };
  static std::vector<Call>& Seen() {
    static std::vector<Call> Calls;
    return Calls;
  }
  static void Record(char* FullPath, char* Name, struct stat* pStat) {
    Seen().push_back({FullPath, Name, pStat->st_mode, pStat->st_size});
  }
  std::string Floppy, Disk;
};

TEST_F(Utilities, MatchIteratorCallsBackForEveryMatchingEntry) {
  ASSERT_EQ(mkdir("FOO"), 0);
  WriteFile("BAR.TXT", "bar");
  WriteFile("FOO\\X.C", "x");
  EXPECT_EQ(MatchIterator("*.*", 192, Record), 0);
  EXPECT_EQ(Seen(), (std::vector<Call>{{".\\FOO", "FOO", 0x4140, 0}, {".\\BAR.TXT", "BAR.TXT", 0x8180, 3}}));

  Seen().clear();
  EXPECT_EQ(MatchIterator("a:\\foo\\*", 192, Record), 0);  // case-insensitive; "." and ".." are entries too
  EXPECT_EQ(Seen(), (std::vector<Call>{{"a:\\foo\\.", ".", 0x4140, 0},
                                       {"a:\\foo\\..", "..", 0x4140, 0},
                                       {"a:\\foo\\X.C", "X.C", 0x8180, 1}}));

  Seen().clear();
  EXPECT_EQ(MatchIterator("A:*.TXT", 192, Record), 0);  // no separator after the colon
  EXPECT_EQ(Seen(), (std::vector<Call>{{"A:BAR.TXT", "BAR.TXT", 0x8180, 3}}));
}

TEST_F(Utilities, MatchIteratorLimitsAndFailures) {
  ASSERT_EQ(mkdir("FOO"), 0);
  EXPECT_EQ(MatchIterator("FOO", 192, Record), 1);  // a directory: nothing walked
  EXPECT_EQ(MatchIterator("*.XYZ", 192, Record), 0);
  EXPECT_EQ(MatchIterator("NOWHERE\\*.*", 192, Record), -1);
  EXPECT_TRUE(Seen().empty());

  // 180 characters leave no room for a name in 192; 179 do.
  std::string Long179 = "FOO";
  while (Long179.size() < 175) Long179 += "\\.";
  Long179 += "\\*.*";
  ASSERT_EQ(Long179.size(), 179u);
  EXPECT_EQ(MatchIterator((Long179 + "*").c_str(), 192, Record), -1);
  EXPECT_EQ(MatchIterator(Long179.c_str(), 192, Record), 0);
  EXPECT_EQ(Seen().size(), 2u);  // FOO's "." and ".."

}

TEST_F(Utilities, CopyCarriesTimeAndReadOnlyState) {
  std::string Data;
  for (int i = 0; i < 70000; i++) Data += char(i * 7);
  WriteFile("SRC.BIN", Data);
  WriteFile("W.TXT", "writable");
  struct tm Time = {};
  Time.tm_year = 99, Time.tm_mon = 11, Time.tm_mday = 31, Time.tm_hour = 23, Time.tm_min = 59, Time.tm_sec = 58;
  const utimbuf Times = {0, mktime(&Time)};
  ASSERT_EQ(utime("SRC.BIN", &Times), 0);
  ASSERT_EQ(chmod("SRC.BIN", 0x100), 0);

  EXPECT_EQ(fcpy("A:\\SRC.BIN", "C:\\DST.BIN", nullptr, 4096), 0);
  char aBuf[100];
  EXPECT_EQ(fcpy("W.TXT", "C:\\W.TXT", aBuf, sizeof aBuf), 0);
  struct stat Stat;
  ASSERT_EQ(stat("C:\\DST.BIN", &Stat), 0);
  EXPECT_EQ(Stat.st_mode, 0x8100u);  // read-only like the source
  EXPECT_EQ(Stat.st_mtime, Times.modtime);
  ASSERT_EQ(stat("C:\\W.TXT", &Stat), 0);
  EXPECT_EQ(Stat.st_mode, 0x8180u);
  ASSERT_EQ(stdio_FlushFATFS(), 1);

  const auto Bytes = McopyOut(Disk, "DST.BIN");
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), Data);
  EXPECT_NE(Mtools(Disk, "mdir", "::DST.BIN").Output.find("1999-12-31  23:59"), std::string::npos)
      << Mtools(Disk, "mdir", "::DST.BIN").Output;
  EXPECT_NE(Mtools(Disk, "mattrib", "::DST.BIN").Output.find("R"), std::string::npos);
}

TEST_F(Utilities, CopyFailuresLeaveNothingBehindAndLoseNothing) {
  WriteFile("SRC.TXT", "source");
  WriteFile("OLD.TXT", "precious");

  EXPECT_EQ(fcpy("SRC.TXT", "NEW.TXT", nullptr, 0), -1);  // no buffer size, even with a buffer
  EXPECT_EQ(LibErrno(), ENOMEM);
  char aBuf[4];
  EXPECT_EQ(fcpy("SRC.TXT", "NEW.TXT", aBuf, 0), -1);
  EXPECT_EQ(LibErrno(), ENOMEM);
  EXPECT_EQ(access("NEW.TXT", 0), -1);

  // A source that cannot be opened leaves an existing destination as it was.
  EXPECT_EQ(fcpy("MISSING.TXT", "OLD.TXT", nullptr, 4096), -1);
  EXPECT_EQ(LibErrno(), ENOENT);
  EXPECT_EQ(ReadFile("OLD.TXT"), "precious");

  // So does copying a file onto itself: its second open is refused.
  EXPECT_EQ(fcpy("OLD.TXT", "A:\\OLD.TXT", nullptr, 4096), -1);
  EXPECT_EQ(LibErrno(), EACCES);
  EXPECT_EQ(ReadFile("OLD.TXT"), "precious");
}

TEST_F(Utilities, CopyOntoAFullVolumeRemovesThePartialDestination) {
  // 1000 KB of data onto a 720 KB floppy in drive B:.
  filetest::Unmount();  // the fixture's drives give way; their images are still checked
  AddFloppy(0x00, 1440);
  AddFloppy(0x01, 720);
  Mount();
  WriteFile("A:\\BIG.BIN", std::string(1000 * 1024, 'x'));
  WriteFile("B:\\KEEP.TXT", "keep");
  struct stat Stat;
  ASSERT_EQ(stat("A:\\BIG.BIN", &Stat), 0);
  ASSERT_EQ(chmod("A:\\BIG.BIN", 0), 0);  // a read-only source: the failed copy must still go
  EXPECT_EQ(fcpy("A:\\BIG.BIN", "B:\\BIG.BIN", nullptr, 4096), -1);
  EXPECT_EQ(LibErrno(), ENOSPC);
  EXPECT_EQ(access("B:\\BIG.BIN", 0), -1);
  EXPECT_EQ(ReadFile("B:\\KEEP.TXT"), "keep");
  EXPECT_EQ(stdio_FlushFATFS(), 1);
}

// A disk that fails under the copy: the copy reports it and leaves no
// destination behind, whether the source cannot be read to its end or the
// destination's last sector cannot be written back at its close.
TEST_F(Utilities, CopyReportsDiskFailuresAndRemovesTheDestination) {
  filetest::Unmount();
  AddFloppy(0x00, 1440);  // data from sector 33, one sector per cluster
  AddFloppy(0x01, 720);   // data from sector 14
  Mount();
  WriteFile("A:\\LONG.BIN", std::string(100 * 1024, 'l'));
  WriteFile("A:\\SHORT.TXT", "short");
  ASSERT_EQ(stdio_FlushFATFS(), 1);

  BIOS_SetFailingSectors(0x00, 100, NoFailingSector);  // LONG.BIN's middle cannot be read
  EXPECT_EQ(fcpy("A:\\LONG.BIN", "B:\\LONG.BIN", nullptr, 4096), -1);
  EXPECT_EQ(LibErrno(), EIO);
  BIOS_SetFailingSectors(0x00, NoFailingSector, NoFailingSector);
  EXPECT_EQ(access("B:\\LONG.BIN", 0), -1);

  BIOS_SetFailingSectors(0x01, NoFailingSector, 14);  // no data sector of B: can be written
  EXPECT_EQ(fcpy("A:\\SHORT.TXT", "B:\\SHORT.TXT", nullptr, 4096), -1);
  EXPECT_EQ(LibErrno(), EIO);
  BIOS_SetFailingSectors(0x01, NoFailingSector, NoFailingSector);
  EXPECT_EQ(access("B:\\SHORT.TXT", 0), -1);
  EXPECT_EQ(stdio_FlushFATFS(), 1);
}

}  // namespace
}  // namespace lorvex
