// fatxcheck: one engine operation on the self-check image set in the current
// folder, for the cross-checks with mtools. Paths carry their drive letter.
//
//   fatxcheck put PATH        standard input into a new file (written in uneven pieces)
//   fatxcheck cat PATH        the file to standard output
//   fatxcheck ls PATH         one line per entry of the directory: NAME ATTRIBUTE SIZE
//   fatxcheck grow PATH SIZE  a new file of SIZE bytes made by seeking past its end
//   fatxcheck free PATH       "CLUSTERSIZE FREECLUSTERS" of the volume holding PATH
//
// Exit code 0 when the operation and the unmount succeeded; 1 with a message
// on standard error otherwise, 2 on wrong usage.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "stdio/FATOps.h"
#include "stdio/test/image.h"

using namespace lorvex;

static tFATFS* const fs = &stdio_FATFS;

static int Fail(const char* pWhat, const char* pPath, tIORes Res) {
  fprintf(stderr, "fatxcheck: %s %s: result code %u\n", pWhat, pPath, unsigned(Res));
  return 1;
}

static int Put(const char* pPath) {
  tIORes res;
  tFATFile File;
  if (!FAT_fopen(fs, &res, &File, pPath, "wb")) return Fail("open", pPath, res);
  // Pieces of 1 to 1499 bytes, so that writes start and end anywhere in a sector.
  static char aBuf[1500];
  size_t Piece = 1;
  for (size_t Got; (Got = fread(aBuf, 1, Piece, stdin)) > 0; Piece = Piece * 7 % 1499 + 1)
    if (FAT_fwrite(fs, &res, aBuf, 1, Got, &File) != Got) return Fail("write", pPath, res);
  if (!FAT_fclose(fs, &res, &File)) return Fail("close", pPath, res);
  return 0;
}

static int Cat(const char* pPath) {
  tIORes res;
  tFATFile File;
  if (!FAT_fopen(fs, &res, &File, pPath, "rb")) return Fail("open", pPath, res);
  static char aBuf[1000];
  for (size_t Got; (Got = FAT_fread(fs, &res, aBuf, 1, sizeof aBuf, &File)) > 0;)
    fwrite(aBuf, 1, Got, stdout);
  if (res != ior_OK) return Fail("read", pPath, res);
  if (!FAT_fclose(fs, &res, &File)) return Fail("close", pPath, res);
  return 0;
}

static int List(const char* pPath) {
  tIORes res;
  tReadDirState Dir;
  tFATDirectoryEntry Entry;
  char aName[13];
  if (!FAT_opendir(fs, &res, pPath, &Dir)) return Fail("opendir", pPath, res);
  while (FAT_readdir(fs, &res, &Dir, &Entry))
    printf("%s 0x%02X %lu\n", DirEntryNameToASCIIZ(&Entry, aName), unsigned(Entry.Attribute),
           static_cast<unsigned long>(Entry.Size));
  if (res != ior_NO_MORE_FILES) return Fail("readdir", pPath, res);
  return 0;
}

static int Grow(const char* pPath, const char* pSize) {
  tIORes res;
  tFATFile File;
  const uint32 Size = uint32(strtoul(pSize, nullptr, 10));
  if (!FAT_fopen(fs, &res, &File, pPath, "wb")) return Fail("open", pPath, res);
  if (!FAT_fseek(fs, &res, &File, Size)) return Fail("seek", pPath, res);
  if (!FAT_fclose(fs, &res, &File)) return Fail("close", pPath, res);
  return 0;
}

static int Free(const char* pPath) {
  tIORes res;
  tFATFSStatus Status;
  if (!FAT_statvfs(fs, &res, pPath, &Status)) return Fail("statvfs", pPath, res);
  printf("%lu %lu\n", static_cast<unsigned long>(Status.ClusterSize),
         static_cast<unsigned long>(Status.TotalFreeClusterCount));
  return 0;
}

int main(int argc, char* argv[]) {
  const char* pCommand = argc >= 3 ? argv[1] : "";
  int (*pOneArg)(const char*) = !strcmp(pCommand, "put")   ? Put
                                : !strcmp(pCommand, "cat") ? Cat
                                : !strcmp(pCommand, "ls")  ? List
                                : !strcmp(pCommand, "free") ? Free
                                                            : nullptr;
  const bool IsGrow = !strcmp(pCommand, "grow") && argc == 4;
  if (!IsGrow && !(pOneArg && argc == 3)) {
    fprintf(stderr, "usage: fatxcheck put|cat|ls|free PATH, or fatxcheck grow PATH SIZE\n");
    return 2;
  }
  if (!stdio_InitFATFS(BIOSDriveAndImageFileName, BIOSDriveAndImageFileNameCount, 0)) {
    fprintf(stderr, "fatxcheck: cannot mount the image set in this folder\n");
    return 1;
  }
  const int Result = IsGrow ? Grow(argv[2], argv[3]) : pOneArg(argv[2]);
  if (!stdio_DoneFATFS()) {
    fprintf(stderr, "fatxcheck: unmount failed\n");
    return 1;
  }
  return Result;
}
