// The floor of each workload: its file bytes moved straight through the
// drive's transfers, with no file system in between (see bench/workloads.h).
#include <string.h>

#include <vector>

#include "bench/workloads.h"

namespace lorvex {

namespace {

// Where the floor moves its bytes: 16 MiB into the image, past the FATs and
// inside the data area of both benchmark images, in space mkfs.fat left
// unwritten, like the clusters the engine takes.
constexpr uint32 FloorFirstSector = (uint32(16) << 20) / SectorSize;
// The small files lie a cluster apart (4 KiB, the larger of the two images' clusters).
constexpr uint32 SmallFileStrideSectors = 4096 / SectorSize;

// Moves Sectors sectors at LBA in transfers of at most MaxPerCall sectors.
template <typename tTransfer, typename tBuf>
int MoveInCalls(tTransfer Transfer, uint32 LBA, uint32 Sectors, tBuf pBuf, uint8 MaxPerCall) {
  for (uint32 Done = 0; Done < Sectors;) {
    const uint8 Count = uint8(Sectors - Done < MaxPerCall ? Sectors - Done : MaxPerCall);
    if (Transfer(LBA + Done, Count, pBuf + size_t(Done) * SectorSize) != ior_OK) return 0;
    Done += Count;
  }
  return 1;
}

// Count pieces of PieceSize bytes each (the workload's fwrite and fread
// calls): written from pData to the floor's sectors StrideSectors apart,
// then read back and compared, in transfers of at most MaxPerCall sectors.
// None, or what went wrong.
const char* WriteThenRead(const uint8* pData, uint Count, size_t PieceSize, uint32 StrideSectors, uint8 MaxPerCall) {
  static uint8 aBuf[CallBytes];
  const uint32 PieceSectors = uint32(PieceSize / SectorSize);
  for (uint i = 0; i < Count; i++)
    if (!MoveInCalls(WriteBenchDrive, FloorFirstSector + i * StrideSectors, PieceSectors, pData + i * PieceSize,
                     MaxPerCall))
      return "a write failed";
  for (uint i = 0; i < Count; i++) {
    if (!MoveInCalls(ReadBenchDrive, FloorFirstSector + i * StrideSectors, PieceSectors, aBuf, MaxPerCall))
      return "a read failed";
    if (memcmp(aBuf, pData + i * PieceSize, PieceSize) != 0) return "a read gave back other data";
  }
  return nullptr;
}

}  // namespace

tBenchResult RunFloor(tWorkload Workload, tBenchDriveKind Kind, const char* pImage, uint8 MaxPerCall) {
  tBenchResult Result = {};
  if (Workload == wl_LOOKUP) {
    Result.pError = "the lookup workload moves no file data: it has no floor";
    return Result;
  }
  std::vector<uint8> Data(BigFileBytes);
  FillPattern(Data.data(), Data.size());
  const double Start = NowSeconds();
  if (!OpenBenchDrive(Kind, pImage)) {
    Result.pError = "the image cannot be opened for reading and writing";
    return Result;
  }
  if (Workload == wl_BIG_FILE)
    Result.pError = WriteThenRead(Data.data(), uint(BigFileBytes / CallBytes), CallBytes,
                                  uint32(CallBytes / SectorSize), MaxPerCall);
  else
    Result.pError =
        WriteThenRead(Data.data() + SmallFileBytes, SmallFilesCount, SmallFileBytes, SmallFileStrideSectors, MaxPerCall);
  if (!CloseBenchDrive() && !Result.pError) Result.pError = "closing the image failed";
  Result.Seconds = NowSeconds() - Start;
  Result.Counts = GetTransferCounts();
  return Result;
}

}  // namespace lorvex
