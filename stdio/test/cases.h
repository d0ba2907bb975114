// The numbered self-check cases of imgprobe and what they share.
//
// Each case drives the engine's public operations on stdio_FATFS (mounted by
// the runner before the case and unmounted after it), compares every result
// code with the one expected, and returns 0 when all of them held or 1 at the
// first that did not, after printing which check it was. A failing case
// cleans nothing up: what it made stays on the images.
#pragma once

#include <stdio.h>

#include <initializer_list>

#include "stdio/FATOps.h"
#include "stdio/test/image.h"

namespace lorvex {

// One row of the case table; a row whose description or function is none ends it.
struct tCaseEntry {
  uint32 Number;
  const char* pDescription;
  int (*pTest)();  // 0 passed, nonzero failed
};

// The 22 cases in the order of a full run, and the end row.
extern const tCaseEntry aCheckCases[];

int TestDir1();   // 101: make and remove one directory
int TestDir2();   // 102: bad names for a new directory
int TestDir3();   // 103: bad names for directory removal
int TestDir4();   // 104: two levels
int TestDir5();   // 105: three levels
int TestDir6();   // 106: current directory and names with dots
int TestDir7();   // 107: many subdirectories in a subdirectory
int TestDir8();   // 108: fill the root directory
int TestDir9();   // 109: walking up and down
int TestDir10();  // 110: a full disk
int TestDir11();  // 111: directory attributes and times
int TestDir12();  // 112: current drive
int TestDir13();  // 113: make D:\LEVEL1 and leave it
int TestDir14();  // 114: find D:\LEVEL1 and remove it
int TestDir15();  // 115: D:\ is empty again
int TestFile1();  // 201: bad names for files
int TestFile2();  // 202: one byte on every drive
int TestFile3();  // 203: reading in chunks
int TestFile4();  // 204: seeking within a file
int TestFile5();  // 205: file attributes and times
int TestFile6();  // 206: the same file opened twice
int TestDirFileMixup1();  // 301: files and directories mixed up

// Case 206's open-file search: the first of its two records that is open and
// matches the entry under the cursor, or none.
tFATFile* TestFile6OpenFileSearch(tFATFS* pFATFS, tReadDirState* pReadDirState,
                                  tpOpenFilesMatchFxn pOpenFilesMatch);

// ---------------------------------------------------------------- checks

// Prints "Error in file `FILE' on line LINE (res=RES)!"; returns 1 (failed).
int CaseFailed(const char* pFileName, uint Line, tIORes Res);

// Ends the case as failed unless Condition holds. Every case keeps the
// result code of its engine calls in a local `res`.
#define CASE_CHECK(Condition)                                           \
  do {                                                                  \
    if (!(Condition)) return CaseFailed(__FILE_NAME__, __LINE__, res);  \
  } while (0)

// Makes the engine call Call, which stores its result code in `res`, and
// ends the case as failed unless that code is Expected.
#define CASE_EXPECT(Expected, Call) \
  do {                              \
    (void)(Call);                   \
    CASE_CHECK(res == (Expected));  \
  } while (0)

// The free-space guard: a case that removes all it made leaves the free
// cluster count of the current drive as it found it.
#define CASE_GUARD_BEGIN \
  tFATFSStatus GuardAtStart; \
  CASE_EXPECT(ior_OK, FAT_statvfs(&stdio_FATFS, &res, "\\", &GuardAtStart))
#define CASE_GUARD_END                                                                  \
  do {                                                                                  \
    tFATFSStatus GuardAtEnd;                                                            \
    CASE_EXPECT(ior_OK, FAT_statvfs(&stdio_FATFS, &res, "\\", &GuardAtEnd));            \
    CASE_CHECK(GuardAtEnd.TotalFreeClusterCount == GuardAtStart.TotalFreeClusterCount); \
  } while (0)

// The time arguments of FAT_utime at both ends of what an entry can hold.
#define CASE_YEAR_MAX 2107, 12, 31, 23, 59, 58
#define CASE_YEAR_MIN 1980, 1, 1, 0, 0, 0

// 1 when the status carries the expected attribute, size and write time.
int HasStatus(const tFATFileStatus* pStatus, uint Attribute, uint32 FileSize, uint Year, uint Month, uint Day,
              uint Hour, uint Minute, uint Second);

// ---------------------------------------------------------------- test files

// Byte k of a test file holds k mod 251.
inline uint8 TestPatternByte(uint32 Offset) { return uint8(Offset % 251); }

// Opens name with "wb" into *pFile and writes Size bytes of the test pattern
// one byte at a time; then closes the file (CloseAfter nonzero) or rewinds it
// and leaves it open. Returns 1 on success; 0 with the failing code in
// *pIORes (ior_PROHIBITED when a write took less than one byte).
int CreateTestFile(tIORes* pIORes, tFATFile* pFile, const char* name, uint32 Size, int CloseAfter);

// The file sizes of the read and seek cases for a cluster size: 0, 1, 511,
// 512, 513, then ClusterSize - 1, ClusterSize, ClusterSize + 1 unless that is
// 512, then 2 and 4 clusters, each minus one, exact and plus one. Fills
// aSizes and returns how many (11 or 14).
inline constexpr uint MaxTestSizesCount = 14;
uint GetTestSizes(uint32 ClusterSize, uint32 aSizes[MaxTestSizesCount]);

}  // namespace lorvex
