// Streams: the stream list, opening and closing, positioning, reading and
// writing (see stdio/files.h).
#include "stdio/files.h"

#include "stdio/mystdio.h"
#include "stdlib/errno.h"
#include "stdlib/stdlib.h"

namespace lorvex {

FILE* stdio_pLastFile = nullptr;

namespace {

// A new stream at the head of the list, not yet searchable; none without memory.
FILE* AllocateStream() {
  FILE* pStream = static_cast<FILE*>(malloc(sizeof(FILE)));
  if (!pStream) return nullptr;
  pStream->IsSearchable = 0;
  pStream->pPrev = stdio_pLastFile;
  stdio_pLastFile = pStream;
  return pStream;
}

// Unlinks the stream and frees it; a record that is not in the list is left alone.
void FreeStream(FILE* pStream) {
  FILE** ppLink = &stdio_pLastFile;  // the link that names pStream, once found
  while (*ppLink && *ppLink != pStream) ppLink = &(*ppLink)->pPrev;
  if (!*ppLink) return;
  *ppLink = pStream->pPrev;
  free(pStream);
}

}  // namespace

// ---------------------------------------------------------------- opening and closing

FILE* fopen(const char* filename, const char* mode) {
  if (!stdio_IsReadyForName(filename) || !stdio_IsReadyForName(mode)) return nullptr;
  FILE* pStream = AllocateStream();
  if (!pStream) {
    errno = ENOMEM;
    return nullptr;
  }
  tIORes Res = ior_OK;
  if (FAT_fopen(&stdio_FATFS, &Res, &pStream->FATFile, filename, mode)) {
    pStream->IsSearchable = 1;
  } else {
    FreeStream(pStream);
    pStream = nullptr;
  }
  (void)stdio_Result(Res);  // errno on failure
  return pStream;
}

int fclose(FILE* stream) {
  if (!stdio_IsReadyFor(stream)) return -1;
  tIORes Res = ior_OK;
  (void)FAT_fclose(&stdio_FATFS, &Res, &stream->FATFile);  // the code tells
  FreeStream(stream);
  return stdio_Result(Res);
}

int fcloseall() {
  if (!stdio_IsFATFSInit) return -1;
  int Closed = 0, IsFailed = 0;
  while (stdio_pLastFile) {
    if (fclose(stdio_pLastFile) != 0) IsFailed = 1;
    Closed++;
  }
  return IsFailed ? -1 : Closed;
}

// ---------------------------------------------------------------- positions

namespace {

// ftell and _fsize: the engine's answer, or -1.
long Query(FILE* stream, int (*EngineQuery)(tFATFS*, tIORes*, tFATFile*, uint32*)) {
  if (!stdio_IsReadyFor(stream)) return -1;
  tIORes Res = ior_OK;
  uint32 Value = 0;
  if (!EngineQuery(&stdio_FATFS, &Res, &stream->FATFile, &Value) || Res != ior_OK) return stdio_Fail(Res);
  return int32_t(Value);
}

}  // namespace

long ftell(FILE* stream) { return Query(stream, FAT_ftell); }

long _fsize(FILE* stream) { return Query(stream, FAT_fsize); }

int fseek(FILE* stream, long offset, int whence) {
  const long Current = ftell(stream);  // -1 also while nothing is mounted
  if (Current < 0) return -1;
  const long Size = _fsize(stream);
  if (Size < 0) return -1;
  // Positions are signed 32-bit values, as on the PC, also where long is wider.
  uint32 Base;
  switch (whence) {
    case SEEK_SET: Base = 0; break;
    case SEEK_CUR: Base = uint32(Current); break;
    case SEEK_END: Base = uint32(Size); break;
    default:
      errno = EINVAL;
      return -1;
  }
  const int32_t NewPosition = int32_t(Base + uint32(offset));
  if (NewPosition < 0) {
    errno = ERANGE;
    return -1;
  }
  tIORes Res = ior_OK;
  (void)FAT_fseek(&stdio_FATFS, &Res, &stream->FATFile, uint32(NewPosition));  // the code tells
  return stdio_Result(Res);
}

void rewind(FILE* stream) {
  if (!stdio_IsReadyFor(stream)) return;
  tIORes Res = ior_OK;
  FAT_rewind(&stdio_FATFS, &Res, &stream->FATFile);
  (void)stdio_Result(Res);  // errno on failure
}

int feof(FILE* stream) {
  if (!stdio_IsReadyFor(stream)) return 1;
  tIORes Res = ior_OK;
  int IsEOF = 1;
  (void)FAT_feof(&stdio_FATFS, &Res, &stream->FATFile, &IsEOF);  // IsEOF is 1 on failure
  return stdio_Result(Res) == 0 ? IsEOF : 1;
}

int fgetpos(FILE* stream, fpos_t* pos) {
  const long Position = ftell(stream);  // -1 also while nothing is mounted
  if (Position < 0 || !stdio_IsReadyFor(pos)) return 1;
  *pos = fpos_t(Position);
  return 0;
}

int fsetpos(FILE* stream, const fpos_t* pos) {
  if (!stdio_IsReadyFor(pos)) return 1;
  return fseek(stream, *pos, SEEK_SET) == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- reading and writing

size_t fread(void* ptr, size_t size, size_t n, FILE* stream) {
  if (!stdio_IsFATFSInit) return 0;
  if (!ptr || !stream) {
    errno = EINVAL;
    return 0;
  }
  tIORes Res = ior_OK;
  const size_t Items = FAT_fread(&stdio_FATFS, &Res, ptr, size, n, &stream->FATFile);
  return stdio_Result(Res) == 0 ? Items : 0;
}

size_t fwrite(const void* ptr, size_t size, size_t n, FILE* stream) {
  if (!stdio_IsFATFSInit) return 0;
  if (!ptr || !stream) {
    errno = EINVAL;
    return 0;
  }
  tIORes Res = ior_OK;
  const size_t Items = FAT_fwrite(&stdio_FATFS, &Res, ptr, size, n, &stream->FATFile);
  return stdio_Result(Res) == 0 ? Items : 0;
}

int fgetc(FILE* stream) {
  if (!stdio_IsFATFSInit || feof(stream)) return -1;
  unsigned char Byte;
  return fread(&Byte, 1, 1, stream) == 1 ? Byte : -1;
}

int fputc(int ch, FILE* stream) {
  if (!stdio_IsFATFSInit) return -1;
  const unsigned char Byte = static_cast<unsigned char>(ch);
  return fwrite(&Byte, 1, 1, stream) == 1 ? Byte : -1;
}

char* fgets(char* s, int n, FILE* stream) {
  if (!stdio_IsReadyFor(s)) return nullptr;
  char* p = s;
  int c = 0;
  for (; n > 1; n--) {
    c = fgetc(stream);
    if (c == -1) break;
    *p++ = char(c);
    if (c == '\n') break;
  }
  if (c == -1 && p == s) return nullptr;
  *p = 0;
  return s;
}

int fputs(const char* s, FILE* stream) {
  if (!stdio_IsReadyForName(s)) return -1;
  size_t Length = 0;
  while (s[Length]) Length++;
  if (fwrite(s, 1, Length, stream) != Length) return -1;
  return static_cast<unsigned char>(s[Length - 1]);
}

int fflush(FILE* stream) {
  if (!stdio_IsReadyFor(stream)) return -1;
  tIORes Res = ior_OK;
  (void)FAT_fflush(&stdio_FATFS, &Res, &stream->FATFile);  // the code tells
  return stdio_Result(Res);
}

int flushall() {
  if (!stdio_IsFATFSInit) return 0;
  int Count = 0;
  for (FILE* pStream = stdio_pLastFile; pStream; pStream = pStream->pPrev, Count++)
    (void)fflush(pStream);  // each stream reports its own failure at its close
  return Count;
}

// ---------------------------------------------------------------- the engine's open-file search

tFATFile* _OpenFileSearch(tFATFS* pFATFS, tReadDirState* pReadDirState, tpOpenFilesMatchFxn pOpenFilesMatch) {
  if (!stdio_IsFATFSInit) return nullptr;
  for (FILE* pStream = stdio_pLastFile; pStream; pStream = pStream->pPrev)
    if (pStream->IsSearchable && pOpenFilesMatch(pFATFS, &pStream->FATFile, pReadDirState))
      return &pStream->FATFile;
  return nullptr;
}

}  // namespace lorvex
