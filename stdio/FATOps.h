// The engine's public operations on names, paths, directories, files and
// directory entries, and the records they fill.
//
// Calling convention of every FAT_ operation here: the instance first, a
// tIORes result pointer second. A null result pointer makes the operation
// return at once with its failure value and no effect; a null instance or a
// null required pointer gives ior_INVALID_ARGUMENT. Otherwise the result
// pointer receives ior_OK or the failing code. Int operations return 1 on
// success and 0 on failure, pointer operations none on failure, FAT_fread and
// FAT_fwrite the count of whole items moved.
//
// Paths: an optional drive letter and colon, an optional leading backslash
// (else the path starts at the disk's current directory), backslash-separated
// 8.3 names, "." and "..", at most one trailing backslash. Names are compared
// upper-cased; long-name entries are never seen.
#pragma once

#include "stdio/FAT.h"

namespace lorvex {

// ---------------------------------------------------------------- attributes and modes

// Attribute bits of a directory entry. dea_LONG_NAME is the whole-byte value
// that marks a long-name entry.
enum tFATDirEntryAttribute : uint8 {
  dea_READ_ONLY = 0x01,
  dea_HIDDEN = 0x02,
  dea_SYSTEM = 0x04,
  dea_VOLUME_ID = 0x08,
  dea_DIRECTORY = 0x10,
  dea_ARCHIVE = 0x20,
  dea_LONG_NAME = 0x0F,
};

// Permission bits of FAT_mkdir and FAT_chmod. Only mt_S_IWUSR is consulted:
// without it the entry is (or becomes) read-only.
using tModeT = uint;
inline constexpr tModeT mt_S_IRWXU = 0x1C0;
inline constexpr tModeT mt_S_IRUSR = 0x100;
inline constexpr tModeT mt_S_IWUSR = 0x80;
inline constexpr tModeT mt_S_IXUSR = 0x40;

// Request bits of FAT_access; am_F_OK (0) asks for existence only.
using tAccessMode = uint;
inline constexpr tAccessMode am_F_OK = 0;
inline constexpr tAccessMode am_X_OK = 1;
inline constexpr tAccessMode am_W_OK = 2;
inline constexpr tAccessMode am_R_OK = 4;

// ---------------------------------------------------------------- open files

// Flags of a mode string: "r" 1, "r+" 9, "w" 14 (see FAT_fopen).
enum tFileOpenMode : uint8 {
  fom_FAIL_IF_NOT_EXIST = 1,
  fom_CREATE_IF_NOT_EXIST = 2,
  fom_TRUNCATE_IF_EXIST = 4,
  fom_OPEN_FOR_WRITE = 8,
};

enum tFileBufferedDataState : uint8 {
  fbds_INVALID = 0,         // aSector holds nothing usable
  fbds_VALID = 1,           // aSector holds the sector at CurrentClusterNo/CurrentSectorNo
  fbds_VALID_UNFLUSHED = 2, // ... with changes not yet written
};

// An open file, owned by the caller; the engine never allocates one.
struct tFATFile {
  int DiskNo;
  uint32 VolumeSerialNumber;  // of the volume the file was opened on
  int IsOpen;
  tFileOpenMode OpenMode;
  tFileBufferedDataState BufferedDataState;
  int IsTimeUpdateNeeded;     // written or grown: the close stamps the write time
  int IsPermanentError;       // ErrorCode is permanent: every operation returns it
  tIORes ErrorCode;           // of the last operation that recorded one
  uint32 FileSize;            // kept equal to the entry's Size
  uint32 FilePosition;        // never above FileSize
  uint32 FirstClusterNo;      // 0 while the file has no cluster
  uint32 CurrentClusterNo;    // cluster of the buffered sector (or of the last one moved past the buffer)
  uint32 CurrentSectorNo;     // that sector's number within its cluster
  uint16 SectorPosition;      // FilePosition mod 512
  uint32 DirClusterNo;        // directory holding the file's entry
  tReadDirState ReadDirState; // addresses the file's entry
  tFATDirectoryEntry DirectoryEntry;  // the engine's copy of the entry
  uint32 LastClusterNo;       // chain end recorded by the latest growth; 0 = none yet
  uint32 CurClusterOrdinalNo; // position of CurrentClusterNo in the chain, from 0
  uint8 aSector[SectorSize];
};

// ---------------------------------------------------------------- status records

struct tFATFileStatus {
  int DiskNo;  // 0 = A:
  uint32 FileSize;
  tFATDirEntryAttribute Attribute;  // the entry's 8 attribute bits
  uint Year;                        // last write, 1980 and later
  uint Month;
  uint Day;
  uint Hour;
  uint Minute;
  uint Second;                      // even
};

struct tFATFSStatus {
  uint32 ClusterSize;           // bytes
  uint32 TotalClusterCount;     // data clusters of the volume
  uint32 TotalFreeClusterCount;
};

// ---------------------------------------------------------------- 8.3 names

// 'a'..'z' upper-cased; every other byte unchanged.
char upcase(char c);
// 1 when pName is a valid short name: 1 to 8 name characters, an optional dot
// and up to 3 extension characters, none of them a control byte, a space or
// one of "*+,./:;<=>?[\]| and the double quote; 0x05 only first, 0xE5 never
// first. Lower case is valid.
int IsValid8Dot3Name(const char* pName);
// The same with one trailing backslash allowed.
int IsValid8Dot3NameAndSlash(const char* pName);
// Validates pName and stores it upper-cased and space-padded in the entry's
// Name and Extension (nothing else is touched): 1, or 0 when it is invalid
// (entry untouched).
int _8Dot3NameToDirEntryName(const char* pName, tFATDirectoryEntry* pDirEntry, int IsTrailingSlashAllowed);
// The entry's name as "NAME.EXT" or "NAME" in pBuf (at least 13 bytes), bytes
// as stored; the empty string for a free or deleted entry. Returns pBuf.
char* DirEntryNameToASCIIZ(const tFATDirectoryEntry* pDirEntry, char* pBuf);

// ---------------------------------------------------------------- current directory

// The full path of the current directory of the current disk ("C:\",
// "C:\DOS\BIN") in pBuf; none on failure: ior_NO_MEM without a buffer,
// ior_ARGUMENT_OUT_OF_RANGE when BufLen cannot hold the path and its zero,
// ior_FS_DAMAGED for a directory tree that is broken (a "." or ".." entry
// missing, or ".." entries leading round in a cycle), ior_NOT_FOUND when a
// directory is missing from its parent, or a read error.
char* FAT_getcwd(tFATFS* pFATFS, tIORes* pIORes, char* pBuf, size_t BufLen);

// ---------------------------------------------------------------- directories

// Sets the caller's cursor on the directory named by pPath (ior_FILE_FOUND
// for a file, lookup codes for a missing path). Nothing is registered: any
// number of listings may be open, and closing is a formality.
int FAT_opendir(tFATFS* pFATFS, tIORes* pIORes, const char* pPath, tReadDirState* pReadDirState);
int FAT_closedir(tFATFS* pFATFS, tIORes* pIORes, tReadDirState* pReadDirState);
// Back to the first entry; also clears a permanent error and adopts the
// disk's current volume.
int FAT_rewinddir(tFATFS* pFATFS, tIORes* pIORes, tReadDirState* pReadDirState);
// The next entry in use (files, directories, "." and "..", volume labels;
// never deleted or long-name entries); ior_NO_MORE_FILES at the end.
int FAT_readdir(tFATFS* pFATFS, tIORes* pIORes, tReadDirState* pReadDirState, tFATDirectoryEntry* pDirEntry);
// Makes the directory the current directory of its disk, and that disk the
// current disk when IsDiskChangeAllowed is nonzero.
int FAT_chdir(tFATFS* pFATFS, tIORes* pIORes, const char* pPath, int IsDiskChangeAllowed);
// Makes drive DiskNo (1 = A:) current: ior_ARGUMENT_OUT_OF_RANGE for 0 or a
// disk that does not exist. *pTotalDisks (optional) receives the number of
// existing disks, except for DiskNo 0.
void FAT_dos_setdrive(tFATFS* pFATFS, tIORes* pIORes, uint DiskNo, uint* pTotalDisks);
// The current drive (1 = A:) in *pDiskNo, which is set to 1 first.
void FAT_dos_getdrive(tFATFS* pFATFS, tIORes* pIORes, uint* pDiskNo);
// Creates a directory with its "." and ".." entries; read-only when mode
// lacks mt_S_IWUSR. ior_FILE_FOUND/ior_DIR_FOUND when the name exists,
// ior_BAD_NAME for an invalid name or a missing inner directory,
// ior_NO_SPACE on a full volume or a full fixed root.
int FAT_mkdir(tFATFS* pFATFS, tIORes* pIORes, const char* pPath, tModeT mode);
// Removes an empty directory. ior_PROHIBITED for a root, the current
// directory of its disk, a read-only or a non-empty directory;
// ior_FILE_FOUND for a file.
int FAT_rmdir(tFATFS* pFATFS, tIORes* pIORes, const char* pPath);

// ---------------------------------------------------------------- files

// Opens filename into the caller's record with one of the mode strings "r",
// "rb", "rt" (read), "r+", "rb+", "rt+", "r+b", "r+t" (read and write) or
// "w", "wb", "wt", "w+", "wb+", "wt+", "w+b", "w+t" (create or truncate, and
// write). Returns pFATFile, or none: ior_INVALID_ARGUMENT for another mode,
// ior_NO_MEM without a record, ior_NOT_FOUND for a missing file with a read
// mode, ior_DIR_FOUND for a directory, ior_PROHIBITED for a volume label, a
// read-only file with a writing mode, or a file open elsewhere unless both
// opens read; ior_BAD_NAME for an invalid new name; ior_NO_SPACE for a full
// fixed root.
tFATFile* FAT_fopen(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, const char* filename, const char* mode);
// Flushes and closes; the record is closed whatever the result.
int FAT_fclose(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile);
// Writes the buffered sector when it holds changes.
int FAT_fflush(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile);
// Moves to absolute Position. Beyond the end a file opened for writing grows
// to exactly Position (new clusters are not cleared); a read-only open gets
// ior_ARGUMENT_OUT_OF_RANGE (not permanent). ior_ERR_MEDIA_CHANGED
// (permanent) when the file's volume is no longer in its drive.
int FAT_fseek(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, uint32 Position);
void FAT_rewind(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile);
int FAT_ftell(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, uint32* pPosition);
// *pIsEOF: 1 at or beyond the end of the file (also when the query fails), else 0.
int FAT_feof(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, int* pIsEOF);
int FAT_fsize(tFATFS* pFATFS, tIORes* pIORes, tFATFile* pFATFile, uint32* pSize);
// Reads up to n items of size bytes, whole items only; 0 with ior_OK at the
// end of the file.
size_t FAT_fread(tFATFS* pFATFS, tIORes* pIORes, void* ptr, size_t size, size_t n, tFATFile* pFATFile);
// Writes n items of size bytes at the position, growing the file first (all
// clusters at once: on ior_NO_SPACE nothing is written and the file is
// unchanged). ior_PROHIBITED for a record opened without writing ("r", "rb",
// "rt") and for a read-only entry; ior_ARGUMENT_OUT_OF_RANGE
// when the file would pass 4 GiB - 1 (the items that fit are written).
size_t FAT_fwrite(tFATFS* pFATFS, tIORes* pIORes, const void* ptr, size_t size, size_t n, tFATFile* pFATFile);
// The predicate handed to the instance's open-file search: 1 when the open
// file's own entry is the one the cursor addresses.
int FAT_OpenFilesMatch(tFATFS* pFATFS, tFATFile* pFATFile, tReadDirState* pReadDirState);

// ---------------------------------------------------------------- entries and volumes

// Deletes a file and frees its clusters. ior_DIR_FOUND for a directory;
// ior_PROHIBITED for a volume label, a read-only or an open file.
int FAT_unlink(tFATFS* pFATFS, tIORes* pIORes, const char* filename);
// 1 when the entry exists and allows amode: writing is refused for read-only
// entries, everything but existence for volume labels (ior_PROHIBITED).
int FAT_access(tFATFS* pFATFS, tIORes* pIORes, const char* filename, tAccessMode amode);
// Size, attribute and last write time of a file or directory; a root reports
// size 0, attribute 0x11 and 1980-01-01 00:00:00.
int FAT_stat(tFATFS* pFATFS, tIORes* pIORes, const char* path, tFATFileStatus* pStatus);
// Sets or clears the read-only attribute (set when mode lacks mt_S_IWUSR).
// ior_PROHIBITED for a root or an open file.
int FAT_chmod(tFATFS* pFATFS, tIORes* pIORes, const char* path, tModeT mode);
// Sets the last write date and time (values masked into their fields).
// ior_PROHIBITED for a root, a read-only entry or an open file.
int FAT_utime(tFATFS* pFATFS, tIORes* pIORes, const char* path, uint Year, uint Month, uint Day, uint Hour,
              uint Minute, uint Second);
// Cluster size, cluster count and free clusters of the volume holding path
// (which must exist; "C:\" does). *pStatus is all zero on failure.
int FAT_statvfs(tFATFS* pFATFS, tIORes* pIORes, const char* path, tFATFSStatus* pStatus);

}  // namespace lorvex
