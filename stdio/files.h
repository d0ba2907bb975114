// Streams and file functions on the library's engine instance (stdio_FATFS,
// stdio/mystdio.h): fopen ... fclose, positioning, reading and writing, the
// current directory and drive, directories, deletion and the entry queries.
//
// Every function first checks that the instance is mounted; while it is not,
// it returns its "not mounted" value at once and leaves errno alone. Argument
// errors set EINVAL, allocation failures ENOMEM, a seek before the start of
// a file ERANGE; every other failure carries the engine's code turned into
// errno by stdio_Err2ErrNo. Files are byte streams: no newline translation.
//
// The host C library has names of its own for much of this (stat, SEEK_SET,
// S_IFREG, st_mtime, some of them macros); the declarations here are the
// library's, in namespace lorvex, protected from those macros so that one
// source serves both builds.
#pragma once

#include <stddef.h>

#include "stdio/FATOps.h"
#include "types.h"

#pragma push_macro("SEEK_SET")
#pragma push_macro("SEEK_CUR")
#pragma push_macro("SEEK_END")
#pragma push_macro("S_IFMT")
#pragma push_macro("S_IFDIR")
#pragma push_macro("S_IFREG")
#pragma push_macro("S_IRUSR")
#pragma push_macro("S_IWUSR")
#pragma push_macro("S_IXUSR")
#pragma push_macro("st_atime")
#pragma push_macro("st_mtime")
#pragma push_macro("st_ctime")
#undef SEEK_SET
#undef SEEK_CUR
#undef SEEK_END
#undef S_IFMT
#undef S_IFDIR
#undef S_IFREG
#undef S_IRUSR
#undef S_IWUSR
#undef S_IXUSR
#undef st_atime
#undef st_mtime
#undef st_ctime

namespace lorvex {

// ---------------------------------------------------------------- records

// One open stream, a heap record from fopen to fclose. FATFile comes first:
// a stream pointer and a pointer to its FATFile are the same address, so
// the engine's open-file search can hand one back as the other.
struct tFATFILE {
  tFATFile FATFile;
  int IsSearchable;  // 0 while fopen is opening it: the engine's search skips it
  tFATFILE* pPrev;   // the stream opened before this one
};
static_assert(offsetof(tFATFILE, FATFile) == 0);

using FILE = tFATFILE;

// The newest open stream, head of the list through pPrev; none when no
// stream is open. Streams are bounded only by heap memory.
extern FILE* stdio_pLastFile;

using fpos_t = int32_t;

inline constexpr int SEEK_SET = 0;
inline constexpr int SEEK_CUR = 1;
inline constexpr int SEEK_END = 2;

// st_mode bits.
inline constexpr uint S_IFMT = 0xF000;
inline constexpr uint S_IFDIR = 0x4000;
inline constexpr uint S_IFREG = 0x8000;
inline constexpr uint S_IRUSR = 0x100;
inline constexpr uint S_IWUSR = 0x80;
inline constexpr uint S_IXUSR = 0x40;

struct stat {
  int st_dev;   // drive, 0 = A:
  uint st_ino;
  uint st_mode;
  int st_nlink;
  int st_uid;
  int st_gid;
  int st_rdev;  // as st_dev
  uint32 st_size;
  time_t st_atime;  // the last write time in all three
  time_t st_mtime;
  time_t st_ctime;
};

struct utimbuf {
  time_t actime;   // ignored: FAT keeps no access time here
  time_t modtime;
};

// ---------------------------------------------------------------- streams

// Opens filename with one of the engine's mode strings ("r", "r+", "w",
// "w+", each with an optional "b" or "t"; no append modes). None on failure.
FILE* fopen(const char* filename, const char* mode);
// Closes the stream and frees it whatever the engine answers: 0, or -1.
int fclose(FILE* stream);
// Closes every stream: the number closed, or -1 when any close failed (all
// are closed and freed either way).
int fcloseall();
// 0, or -1: ERANGE before the start, EINVAL for a whence other than SEEK_*.
// Beyond the end, a stream open for writing grows (the engine decides).
int fseek(FILE* stream, long offset, int whence);
void rewind(FILE* stream);
long ftell(FILE* stream);
// The engine's end-of-file flag; 1 whenever it cannot be asked.
int feof(FILE* stream);
long _fsize(FILE* stream);
// 0, or 1 on failure (not -1).
int fgetpos(FILE* stream, fpos_t* pos);
int fsetpos(FILE* stream, const fpos_t* pos);
// The items moved when the engine reported no failure, else 0.
size_t fread(void* ptr, size_t size, size_t n, FILE* stream);
size_t fwrite(const void* ptr, size_t size, size_t n, FILE* stream);
// The byte 0-255, or -1 at the end or on failure.
int fgetc(FILE* stream);
int fputc(int ch, FILE* stream);
// Reads up to n - 1 bytes, to and including a line feed; carriage returns
// are kept. s, or none at the end of the file with nothing read (s untouched).
char* fgets(char* s, int n, FILE* stream);
// The last character written (0-255), or -1; the empty string is EINVAL.
int fputs(const char* s, FILE* stream);
int fflush(FILE* stream);
// fflush on every stream, newest first: the number of streams.
int flushall();

// ---------------------------------------------------------------- paths and entries

int unlink(const char* filename);
int remove(const char* filename);
// New directories are always writable.
int mkdir(const char* path);
int rmdir(const char* path);
// Changes the current directory of the path's drive; never the current drive.
int chdir(const char* dirname);
// The current directory of the current drive, in buffer (or in max bytes
// taken from the heap when buffer is none); none on failure.
char* getcwd(char* buffer, size_t max);
// The current drive, 1 = A:, through *drive.
void _dos_getdrive(uint* drive);
// Makes drive (1 = A:) current; the number of drives through *ndrives.
void _dos_setdrive(uint drive, uint* ndrives);
// The current drive, 0 = A:; -1 when nothing is mounted.
int getdisk();
// Makes disk (0 = A:) current and returns the number of drives; -1 when
// nothing is mounted or for disk -1, for which the engine counts nothing.
int setdisk(int disk);
// 0 when the entry exists and allows amode (0 existence, else the first of
// the bits 1 execute, 2 write, 4 read); -1.
int access(const char* filename, int amode);
// Mode 0x8100 (read-only file), 0x8180 (writable file), 0x4140 (directory),
// 0 (volume label); the last write time in all three times. A missing
// statbuf is EINVAL.
int stat(const char* path, struct stat* statbuf);
// Only the owner-write bit 0x80 counts: without it the entry becomes read-only.
int chmod(const char* path, int amode);
// Sets the last write time to times->modtime; a missing times is EINVAL.
int utime(const char* path, const struct utimbuf* times);

// The engine's open-file search over the searchable streams, newest first:
// the FATFile of the first stream the predicate accepts, or none.
tFATFile* _OpenFileSearch(tFATFS* pFATFS, tReadDirState* pReadDirState, tpOpenFilesMatchFxn pOpenFilesMatch);

}  // namespace lorvex

#pragma pop_macro("st_ctime")
#pragma pop_macro("st_mtime")
#pragma pop_macro("st_atime")
#pragma pop_macro("S_IXUSR")
#pragma pop_macro("S_IWUSR")
#pragma pop_macro("S_IRUSR")
#pragma pop_macro("S_IFREG")
#pragma pop_macro("S_IFDIR")
#pragma pop_macro("S_IFMT")
#pragma pop_macro("SEEK_END")
#pragma pop_macro("SEEK_CUR")
#pragma pop_macro("SEEK_SET")
