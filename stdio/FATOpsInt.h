// Internal to the engine's name, directory, file and entry operations: path
// lookup, the current-directory walk, file growth and the few helpers the
// operation units share.
#pragma once

#include "stdio/FATInt.h"
#include "stdio/FATOps.h"

namespace lorvex {

// ---------------------------------------------------------------- names

// The 16 bytes that may not occur in a short name, and the terminating zero
// (all 17 are compared).
extern const char aInvalid8Dot3NameChars[17];
inline constexpr int Max8Dot3NameLen = 12;  // "NAMENAME.EXT"

// 1 when a path component of len characters ends in a dot that matching
// ignores ("FILE.TXT." finds FILE.TXT); never for "." and "..".
int IsHarmlessLastDot(const char* pName, int len);
// Writes the entry's name as DirEntryNameToASCIIZ renders it, whatever its
// first byte, and returns where its terminating zero went (the name may hold
// zero bytes of its own).
char* PutDirEntryName(const tFATDirectoryEntry* pDirEntry, char* p);

// ---------------------------------------------------------------- path lookup

// The result of FindDirectoryEntry. Fields a result does not mention are zero.
struct tFindDirEntryRes {
  uint8 DiskNo;                // disk the path resolved on
  uint32 DirClusterNo;         // directory holding (or to hold) the entry; see FindDirectoryEntry
  tReadDirState ReadDirState;  // addresses the found entry (write through it with step 0)
  tFATDirectoryEntry DirEntry; // copy of the found entry
  const char* pLastNamePart;   // missing last component, inside the caller's path; else none
  // With ior_NOT_FOUND: where a new entry for the missing component goes,
  // as the walk that missed it found on its way (PlaceNewDirEntry): a
  // cursor behind the directory's first free or deleted slot
  // (IsBehindFreeSlot), or at the end of a directory that has none. A file
  // created right after the lookup is placed there, without a second walk.
  tReadDirState FreeSlotState;
  int IsBehindFreeSlot;
};

// Resolves pPath against the disks and their current directories.
// - ior_FILE_FOUND: the last component names an entry without the directory
//   attribute (files, volume labels);
// - ior_DIR_FOUND: a directory, also through ".", "..", a drive prefix alone
//   or a root. A root comes back as the synthesized root entry: zero name,
//   attribute 0x11, write time 1980-01-01 00:00:00, first cluster and
//   DirClusterNo the root's cluster number, a zero cursor that must not be
//   written through. A directory named through its own dot entries comes
//   back as its entry in its parent, with DirClusterNo the parent as ".."
//   stores it (0 for a root);
// - ior_NOT_FOUND: only the last component is missing: DiskNo, DirClusterNo
//   (a real cluster number, also for a FAT32 root) and pLastNamePart;
// - ior_BAD_NAME: null or empty path, a drive that does not exist, a file or
//   missing directory before a separator with more to follow;
// - ior_FS_DAMAGED: a directory lacks its "." or ".." entry;
// - read errors of the directory walk, and the mount's result when the disk
//   (a floppy not used yet, or one found exchanged) cannot be mounted.
// On every code but the first three the record is all zero.
[[nodiscard]] tIORes FindDirectoryEntry(tFATFS* pFATFS, const char* pPath, tFindDirEntryRes* pFindDirEntryRes);

// 1 for a found entry that is a root synthesized by FindDirectoryEntry
// (recognised by its zero name).
inline int IsSynthesizedRoot(const tFindDirEntryRes* pFindDirEntryRes) {
  return pFindDirEntryRes->DirEntry.Name[0] == 0;
}

// The deepest directory whose path the current-directory walk rebuilds. The
// walk recurses once per level; a volume whose ".." entries lead round in a
// cycle would make it recurse without end, so deeper trees count as damaged.
// 64 levels are far more than a DOS path (64 characters, so 32 levels) can
// name, and keep the walk's stack near 5 KB (80 bytes a level in the PC
// build).
inline constexpr uint MaxDirDepth = 64;

// ---------------------------------------------------------------- files

struct tTypeAndString {
  uint8 Type;  // tFileOpenMode flags
  const char* pString;
};
inline constexpr int FileOpenModesCount = 16;
extern const tTypeAndString aFileOpenModeTypeAndString[FileOpenModesCount];

// Grows the open file by FileGrowthAmount bytes (never 0): allocates the
// clusters the new size needs (all at once) and writes size and first
// cluster to its entry. ior_ARGUMENT_OUT_OF_RANGE beyond 4 GiB - 1;
// ior_NO_SPACE on a full volume (nothing stays allocated, the file is
// unchanged); ior_ERR_MEDIA_CHANGED when the file's volume is no longer in
// its drive. Errors are recorded in the file.
[[nodiscard]] tIORes GrowFile(tFATFS* pFATFS, tFATFile* pFATFile, uint32 FileGrowthAmount);

// The body of FAT_fseek for an open record without a permanent error; the
// outcome is recorded in the file.
[[nodiscard]] tIORes SeekFile(tFATFS* pFATFS, tFATFile* pFATFile, uint32 Position);
// Writes the buffered sector when it holds changes; the outcome is recorded
// in the file.
[[nodiscard]] tIORes FlushFileBuffer(tFATFS* pFATFS, tFATFile* pFATFile);
// The volume-relative address of the sector at the file's CurrentClusterNo
// and CurrentSectorNo.
uint32 GetCurrentSectorLBA(const tFATFS* pFATFS, const tFATFile* pFATFile);
// The guard of every write on behalf of an open file: ior_OK only when the
// file's own volume is mounted in its drive now. It mounts the disk if
// needed and tests a floppy for an exchange (remounting it when one is
// found) before comparing serial numbers, so that a write never reaches a
// medium that replaced the file's one; else ior_ERR_MEDIA_CHANGED. Nothing
// is recorded.
[[nodiscard]] tIORes CheckFileMedium(tFATFS* pFATFS, const tFATFile* pFATFile);
// ior_OK when an operation may work on the record: ior_INVALID_ARGUMENT for a
// closed one, the stored code once a permanent error froze it.
[[nodiscard]] inline tIORes CheckFileUsable(const tFATFile* pFATFile) {
  if (!pFATFile->IsOpen) return ior_INVALID_ARGUMENT;
  if (pFATFile->IsPermanentError) return pFATFile->ErrorCode;
  return ior_OK;
}
// The entry test of the operations on an open record: ior_INVALID_ARGUMENT
// for a missing instance or record, else CheckFileUsable's code.
[[nodiscard]] tIORes CheckFileArgs(const tFATFS* pFATFS, const tFATFile* pFATFile);
// Records Res as the file's last result (permanent codes freeze the record)
// and returns it. Out of line: the file operations record a result on nearly
// every path, and inlined copies would add up.
tIORes RecordFileResult(tFATFile* pFATFile, tIORes Res);

// ---------------------------------------------------------------- shared helpers

// The open file that uses the entry the cursor addresses, or none.
tFATFile* FindOpenFile(tFATFS* pFATFS, tReadDirState* pReadDirState);
// Stamps the entry's last write date and time with the platform clock.
void StampWriteTime(tFATFS* pFATFS, tFATDirectoryEntry* pDirEntry);
// Deletes the found entry and its long-name parts (those directly before it
// that carry its short name's checksum: another system wrote them) and
// writes their sectors to the disk at once, the entry's own first: the disk
// no longer names the entry's clusters before they are freed, and a crash
// leaves at worst the first parts of a long name without their entry, which
// checkers delete. pFound->DirEntry becomes the deleted entry;
// pFound->ReadDirState serves as the walk's cursor and is left wherever the
// walk stopped.
[[nodiscard]] tIORes DeleteFoundEntry(tFATFS* pFATFS, tFindDirEntryRes* pFound);
// 1 for the "." and ".." entries' name bytes (a dot, then a dot or a space,
// then spaces).
int IsDotEntryName(const tFATDirectoryEntry* pDirEntry, int DotsCount);

}  // namespace lorvex
