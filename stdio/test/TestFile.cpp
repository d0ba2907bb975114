// Cases 201 to 206: file names, one byte on every drive, reading and seeking
// across sector and cluster boundaries, attributes and times, and the rules
// for a file opened twice.
#include <string.h>

#include "stdio/test/cases.h"

namespace lorvex {

static tFATFS* const fs = &stdio_FATFS;

// ---------------------------------------------------------------- 201: bad names

int TestFile1() {
  tIORes res;
  tFATFile File;
  CASE_GUARD_BEGIN;
  // The dot entry is a directory, so opening it as a file and unlinking it both fail with
  // ior_DIR_FOUND.
  CASE_EXPECT(ior_DIR_FOUND, FAT_fopen(fs, &res, &File, ".", "rb"));
  CASE_EXPECT(ior_DIR_FOUND, FAT_unlink(fs, &res, "."));
  CASE_EXPECT(ior_NOT_FOUND, FAT_unlink(fs, &res, "file1"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_fopen(fs, &res, &File, "file1", "rb"));
  CASE_EXPECT(ior_BAD_NAME, FAT_fopen(fs, &res, &File, "level1\\file1", "wb"));  // no such directory
  CASE_EXPECT(ior_BAD_NAME, FAT_fopen(fs, &res, &File, "\xE5", "wb"));
  // A drive letter with no drive counts as a bad name rather than as not found; case 202 skips
  // drives on this same code.
  CASE_EXPECT(ior_BAD_NAME, FAT_fopen(fs, &res, &File, "z:\\file1", "rb"));
  CASE_EXPECT(ior_INVALID_ARGUMENT, FAT_fopen(fs, &res, &File, nullptr, "rb"));
  CASE_EXPECT(ior_INVALID_ARGUMENT, FAT_fopen(fs, &res, &File, "file1", nullptr));
  // A mode string the engine does not know is an argument error, like a null name or a null mode.
  CASE_EXPECT(ior_INVALID_ARGUMENT, FAT_fopen(fs, &res, &File, "file1", "blah"));
  // Create, reopen for reading, then create again: "wb" on an existing file succeeds, and each
  // open is closed before the next one reuses File.
  for (const char* pMode : {"wb", "rb", "wb"}) {
    CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, "file1", pMode));
    CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));
  }
  // A trailing backslash is refused as a bad name even while file1 exists.
  CASE_EXPECT(ior_BAD_NAME, FAT_fopen(fs, &res, &File, "file1\\", "rb"));
  CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, "file1"));
  // The second unlink finds nothing, which shows that the first one removed the entry.
  CASE_EXPECT(ior_NOT_FOUND, FAT_unlink(fs, &res, "file1"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_fopen(fs, &res, &File, "file1", "rb"));
  CASE_GUARD_END;
  return 0;
}

// ---------------------------------------------------------------- 202: every drive

// pTemplate with its drive letter (index 0) replaced by Letter, in a buffer of its own per Slot.
static const char* OnDrive(int Slot, const char* pTemplate, char Letter) {
  // Three slots let a drive's root, its relative name and its dot path all exist at once. A later
  // call with the same Slot overwrites the earlier string. snprintf cuts templates longer than 15
  // characters; the longest here, "a:\.\file1", needs 11 bytes with its terminator.
  static char aaPaths[3][16];
  snprintf(aaPaths[Slot], sizeof aaPaths[Slot], "%s", pTemplate);
  // Only the first character changes, so every template must begin with its drive letter.
  aaPaths[Slot][0] = Letter;
  return aaPaths[Slot];
}

// Case 202 on one drive; *pIsSkipped tells that the drive is missing (or a
// floppy drive without a readable disk). Returns 0 when every check held.
static int OneByteOnDrive(char Letter, int* pIsSkipped) {
  tIORes res;
  tFATFile File;
  tFATFSStatus Before, After;
  const char* pRoot = OnDrive(0, "a:\\", Letter);
  const char* pFile = OnDrive(1, "a:file1", Letter);
  const char* pDotFile = OnDrive(2, "a:\\.\\file1", Letter);
  *pIsSkipped = 0;
  // Before is kept so the free cluster count can be compared after file1 is gone.
  FAT_statvfs(fs, &res, pRoot, &Before);
  // Only letters the engine rejects as names are skipped, plus read errors on a: and b:. On any
  // other drive ior_ERR_IO fails the case.
  if (res == ior_BAD_NAME || (res == ior_ERR_IO && (Letter == 'a' || Letter == 'b'))) {
    *pIsSkipped = 1;
    return 0;
  }
  CASE_CHECK(res == ior_OK);

  // Each read starts from 'z', which the file never holds. The checks on 'A' show that a read
  // stored its byte, and the check on 'z' after truncation shows that it stored none.
  char Byte = 'z';
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, pFile, "wb"));
  size_t Count = FAT_fwrite(fs, &res, "A", 1, 1, &File);
  CASE_CHECK(res == ior_OK && Count == 1);
  // The engine reads back a file opened with "wb" after a rewind, without reopening it.
  CASE_EXPECT(ior_OK, FAT_rewind(fs, &res, &File));
  Count = FAT_fread(fs, &res, &Byte, 1, 1, &File);
  CASE_CHECK(res == ior_OK && Count == 1 && Byte == 'A');
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));

  Byte = 'z';
  // The root's dot entry leads back to the root. So this finds the file written through the
  // drive-relative name only when that drive's current directory is its root.
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, pDotFile, "rb"));
  Count = FAT_fread(fs, &res, &Byte, 1, 1, &File);
  CASE_CHECK(res == ior_OK && Count == 1 && Byte == 'A');
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));

  Byte = 'z';
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, pFile, "wb"));  // truncates
  // Reading an empty file gives zero items with ior_OK, not an error.
  Count = FAT_fread(fs, &res, &Byte, 1, 1, &File);
  CASE_CHECK(res == ior_OK && Count == 0 && Byte == 'z');
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));

  CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, pFile));
  CASE_EXPECT(ior_OK, FAT_statvfs(fs, &res, pRoot, &After));
  // The one written byte took a cluster, and the unlink must give it back, so the free count
  // returns to its value from before the write.
  CASE_CHECK(After.TotalFreeClusterCount == Before.TotalFreeClusterCount);
  return 0;
}

int TestFile2() {
  // The first drive that fails ends the case and later letters are not tried. Skipped drives count
  // as passes.
  for (char Letter = 'a'; Letter <= 'z'; Letter++) {
    int IsSkipped;
    if (OneByteOnDrive(Letter, &IsSkipped)) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- 203, 204: reading and seeking

// Room for the largest chunk: four clusters of the largest size and one byte.
static uint8 aChunk[4 * 32768 + 1];

// Makes file1 of Size bytes and has it open for reading from its start in
// *pFile: still open from writing (CloseAfter 0) or reopened with "rb".
static int CreateAndReopen(tFATFile* pFile, uint32 Size, int CloseAfter) {
  tIORes res;
  // CreateTestFile leaves a failing code in res, which CASE_CHECK prints.
  CASE_CHECK(CreateTestFile(&res, pFile, "file1", Size, CloseAfter));
  // A closed file is opened again read-only. Otherwise it is still open from "wb" and only its
  // position goes back to 0. This way both kinds of open file are read and sought.
  if (CloseAfter)
    CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, pFile, "file1", "rb"));
  else
    CASE_EXPECT(ior_OK, FAT_rewind(fs, &res, pFile));
  return 0;
}

static int CloseAndRemove(tFATFile* pFile) {
  tIORes res;
  // Each body ends here, so the next size starts without file1 and the case's free-space guard
  // finds its clusters returned.
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, pFile));
  CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, "file1"));
  return 0;
}

// Reads a file of Size bytes in chunks of Chunk bytes.
static int ReadInChunks(uint32 Size, uint32 Chunk, int CloseAfter) {
  tIORes res;
  tFATFile File;
  uint32 Value;
  int IsEOF;
  // On failure the helper has already printed which check failed; this only passes the 1 up.
  if (CreateAndReopen(&File, Size, CloseAfter)) return 1;
  CASE_EXPECT(ior_OK, FAT_fsize(fs, &res, &File, &Value));
  CASE_CHECK(Value == Size);
  CASE_EXPECT(ior_OK, FAT_feof(fs, &res, &File, &IsEOF));
  // Only an empty file is at its end before any read: feof must give 1 there and 0 for every other
  // size.
  CASE_CHECK(IsEOF == (Size == 0));
  CASE_EXPECT(ior_OK, FAT_ftell(fs, &res, &File, &Value));
  CASE_CHECK(Value == 0);

  uint32 Position = 0;
  while (Position < Size) {
    // Expected is the whole chunk until the last read, which returns only what is left. For Size
    // 513 and Chunk 512 the reads give 512 items, then 1, and then the read after the loop gets 0.
    const uint32 Expected = Chunk < Size - Position ? Chunk : Size - Position;
    // With an element size of 1, the item count is a byte count.
    const size_t Items = FAT_fread(fs, &res, aChunk, 1, Chunk, &File);
    CASE_CHECK(res == ior_OK && Items == Expected);
    // A zero Chunk reads nothing and would never advance Position. So one read of 0 items is
    // checked, the loop stops, and the end-of-file check below is skipped.
    if (Chunk == 0) break;
    // Bytes are compared with the pattern by absolute offset, so a chunk read from the wrong place
    // fails even when its length is right.
    for (uint32 i = 0; i < Items; i++) CASE_CHECK(aChunk[i] == TestPatternByte(Position + i));
    Position += uint32(Items);
    CASE_EXPECT(ior_OK, FAT_ftell(fs, &res, &File, &Value));
    CASE_CHECK(Value == Position);
  }
  if (Chunk != 0) {
    // One more read at the end must return nothing, and feof must then report 1.
    const size_t Items = FAT_fread(fs, &res, aChunk, 1, Chunk, &File);
    CASE_CHECK(res == ior_OK && Items == 0 && Position == Size);
    CASE_EXPECT(ior_OK, FAT_feof(fs, &res, &File, &IsEOF));
    CASE_CHECK(IsEOF == 1);
  }
  return CloseAndRemove(&File);
}

// Seeks through a file of Size bytes in steps of Step bytes.
static int SeekInSteps(uint32 Size, uint32 Step, int CloseAfter) {
  tIORes res;
  tFATFile File;
  uint32 Value;
  if (CreateAndReopen(&File, Size, CloseAfter)) return 1;
  CASE_EXPECT(ior_OK, FAT_ftell(fs, &res, &File, &Value));
  CASE_CHECK(Value == 0);
  // Seeks to each multiple of Step and checks the position after each seek. The last step is cut
  // short to land on Size, which ends the loop without seeking there. For Size 1025 and Step 512
  // the loop seeks to 0, 512 and 1024.
  for (uint32 Position = 0; Position < Size;) {
    CASE_EXPECT(ior_OK, FAT_fseek(fs, &res, &File, Position));
    CASE_EXPECT(ior_OK, FAT_ftell(fs, &res, &File, &Value));
    CASE_CHECK(Value == Position);
    // A zero Step would never advance, so only position 0 is tried.
    if (Step == 0) break;
    Position += Step < Size - Position ? Step : Size - Position;
  }
  // Both ends are always sought, Size included; for an empty file both are 0.
  for (uint32 Position : {0u, Size}) {
    CASE_EXPECT(ior_OK, FAT_fseek(fs, &res, &File, Position));
    CASE_EXPECT(ior_OK, FAT_ftell(fs, &res, &File, &Value));
    CASE_CHECK(Value == Position);
  }
  if (CloseAfter) {  // opened for reading: no growth past the end
    CASE_EXPECT(ior_ARGUMENT_OUT_OF_RANGE, FAT_fseek(fs, &res, &File, Size + 1));
    CASE_EXPECT(ior_OK, FAT_ftell(fs, &res, &File, &Value));
    // The refused seek leaves the position where the last seek put it, at Size.
    CASE_CHECK(Value == Size);
  }
  // Seeking to the end, even on the file still open from "wb", leaves its size unchanged.
  CASE_EXPECT(ior_OK, FAT_fsize(fs, &res, &File, &Value));
  CASE_CHECK(Value == Size);
  return CloseAndRemove(&File);
}

// Runs Body for both ways of opening, every file size and every chunk size.
static int ForEverySize(int (*Body)(uint32 Size, uint32 Chunk, int CloseAfter)) {
  tIORes res;
  tFATFSStatus Status;
  // The sizes follow the cluster size of the current drive, asked for through its root.
  CASE_EXPECT(ior_OK, FAT_statvfs(fs, &res, "\\", &Status));
  uint32 aSizes[MaxTestSizesCount];
  // The 11 or 14 sizes serve both as file sizes and as chunk or step sizes, so the body runs 2 ×
  // 11 × 11 = 242 or 2 × 14 × 14 = 392 times.
  const uint SizesCount = GetTestSizes(Status.ClusterSize, aSizes);
  // Files still open from writing come first (CloseAfter 0), then reopened ones; the first failing
  // body ends the run.
  for (int CloseAfter = 0; CloseAfter <= 1; CloseAfter++)
    for (uint i = 0; i < SizesCount; i++)
      for (uint j = 0; j < SizesCount; j++)
        if (Body(aSizes[i], aSizes[j], CloseAfter)) return 1;
  return 0;
}

int TestFile3() {
  // res is declared for the guard macros, which store their statvfs results in it.
  tIORes res;
  CASE_GUARD_BEGIN;
  if (ForEverySize(ReadInChunks)) return 1;
  CASE_GUARD_END;
  return 0;
}

int TestFile4() {
  tIORes res;
  CASE_GUARD_BEGIN;
  if (ForEverySize(SeekInSteps)) return 1;
  CASE_GUARD_END;
  return 0;
}

// ---------------------------------------------------------------- 205: attributes and times

int TestFile5() {
  tIORes res;
  tFATFile File;
  tFATFileStatus Status;
  CASE_GUARD_BEGIN;
  // Before file1 exists, every call on its name reports ior_NOT_FOUND.
  CASE_EXPECT(ior_NOT_FOUND, FAT_utime(fs, &res, "file1", CASE_YEAR_MAX));
  CASE_EXPECT(ior_NOT_FOUND, FAT_chmod(fs, &res, "file1", mt_S_IRWXU));
  CASE_EXPECT(ior_NOT_FOUND, FAT_access(fs, &res, "file1", am_R_OK));
  CASE_EXPECT(ior_NOT_FOUND, FAT_stat(fs, &res, "file1", &Status));

  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, "file1", "wb"));
  size_t Count = FAT_fwrite(fs, &res, "Blah", 1, 4, &File);
  CASE_CHECK(res == ior_OK && Count == 4);
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));
  // A writable file passes access for every mode value from 0 to 7.
  for (uint Mode = 0; Mode <= 7; Mode++) CASE_EXPECT(ior_OK, FAT_access(fs, &res, "file1", tAccessMode(Mode)));
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "file1", &Status));
  // A freshly written file carries only the archive attribute.
  CASE_CHECK(Status.Attribute == dea_ARCHIVE && Status.FileSize == 4);

  // Leaving out write permission sets the read-only attribute, and the archive bit stays.
  CASE_EXPECT(ior_OK, FAT_chmod(fs, &res, "file1", tModeT(mt_S_IRUSR | mt_S_IXUSR)));
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "file1", &Status));
  CASE_CHECK(Status.Attribute == (dea_ARCHIVE | dea_READ_ONLY) && Status.FileSize == 4);
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, "file1", "rb"));
  // The read-only file still opens for reading, but a write through it is refused, as are write
  // opens, removal and a change of time.
  CASE_EXPECT(ior_PROHIBITED, FAT_fwrite(fs, &res, "Blah", 1, 4, &File));
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));
  CASE_EXPECT(ior_PROHIBITED, FAT_fopen(fs, &res, &File, "file1", "wb"));
  CASE_EXPECT(ior_PROHIBITED, FAT_fopen(fs, &res, &File, "file1", "rb+"));
  CASE_EXPECT(ior_PROHIBITED, FAT_unlink(fs, &res, "file1"));
  // Mode values without the 2 bit pass, and every value with it is refused.
  for (uint Mode : {4u, 1u, 0u, 5u}) CASE_EXPECT(ior_OK, FAT_access(fs, &res, "file1", tAccessMode(Mode)));
  for (uint Mode : {2u, 6u, 3u, 7u}) CASE_EXPECT(ior_PROHIBITED, FAT_access(fs, &res, "file1", tAccessMode(Mode)));
  CASE_EXPECT(ior_PROHIBITED, FAT_utime(fs, &res, "file1", CASE_YEAR_MAX));

  // Granting write again clears read-only. After that the time can be set, and HasStatus sees the
  // archive bit alone and exactly the time written, at both ends of the range.
  CASE_EXPECT(ior_OK, FAT_chmod(fs, &res, "file1", mt_S_IRWXU));
  CASE_EXPECT(ior_OK, FAT_utime(fs, &res, "file1", CASE_YEAR_MAX));
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "file1", &Status));
  CASE_CHECK(HasStatus(&Status, dea_ARCHIVE, 4, CASE_YEAR_MAX));
  CASE_EXPECT(ior_OK, FAT_utime(fs, &res, "file1", CASE_YEAR_MIN));
  CASE_EXPECT(ior_OK, FAT_stat(fs, &res, "file1", &Status));
  CASE_CHECK(HasStatus(&Status, dea_ARCHIVE, 4, CASE_YEAR_MIN));
  CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, "file1"));
  CASE_GUARD_END;
  return 0;
}

// ---------------------------------------------------------------- 206: one file opened twice

static tFATFile aTestFile6Files[2];

// The engine calls this through pOpenFileSearch to learn whether the entry under pReadDirState is
// already open. Only records marked open go to the match function, and the first match wins.
tFATFile* TestFile6OpenFileSearch(tFATFS* pFATFS, tReadDirState* pReadDirState, tpOpenFilesMatchFxn pOpenFilesMatch) {
  for (tFATFile& File : aTestFile6Files)
    if (File.IsOpen && pOpenFilesMatch(pFATFS, &File, pReadDirState)) return &File;
  return nullptr;
}

static int OpenSameFileTwice() {
  tIORes res;
  // Both records come from the array the search scans, so the engine sees every open made through
  // them.
  tFATFile* const pFile1 = &aTestFile6Files[0];
  tFATFile* const pFile2 = &aTestFile6Files[1];
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, pFile1, "file1", "wb"));
  // Open for writing: no second open, no change of the entry.
  CASE_EXPECT(ior_PROHIBITED, FAT_fopen(fs, &res, pFile2, "file1", "wb"));
  CASE_EXPECT(ior_PROHIBITED, FAT_fopen(fs, &res, pFile2, "file1", "rb"));
  CASE_EXPECT(ior_PROHIBITED, FAT_utime(fs, &res, "file1", CASE_YEAR_MIN));
  CASE_EXPECT(ior_PROHIBITED, FAT_chmod(fs, &res, "file1", mt_S_IRWXU));
  CASE_EXPECT(ior_PROHIBITED, FAT_unlink(fs, &res, "file1"));
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, pFile1));

  // Open for reading: other readers only.
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, pFile1, "file1", "rb"));
  CASE_EXPECT(ior_PROHIBITED, FAT_unlink(fs, &res, "file1"));
  CASE_EXPECT(ior_PROHIBITED, FAT_fopen(fs, &res, pFile2, "file1", "wb"));
  CASE_EXPECT(ior_PROHIBITED, FAT_utime(fs, &res, "file1", CASE_YEAR_MIN));
  CASE_EXPECT(ior_PROHIBITED, FAT_chmod(fs, &res, "file1", mt_S_IRWXU));
  // A second reader is allowed while the first is still open.
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, pFile2, "file1", "rb"));

  // Both readers are closed before the unlink, which is refused above while file1 is open.
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, pFile1));
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, pFile2));
  CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, "file1"));
  CASE_GUARD_END;
  return 0;
}

int TestFile6() {
  // Zeroing clears IsOpen in both records, so the search matches nothing left over from an earlier
  // run.
  memset(aTestFile6Files, 0, sizeof aTestFile6Files);
  const tpOpenFileSearchFxn pSaved = fs->pOpenFileSearch;
  // The default search, _OpenFileSearch, returns none, so without this swap the engine could not
  // see that file1 is open.
  fs->pOpenFileSearch = TestFile6OpenFileSearch;
  const int Result = OpenSameFileTwice();
  // OpenSameFileTwice returns whether it passed or failed, so the default search is restored in
  // both cases for the cases that follow.
  fs->pOpenFileSearch = pSaved;
  return Result;
}

}  // namespace lorvex
