// Cases 101 to 115: directories, names, the current directory and drive,
// directory listings, a full root directory and a full disk.
//
// They expect drive A: to be current with an empty root directory of 224
// entries and 512-byte clusters, and drive D: to exist with an empty root.
#include <string.h>

#include "stdio/test/cases.h"

namespace lorvex {

// Every case uses the one mounted instance, so the current drive and directory carry over from one
// case to the next.
static tFATFS* const fs = &stdio_FATFS;

// mkdir with the default mode of the cases.
static int MakeDir(tIORes* pIORes, const char* pPath) { return FAT_mkdir(fs, pIORes, pPath, mt_S_IWUSR); }

// "%u" of Number, in a buffer that lives until the next call.
static const char* NumberName(uint Number) {
  // The buffer is static so that the returned pointer outlives the call. Each call overwrites it,
  // so a result must be used before the next call.
  static char aName[16];
  snprintf(aName, sizeof aName, "%u", Number);
  return aName;
}

// ---------------------------------------------------------------- 101 to 105

int TestDir1() {
  tIORes res;
  CASE_GUARD_BEGIN;
  // Removing a missing directory twice gives the same answer, showing that a failed rmdir changes
  // nothing.
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1"));
  // A second mkdir of an existing name reports the directory as found and makes no duplicate.
  CASE_EXPECT(ior_DIR_FOUND, MakeDir(&res, "level1"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1"));
  // The name is made again after its removal, so a freed entry can be used again.
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_GUARD_END;
  return 0;
}

int TestDir2() {
  static const char* const apBadNames[] = {
      "", "\xE5", "a\x05", "..",
      "\"", "*", "+", ",", "/", ":", ";", "<", "=", ">", "?", "[", "]", "|", " ",
      "blah .txt", "blah. c", "c . c", "a b", "c.d e", ".txt", ".text", "text.text", "a..",
      "123456789", "1234567890AB", "1234567890ABC", "1234567890ABCD",
  };
  tIORes res;
  CASE_GUARD_BEGIN;
  // A null path is an argument error, unlike the names below, which are all refused as names.
  CASE_EXPECT(ior_INVALID_ARGUMENT, MakeDir(&res, nullptr));
  // Each name must fail as a name, with ior_BAD_NAME, and never reach a lookup that would report
  // ior_NOT_FOUND.
  for (const char* pName : apBadNames) CASE_EXPECT(ior_BAD_NAME, MakeDir(&res, pName));
  // The root and "." name directories that exist, so mkdir reports them as found rather than as
  // bad names.
  CASE_EXPECT(ior_DIR_FOUND, MakeDir(&res, "\\"));
  CASE_EXPECT(ior_DIR_FOUND, MakeDir(&res, "."));
  CASE_GUARD_END;
  return 0;
}

int TestDir3() {
  tIORes res;
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_INVALID_ARGUMENT, FAT_rmdir(fs, &res, nullptr));
  CASE_EXPECT(ior_BAD_NAME, FAT_rmdir(fs, &res, ""));
  // The root, and "." while the root is current, cannot be removed.
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "\\"));
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "."));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, ".."));
  // rmdir looks " " up and does not find it, while mkdir in TestDir2 refuses the same name as bad.
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, " "));
  CASE_GUARD_END;
  return 0;
}

int TestDir4() {
  tIORes res;
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1\\level2"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1\\level2"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1\\level2"));
  CASE_EXPECT(ior_DIR_FOUND, MakeDir(&res, "level1\\level2"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1\\level2"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1\\level2"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1\\level2"));
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "level1"));  // not empty
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1\\level2"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_GUARD_END;
  return 0;
}

int TestDir5() {
  tIORes res;
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1\\level2"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_DIR_FOUND, MakeDir(&res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_rmdir(fs, &res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "level1\\level2"));
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "level1"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1\\level2"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_GUARD_END;
  return 0;
}

// ---------------------------------------------------------------- 106: current directory, dots

int TestDir6() {
  tIORes res;
  char aCwd[128];
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "a:", 0));
  CASE_EXPECT(ior_OK, FAT_getcwd(fs, &res, aCwd, sizeof aCwd));
  // The root is written as the upper-case drive letter, a colon and one backslash.
  CASE_CHECK(strcmp(aCwd, "A:\\") == 0);

  CASE_EXPECT(ior_OK, MakeDir(&res, "\x05\xE5"));  // 0x05 first stands for a leading 0xE5
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "\x05\xE5"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "a.b"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "a.b"));

  CASE_EXPECT(ior_OK, MakeDir(&res, "level1\\"));  // a trailing backslash is accepted
  // "level" is a prefix of LEVEL1 and "level11" extends it. Both miss, so path parts must match
  // whole names.
  CASE_EXPECT(ior_NOT_FOUND, FAT_chdir(fs, &res, "level", 0));
  CASE_EXPECT(ior_NOT_FOUND, FAT_chdir(fs, &res, "level11\\", 0));
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "level1\\", 0));
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "a:", 1));  // stays in A:\LEVEL1

  // Neither the current directory nor the root can be removed.
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "\\level1"));
  // The absolute path and this relative one both reach the current directory A:\LEVEL1, and both
  // are refused.
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "..\\level1"));
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "."));
  // From A:\LEVEL1, ".." is the root, refused like "\\".
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, ".."));
  CASE_EXPECT(ior_OK, FAT_getcwd(fs, &res, aCwd, sizeof aCwd));
  // Below the root, getcwd ends without a backslash and gives names in upper case.
  CASE_CHECK(strcmp(aCwd, "A:\\LEVEL1") == 0);

  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "..", 0));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  // A letter with no drive behind it, and the character after 'Z', are bad names rather than
  // missing paths.
  CASE_EXPECT(ior_BAD_NAME, FAT_chdir(fs, &res, "z:", 0));
  CASE_EXPECT(ior_BAD_NAME, FAT_chdir(fs, &res, "[:", 0));
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "a:", 1));

  CASE_EXPECT(ior_OK, MakeDir(&res, "level1.dir"));
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "level1.dir", 0));
  char* pCwd = FAT_getcwd(fs, &res, aCwd, sizeof aCwd);
  // On success getcwd returns the caller's buffer itself.
  CASE_CHECK(res == ior_OK && pCwd == aCwd && strcmp(aCwd, "A:\\LEVEL1.DIR") == 0);
  // "A:\LEVEL1.DIR" takes 13 characters and its terminating zero.
  pCwd = FAT_getcwd(fs, &res, aCwd, 13);
  // The size counts the terminating zero. 13 bytes hold only the 13 characters, so getcwd refuses
  // and returns null, and 14 is the smallest size that works.
  CASE_CHECK(res == ior_ARGUMENT_OUT_OF_RANGE && pCwd == nullptr);
  pCwd = FAT_getcwd(fs, &res, aCwd, 14);
  CASE_CHECK(res == ior_OK && pCwd == aCwd && strcmp(aCwd, "A:\\LEVEL1.DIR") == 0);
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "..", 0));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1.dir"));
  CASE_GUARD_END;
  return 0;
}

// ---------------------------------------------------------------- 107 to 109

int TestDir7() {
  tIORes res;
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1"));
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "level1", 0));
  // There are 257 directories plus "." and "..", 259 entries in all. At 16 entries per 512-byte
  // cluster, level1 must grow to 17 clusters.
  for (uint i = 0; i <= 256; i++) CASE_EXPECT(ior_OK, MakeDir(&res, NumberName(i)));
  // Removing them in creation order empties the grown directory, so level1 can be removed
  // afterwards.
  for (uint i = 0; i <= 256; i++) CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, NumberName(i)));
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "..", 0));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_GUARD_END;
  return 0;
}

// Lists "." expecting exactly the directories named 0 to Count - 1 in that
// order (twice, with a rewind between). Returns 0 when the listing matched.
static int CheckNumberedListing(uint Count) {
  tIORes res;
  tReadDirState Dir;
  tFATDirectoryEntry Entry;
  char aName[13];
  // One cursor serves both passes. Only the rewind between them brings it back to the first entry.
  CASE_EXPECT(ior_OK, FAT_opendir(fs, &res, ".", &Dir));
  for (int Pass = 0; Pass < 2; Pass++) {
    if (Pass == 1) CASE_EXPECT(ior_OK, FAT_rewinddir(fs, &res, &Dir));
    for (uint i = 0; i < Count; i++) {
      CASE_EXPECT(ior_OK, FAT_readdir(fs, &res, &Dir, &Entry));
      // NumberName(i) overwrites its buffer on each call, so this comparison must finish before
      // the next name is made.
      CASE_CHECK(DirEntryNameToASCIIZ(&Entry, aName) == aName && strcmp(aName, NumberName(i)) == 0);
    }
  }
  // The end is checked only after both passes. The root has no "." or "..", so exactly Count
  // entries come before it.
  CASE_EXPECT(ior_NO_MORE_FILES, FAT_readdir(fs, &res, &Dir, &Entry));
  CASE_EXPECT(ior_OK, FAT_closedir(fs, &res, &Dir));
  return 0;
}

// Opens ".", expects it empty and closes it. Returns 0 when it was.
static int CheckEmptyListing() {
  tIORes res;
  tReadDirState Dir;
  tFATDirectoryEntry Entry;
  CASE_EXPECT(ior_OK, FAT_opendir(fs, &res, ".", &Dir));
  CASE_EXPECT(ior_NO_MORE_FILES, FAT_readdir(fs, &res, &Dir, &Entry));
  CASE_EXPECT(ior_OK, FAT_closedir(fs, &res, &Dir));
  return 0;
}

int TestDir8() {
  tIORes res;
  tReadDirState Dir;
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_NOT_FOUND, FAT_opendir(fs, &res, "blah", &Dir));
  // The case needs an empty root to start with and stops at once when it is not.
  if (CheckEmptyListing()) return 1;

  // Fill the root directory; the first refusal must be for lack of space.
  uint Count = 0;
  for (;; Count++) {
    // The result is read from res and not through CASE_EXPECT, because the refusal that ends the
    // loop is expected.
    MakeDir(&res, NumberName(Count));
    if (res == ior_NO_SPACE) break;
    CASE_CHECK(res == ior_OK);
  }
  // The loop breaks before Count is incremented, so Count is the number of directories that were
  // made, named 0 to Count - 1.
  if (CheckNumberedListing(Count)) return 1;
  for (uint i = 0; i < Count; i++) CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, NumberName(i)));
  if (CheckEmptyListing()) return 1;
  // 224 is the root size the cases assume. With no "." or ".." in the root, every entry holds a
  // numbered directory.
  CASE_CHECK(Count == 224);

  // The freed entries are taken again.
  uint Made = 0;
  for (; Made < Count; Made++) {
    MakeDir(&res, NumberName(Made));
    // Either all Count names are made again, or only the last is refused for space. Made then
    // counts the directories to remove.
    if (res == ior_NO_SPACE && Made == Count - 1) break;
    CASE_CHECK(res == ior_OK);
  }
  for (uint i = 0; i < Made; i++) CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, NumberName(i)));
  CASE_GUARD_END;
  return 0;
}

int TestDir9() {
  // Each row goes down three levels and back up three: by three single "..", by "..\\.." then
  // "..", and by ".." then "..\\..".
  static const char* const apChdirs[] = {
      "level1\\level2\\level3", "..", "..", "..",
      "level1\\level2\\level3", "..\\..", "..",
      "level1\\level2\\level3", "..", "..\\..",
  };
  tIORes res;
  char aCwd[128];
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1\\level2"));
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1\\level2\\level3"));
  for (const char* pPath : apChdirs) CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, pPath, 0));
  CASE_EXPECT(ior_OK, FAT_getcwd(fs, &res, aCwd, sizeof aCwd));
  // After all ten changes the current directory must be the root again.
  CASE_CHECK(strcmp(aCwd, "A:\\") == 0);
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1\\level2\\level3"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1\\level2"));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_GUARD_END;
  return 0;
}

// ---------------------------------------------------------------- 110: a full disk

// "level1\N"
static const char* Level1FileName(uint Number) {
  // Like NumberName, this is one static buffer that each call overwrites.
  static char aName[24];
  snprintf(aName, sizeof aName, "level1\\%u", Number);
  return aName;
}

// Makes Name a file of Size bytes by seeking past its end. Returns 0 on success.
static int MakeFileBySeek(const char* pName, uint32 Size) {
  tIORes res;
  tFATFile File;
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, pName, "wb"));
  // Nothing is written, so the file's size comes from this seek alone. A Size of 0 leaves an empty
  // file.
  CASE_EXPECT(ior_OK, FAT_fseek(fs, &res, &File, Size));
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));
  return 0;
}

// One pass of case 110: fill the disk with huge0000 (and huge0001 holding
// SmallSize bytes), then fill level1's one cluster with empty files.
static int FillDiskPass(int Pass) {
  tIORes res;
  tFATFile File;
  tFATFSStatus Status;
  // huge0000 is created before the free count is read, so the count is what remains for its data.
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, "huge0000", "wb"));
  CASE_EXPECT(ior_OK, FAT_statvfs(fs, &res, "\\", &Status));
  const uint32 Free = Status.TotalFreeClusterCount;
  // For example, 2000 free clusters of 512 bytes give 1,024,000 bytes. The check below catches a
  // product that wrapped past 32 bits.
  uint32 HugeSize = Free * Status.ClusterSize;
  CASE_CHECK(Free != 0 && HugeSize / Free == Status.ClusterSize);  // no overflow
  // At least two clusters are needed so that pass 1 can move one to huge0001 and still leave
  // huge0000 more than empty.
  CASE_CHECK(HugeSize >= 2 * Status.ClusterSize);
  uint32 SmallSize = 0;
  if (Pass == 1) {
    // With 2000 free clusters of 512 bytes, pass 1 gives huge0000 1999 × 512 = 1,023,488 bytes and
    // huge0001 512. Pass 0 gives everything to huge0000 and leaves huge0001 empty.
    HugeSize -= Status.ClusterSize;
    SmallSize = Status.ClusterSize;
  }
  CASE_EXPECT(ior_OK, FAT_fseek(fs, &res, &File, HugeSize));
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));
  if (MakeFileBySeek("huge0001", SmallSize)) return 1;
  if (Pass == 1)
    for (int Again = 0; Again < 2; Again++) {  // a full disk can be refilled
      // Unlinking frees exactly the clusters that huge0000 held, and making it again at the same
      // size must fill the disk again, twice over.
      CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, "huge0000"));
      if (MakeFileBySeek("huge0000", HugeSize)) return 1;
    }

  // The disk is full: level1 keeps its one cluster of 16 entries, "." and ".." among them.
  uint Count = 0;
  for (;; Count++) {
    // The result is read from res because the loop ends on the expected ior_NO_SPACE, once level1
    // cannot grow past its cluster.
    FAT_fopen(fs, &res, &File, Level1FileName(Count), "wb");
    if (res == ior_NO_SPACE) break;
    CASE_CHECK(res == ior_OK);
    CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));
  }
  // 16 entries, less "." and "..", leave room for 14 files.
  CASE_CHECK(Count == 14);

  tReadDirState Dir;
  tFATDirectoryEntry Entry;
  char aName[13];
  CASE_EXPECT(ior_OK, FAT_opendir(fs, &res, "level1", &Dir));
  for (uint i = 0; i < Count;) {
    CASE_EXPECT(ior_OK, FAT_readdir(fs, &res, &Dir, &Entry));
    DirEntryNameToASCIIZ(&Entry, aName);
    // Dot entries are skipped without advancing i, so 16 reads are needed to match the 14 names.
    if (aName[0] == '.') continue;
    CASE_CHECK(strcmp(aName, NumberName(i)) == 0);
    i++;
  }
  CASE_EXPECT(ior_NO_MORE_FILES, FAT_readdir(fs, &res, &Dir, &Entry));
  CASE_EXPECT(ior_OK, FAT_closedir(fs, &res, &Dir));

  for (uint i = 0; i < Count; i++) CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, Level1FileName(i)));
  CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, "huge0001"));
  // Removing both huge files returns the disk to its free state before the next pass.
  CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, "huge0000"));
  return 0;
}

int TestDir10() {
  tIORes res;
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, MakeDir(&res, "level1"));
  // A nonzero result from a pass ends the case at once, before level1 is removed.
  for (int Pass = 0; Pass < 2; Pass++)
    if (FillDiskPass(Pass)) return 1;
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_GUARD_END;
  return 0;
}

// ---------------------------------------------------------------- 111: attributes and times

int TestDir11() {
  tIORes res;
  tFATFileStatus Status;
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "\\", &Status));
  // The root reports the directory and read-only attributes with CASE_YEAR_MIN, which is why every
  // change to it below is refused.
  CASE_CHECK(HasStatus(&Status, dea_DIRECTORY | dea_READ_ONLY, 0, CASE_YEAR_MIN));
  CASE_EXPECT(ior_OK, FAT_access(fs, &res, "\\", am_F_OK));
  CASE_EXPECT(ior_OK, FAT_access(fs, &res, "\\", tAccessMode(am_R_OK | am_X_OK)));
  CASE_EXPECT(ior_PROHIBITED, FAT_access(fs, &res, "\\", am_W_OK));
  CASE_EXPECT(ior_PROHIBITED, FAT_utime(fs, &res, "\\", CASE_YEAR_MAX));
  CASE_EXPECT(ior_PROHIBITED, FAT_chmod(fs, &res, "\\", mt_S_IRWXU));

  CASE_EXPECT(ior_NOT_FOUND, FAT_utime(fs, &res, "level1", CASE_YEAR_MAX));
  CASE_EXPECT(ior_NOT_FOUND, FAT_chmod(fs, &res, "level1", mt_S_IRWXU));
  CASE_EXPECT(ior_NOT_FOUND, FAT_access(fs, &res, "level1", am_R_OK));
  CASE_EXPECT(ior_NOT_FOUND, FAT_stat(fs, &res, "level1", &Status));

  CASE_EXPECT(ior_OK, MakeDir(&res, "level1"));
  // A new writable directory passes every one of the eight access modes.
  for (uint Mode = 0; Mode <= 7; Mode++) CASE_EXPECT(ior_OK, FAT_access(fs, &res, "level1", tAccessMode(Mode)));
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "level1", &Status));
  CASE_CHECK(Status.Attribute == dea_DIRECTORY && Status.FileSize == 0);

  // Without the write bit the directory becomes read-only, and a read-only directory cannot be
  // removed.
  CASE_EXPECT(ior_OK, FAT_chmod(fs, &res, "level1", tModeT(mt_S_IRUSR | mt_S_IXUSR)));
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "level1", &Status));
  CASE_CHECK(Status.Attribute == (dea_DIRECTORY | dea_READ_ONLY) && Status.FileSize == 0);
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "level1"));
  for (uint Mode : {4u, 1u, 0u, 5u}) CASE_EXPECT(ior_OK, FAT_access(fs, &res, "level1", tAccessMode(Mode)));
  // The four modes that contain 2 are refused, and the four without it pass.
  for (uint Mode : {2u, 6u, 3u, 7u}) CASE_EXPECT(ior_PROHIBITED, FAT_access(fs, &res, "level1", tAccessMode(Mode)));
  // As with the root, a read-only directory's time cannot be set.
  CASE_EXPECT(ior_PROHIBITED, FAT_utime(fs, &res, "level1", CASE_YEAR_MAX));

  CASE_EXPECT(ior_OK, FAT_chmod(fs, &res, "level1", mt_S_IRWXU));
  // After write access is given back, utime is accepted and both time limits can be stored and
  // read back.
  CASE_EXPECT(ior_OK, FAT_utime(fs, &res, "level1", CASE_YEAR_MAX));
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "level1", &Status));
  CASE_CHECK(HasStatus(&Status, dea_DIRECTORY, 0, CASE_YEAR_MAX));
  CASE_EXPECT(ior_OK, FAT_utime(fs, &res, "level1", CASE_YEAR_MIN));
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "level1", &Status));
  CASE_CHECK(HasStatus(&Status, dea_DIRECTORY, 0, CASE_YEAR_MIN));

  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  // Mode 0 has no write bit, so the directory is made read-only and must be made writable before
  // rmdir.
  CASE_EXPECT(ior_OK, FAT_mkdir(fs, &res, "level1", tModeT(0)));  // created read-only
  CASE_EXPECT(ior_PROHIBITED, FAT_rmdir(fs, &res, "level1"));
  CASE_EXPECT(ior_OK, FAT_chmod(fs, &res, "level1", mt_S_IRWXU));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_GUARD_END;
  return 0;
}

// ---------------------------------------------------------------- 112: current drive

int TestDir12() {
  tIORes res;
  uint Drive = 0;
  CASE_GUARD_BEGIN;
  FAT_dos_getdrive(fs, &res, &Drive);
  // The cases assume drive A: is current and is reported as 1.
  CASE_CHECK(res == ior_OK && Drive == 1);
  CASE_EXPECT(ior_OK, FAT_dos_setdrive(fs, &res, Drive, nullptr));
  // All three values are refused, and the current drive stays at 1.
  for (uint Bad : {0u, 26u, 27u}) CASE_EXPECT(ior_ARGUMENT_OUT_OF_RANGE, FAT_dos_setdrive(fs, &res, Bad, nullptr));
  FAT_dos_getdrive(fs, &res, &Drive);
  CASE_CHECK(res == ior_OK && Drive == 1);
  CASE_GUARD_END;

  char aRoot[] = "A:\\";
  for (char Letter = 'A'; Letter <= 'Z'; Letter++) {
    aRoot[0] = Letter;
    tFATFSStatus Status;
    FAT_statvfs(fs, &res, aRoot, &Status);
    // A letter with no drive gives a bad name, so the walk skips it and prints each drive that
    // exists.
    if (res == ior_BAD_NAME) continue;  // no such drive
    CASE_CHECK(res == ior_OK);
    // The casts match %lu, which reads a long in the formatting engine.
    printf("Disk '%c':\n  ClusterSize: %lu\n  TotalClusterCount: %lu\n  TotalFreeClusterCount: %lu\n\n", Letter,
           static_cast<unsigned long>(Status.ClusterSize), static_cast<unsigned long>(Status.TotalClusterCount),
           static_cast<unsigned long>(Status.TotalFreeClusterCount));
  }
  return 0;
}

// ---------------------------------------------------------------- 113 to 115: drive D:

int TestDir13() {
  tIORes res;
  // The directory stays in place, because TestDir14 expects it to be the only entry in D:'s root.
  CASE_EXPECT(ior_OK, MakeDir(&res, "d:\\level1"));  // left for 114
  return 0;
}

int TestDir14() {
  tIORes res;
  tReadDirState Dir;
  tFATDirectoryEntry Entry;
  char aName[13];
  CASE_EXPECT(ior_OK, FAT_opendir(fs, &res, "d:\\", &Dir));
  CASE_EXPECT(ior_OK, FAT_readdir(fs, &res, &Dir, &Entry));
  // D:'s root has no "." or "..", so LEVEL1 is the first entry, in upper case.
  CASE_CHECK(strcmp(DirEntryNameToASCIIZ(&Entry, aName), "LEVEL1") == 0);
  CASE_EXPECT(ior_NO_MORE_FILES, FAT_readdir(fs, &res, &Dir, &Entry));
  CASE_EXPECT(ior_OK, FAT_closedir(fs, &res, &Dir));
  // Removing it leaves D: empty, which TestDir15 then checks.
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "d:\\level1"));
  return 0;
}

int TestDir15() {
  tIORes res;
  tReadDirState Dir;
  tFATDirectoryEntry Entry;
  CASE_EXPECT(ior_OK, FAT_opendir(fs, &res, "d:\\", &Dir));
  // The first read already reaches the end, so D:'s root holds nothing after TestDir14.
  CASE_EXPECT(ior_NO_MORE_FILES, FAT_readdir(fs, &res, &Dir, &Entry));
  CASE_EXPECT(ior_OK, FAT_closedir(fs, &res, &Dir));
  return 0;
}

}  // namespace lorvex
