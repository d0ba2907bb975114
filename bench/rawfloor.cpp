// The floor of each workload: its file bytes straight through pread/pwrite
// (see bench/workloads.h).
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "bench/workloads.h"

namespace lorvex {

namespace {

// Where the floor moves its bytes: 16 MiB into the image, past the FATs and
// inside the data area of both benchmark images, in space mkfs.fat left
// unwritten, like the clusters the engine takes.
constexpr off_t RawDataOffset = off_t(16) << 20;
// The small files lie a cluster apart (4 KiB, the larger of the two images' clusters).
constexpr off_t SmallFileStride = 4096;

// One pread or pwrite of all Bytes bytes (going on after a short transfer): 1 when all moved.
template <typename tIo>
int MoveAll(tIo Io, int Fd, uint8* pBuf, size_t Bytes, off_t Offset) {
  while (Bytes > 0) {
    const ssize_t Moved = Io(Fd, pBuf, Bytes, Offset);
    if (Moved < 0 && errno == EINTR) continue;
    if (Moved <= 0) return 0;
    pBuf += Moved, Bytes -= size_t(Moved), Offset += Moved;
  }
  return 1;
}

int WriteAt(int Fd, const uint8* pBuf, size_t Bytes, off_t Offset) {
  const auto Write = [](int f, uint8* p, size_t n, off_t At) { return pwrite(f, p, n, At); };
  return MoveAll(Write, Fd, const_cast<uint8*>(pBuf), Bytes, Offset);
}

int ReadAt(int Fd, uint8* pBuf, size_t Bytes, off_t Offset) {
  const auto Read = [](int f, uint8* p, size_t n, off_t At) { return pread(f, p, n, At); };
  return MoveAll(Read, Fd, pBuf, Bytes, Offset);
}

// Writes Bytes bytes from pData at Offset in system calls of at most MaxCall bytes.
int WriteInCalls(int Fd, const uint8* pData, size_t Bytes, off_t Offset, size_t MaxCall) {
  for (size_t Done = 0, Call; Done < Bytes; Done += Call) {
    Call = Bytes - Done < MaxCall ? Bytes - Done : MaxCall;
    if (!WriteAt(Fd, pData + Done, Call, Offset + off_t(Done))) return 0;
  }
  return 1;
}

int ReadInCalls(int Fd, uint8* pBuf, size_t Bytes, off_t Offset, size_t MaxCall) {
  for (size_t Done = 0, Call; Done < Bytes; Done += Call) {
    Call = Bytes - Done < MaxCall ? Bytes - Done : MaxCall;
    if (!ReadAt(Fd, pBuf + Done, Call, Offset + off_t(Done))) return 0;
  }
  return 1;
}

// Count pieces of PieceSize bytes each (the workload's fwrite and fread
// calls): written from pData at RawDataOffset + i x Stride, then read back
// and compared, each piece in system calls of at most MaxCall bytes. None,
// or what went wrong.
const char* WriteThenRead(int Fd, const uint8* pData, uint Count, size_t PieceSize, off_t Stride, size_t MaxCall) {
  static uint8 aBuf[CallBytes];
  for (uint i = 0; i < Count; i++)
    if (!WriteInCalls(Fd, pData + size_t(i) * PieceSize, PieceSize, RawDataOffset + off_t(i) * Stride, MaxCall))
      return "pwrite failed";
  for (uint i = 0; i < Count; i++) {
    if (!ReadInCalls(Fd, aBuf, PieceSize, RawDataOffset + off_t(i) * Stride, MaxCall)) return "pread failed";
    if (memcmp(aBuf, pData + size_t(i) * PieceSize, PieceSize) != 0) return "pread gave back other data";
  }
  return nullptr;
}

}  // namespace

tBenchResult RunRawFloor(tWorkload Workload, const char* pImage, size_t MaxCall) {
  tBenchResult Result = {};
  if (Workload == wl_LOOKUP) {
    Result.pError = "the lookup workload moves no file data: it has no floor";
    return Result;
  }
  std::vector<uint8> Data(BigFileBytes);
  FillPattern(Data.data(), Data.size());
  const double Start = NowSeconds();
  const int Fd = open(pImage, O_RDWR);
  if (Fd < 0) {
    Result.pError = "the image cannot be opened for reading and writing";
    return Result;
  }
  if (Workload == wl_BIG_FILE)
    Result.pError =
        WriteThenRead(Fd, Data.data(), uint(BigFileBytes / CallBytes), CallBytes, off_t(CallBytes), MaxCall);
  else
    Result.pError =
        WriteThenRead(Fd, Data.data() + SmallFileBytes, SmallFilesCount, SmallFileBytes, SmallFileStride, MaxCall);
  if (close(Fd) != 0 && !Result.pError) Result.pError = "closing the image failed";
  Result.Seconds = NowSeconds() - Start;
  return Result;
}

}  // namespace lorvex
