// imgprobe: runs the numbered self-check cases against the engine over the
// disk images FDDA.IMG, FDDB.IMG, HDD0.IMG and HDD1.IMG in the current
// directory. Each case gets a freshly mounted engine; the images keep what
// the cases leave on them.
//
// Usage: imgprobe <case number> | all | ALL
// Exit code 0 when every case run passed, 1 otherwise and after the usage text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "stdio/test/cases.h"
#include "stdio/test/image.h"

using namespace lorvex;

// A row of the case table is a real case while both its fields are set.
static bool IsCaseRow(const tCaseEntry* pCase) { return pCase->pDescription && pCase->pTest; }

[[noreturn]] static void Usage() {
  printf("\nUsage:\n  imgprobe <test case number>\nOR\n  imgprobe all\n");
  printf("Test Cases:\n");
  for (const tCaseEntry* pCase = aCheckCases; IsCaseRow(pCase); pCase++)
    printf("%5u: %s\n", unsigned(pCase->Number), pCase->pDescription);
  printf("\n");
  exit(1);
}

[[noreturn]] static void WrongCaseNumber(const char* pArgument) {
  printf("Wrong test case number %s\n", pArgument);
  Usage();
}

// The first row to run; *pIsAll tells whether the rest of the table follows.
static const tCaseEntry* ChooseCases(const char* pArgument, bool* pIsAll) {
  *pIsAll = strcmp(pArgument, "all") == 0 || strcmp(pArgument, "ALL") == 0;
  if (*pIsAll) return aCheckCases;
  unsigned Number;
  if (sscanf(pArgument, "%u", &Number) != 1) WrongCaseNumber(pArgument);
  for (const tCaseEntry* pCase = aCheckCases; IsCaseRow(pCase); pCase++)
    if (pCase->Number == Number) return pCase;
  WrongCaseNumber(pArgument);
}

// Runs one case between its own mount and unmount; true when it passed.
static bool RunCase(const tCaseEntry* pCase) {
  printf("Test case %u: %s\n", unsigned(pCase->Number), pCase->pDescription);
  if (!stdio_InitFATFS(BIOSDriveAndImageFileName, BIOSDriveAndImageFileNameCount, 0)) {
    printf("Failed to \"mount\" one of FAT disk image files!\n");
    return false;
  }
  bool IsFailed = pCase->pTest() != 0;
  if (!stdio_DoneFATFS()) {
    printf("Failed to unmount one of FAT disk image files!\n");
    IsFailed = true;
  }
  printf(IsFailed ? "Test case failed\n\n" : "Test case passed\n\n");
  return !IsFailed;
}

int main(int argc, char* argv[]) {
  if (argc != 2) Usage();
  bool IsAll;
  const tCaseEntry* pCase = ChooseCases(argv[1], &IsAll);
  unsigned Executed = 0, Passed = 0;
  for (; IsCaseRow(pCase); pCase++) {
    Executed++;
    if (RunCase(pCase)) Passed++;
    if (!IsAll) break;
  }
  printf("\nTest cases:\nExecuted: %u, Passed: %u, Failed: %u\n\n", Executed, Passed, Executed - Passed);
  return Passed == Executed ? 0 : 1;
}
