// The workloads through the engine (see bench/workloads.h).
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "bench/workloads.h"
#include "stdio/FATOps.h"

namespace lorvex {

namespace {

tFATFS BenchFATFS;  // 13 KB: not on the stack

// One buffer shared by Failed and Wrong: each call overwrites the text an earlier pError pointed
// to, so a run keeps only the latest failure.
char aErrorText[160];

// Why a run failed, as the result's pError.
const char* Failed(const char* pWhat, const char* pPath, tIORes Res) {
  // For example, Failed("close", "C:\\BIG.BIN", Res) gives "close C:\BIG.BIN: result code "
  // followed by Res as a number; snprintf cuts longer text at 159 characters.
  snprintf(aErrorText, sizeof aErrorText, "%s %s: result code %d", pWhat, pPath, int(Res));
  return aErrorText;
}

// Why a check of what was read failed, as the result's pError.
const char* Wrong(const char* pWhat, const char* pPath) {
  snprintf(aErrorText, sizeof aErrorText, "%s %s", pWhat, pPath);
  return aErrorText;
}

// Each field is After minus Before; the drive's counts only grow between the two readings, so no
// field wraps.
tTransferCounts Difference(const tTransferCounts& After, const tTransferCounts& Before) {
  return {After.ReadCalls - Before.ReadCalls, After.ReadSectors - Before.ReadSectors,
          After.WriteCalls - Before.WriteCalls, After.WriteSectors - Before.WriteSectors};
}

// Writes Bytes bytes from pData to a new file pPath in calls of CallSize bytes.
const char* WriteWholeFile(tFATFS* pFS, const char* pPath, const uint8* pData, size_t Bytes, size_t CallSize) {
  tIORes Res;
  tFATFile File;
  if (!FAT_fopen(pFS, &Res, &File, pPath, "wb")) return Failed("open for writing", pPath, Res);
  // Assumes Bytes is a multiple of CallSize: the big file takes 8 MiB / 32 KiB = 256 calls. With
  // Bytes 0, as PrepareImage passes, no write runs, so the null pData is never read and the file
  // is created empty.
  for (size_t Done = 0; Done < Bytes; Done += CallSize)
    if (FAT_fwrite(pFS, &Res, pData + Done, 1, CallSize, &File) != CallSize) {
      (void)FAT_fclose(pFS, &Res, &File);  // the write's failure is the one to report
      return Failed("write", pPath, Res);
    }
  if (!FAT_fclose(pFS, &Res, &File)) return Failed("close", pPath, Res);
  return nullptr;
}

// Reads pPath back in calls of CallSize bytes and compares it with the
// Bytes bytes of pExpected; the file must end there.
const char* ReadAndCompare(tFATFS* pFS, const char* pPath, const uint8* pExpected, size_t Bytes, size_t CallSize) {
  // Static and CallBytes long, so CallSize must not exceed 32 KiB; the small files read 1 KiB at a
  // time into it.
  static uint8 aBuf[CallBytes];
  tIORes Res;
  tFATFile File;
  if (!FAT_fopen(pFS, &Res, &File, pPath, "rb")) return Failed("open for reading", pPath, Res);
  const char* pError = nullptr;
  for (size_t Done = 0; Done < Bytes && !pError; Done += CallSize)
    if (FAT_fread(pFS, &Res, aBuf, 1, CallSize, &File) != CallSize) pError = Failed("read", pPath, Res);
    else if (memcmp(aBuf, pExpected + Done, CallSize) != 0) pError = Wrong("wrong data read back from", pPath);
  // Only when every compare passed: a one-byte read past the expected end must return 0 to prove
  // the file stops there.
  if (!pError && FAT_fread(pFS, &Res, aBuf, 1, 1, &File) != 0) pError = Wrong("more data than written in", pPath);
  // The close runs even after a failure, but its error is reported only when nothing failed
  // before.
  if (!FAT_fclose(pFS, &Res, &File) && !pError) pError = Failed("close", pPath, Res);
  return pError;
}

void NameFile(char* pBuf, size_t Size, const char* pFolder, uint No) {
  // ("SMALL", 7) gives "C:\SMALL\F0007.BIN"; %04u pads to four digits, so 2000 gives F2000.BIN.
  snprintf(pBuf, Size, "C:\\%s\\F%04u.BIN", pFolder, No);
}

// ---------------------------------------------------------------- workloads

const char* BigFile(tFATFS* pFS, const std::vector<uint8>& Data, tBenchResult* pResult) {
  const tTransferCounts Before = GetTransferCounts();
  const char* pError = WriteWholeFile(pFS, "C:\\BIG.BIN", Data.data(), BigFileBytes, CallBytes);
  // Covers the open for writing, all 256 writes and the close, which flushes anything still held.
  pResult->WritePhase = Difference(GetTransferCounts(), Before);
  // The read-back runs only when the write phase succeeded.
  return pError ? pError : ReadAndCompare(pFS, "C:\\BIG.BIN", Data.data(), BigFileBytes, CallBytes);
}

const char* SmallFiles(tFATFS* pFS, const std::vector<uint8>& Data) {
  char aPath[32];
  for (uint i = 1; i <= SmallFilesCount; i++) {
    // File i holds Data bytes i*1024 to i*1024+1023, so i from 1 to 1000 stays inside the 8 MiB
    // buffer; RunFloor uses the same slices from Data.data() + SmallFileBytes.
    NameFile(aPath, sizeof aPath, "SMALL", i);
    if (const char* pError = WriteWholeFile(pFS, aPath, &Data[i * SmallFileBytes], SmallFileBytes, SmallFileBytes))
      return pError;
  }
  for (uint i = 1; i <= SmallFilesCount; i++) {
    NameFile(aPath, sizeof aPath, "SMALL", i);
    if (const char* pError = ReadAndCompare(pFS, aPath, &Data[i * SmallFileBytes], SmallFileBytes, SmallFileBytes))
      return pError;
  }
  tIORes Res;
  // The third pass deletes every file, so C:\SMALL ends the run empty again.
  for (uint i = 1; i <= SmallFilesCount; i++) {
    NameFile(aPath, sizeof aPath, "SMALL", i);
    if (!FAT_unlink(pFS, &Res, aPath)) return Failed("delete", aPath, Res);
  }
  return nullptr;
}

const char* Lookups(tFATFS* pFS) {
  char aPath[32];
  // The last of the 2000 names PrepareImage created, so each open must search past the other 1999
  // entries.
  NameFile(aPath, sizeof aPath, "MANY", LookupFilesCount);
  tIORes Res;
  tFATFile File;
  for (uint i = 0; i < LookupsCount; i++) {
    if (!FAT_fopen(pFS, &Res, &File, aPath, "rb")) return Failed("open", aPath, Res);
    if (!FAT_fclose(pFS, &Res, &File)) return Failed("close", aPath, Res);
  }
  return nullptr;
}

const char* RunWorkload(tWorkload Workload, tFATFS* pFS, const std::vector<uint8>& Data, tBenchResult* pResult) {
  switch (Workload) {
    case wl_BIG_FILE: return BigFile(pFS, Data, pResult);
    case wl_SMALL_FILES: return SmallFiles(pFS, Data);
    case wl_LOOKUP: return Lookups(pFS);
  }
  // Reached only for a value outside the three named workloads.
  return "unknown workload";
}

}  // namespace

// The measured part, from the image's open to its close: kept out of line
// under this name so that an instruction count can be limited to it.
[[gnu::noinline]] void MeasuredEngineRun(tWorkload Workload, tBenchDriveKind Kind, const char* pImage,
                                         const std::vector<uint8>& Data, tBenchResult* pResult) {
  if (!OpenBenchDrive(Kind, pImage)) {
    pResult->pError = "the image cannot be opened for reading and writing";
    return;
  }
  // FAT_Done is called only after a successful mount, and CloseBenchDrive after any successful
  // open; the first error found is the one kept.
  if (!MountBenchDrive(&BenchFATFS)) {
    pResult->pError = "no volume found on the image";
  } else {
    pResult->pError = RunWorkload(Workload, &BenchFATFS, Data, pResult);
    if (!FAT_Done(&BenchFATFS) && !pResult->pError) pResult->pError = "the unmount's write-back failed";
  }
  if (!CloseBenchDrive() && !pResult->pError) pResult->pError = "closing the image failed";
}

tBenchResult RunEngine(tWorkload Workload, tBenchDriveKind Kind, const char* pImage) {
  // The 8 MiB pattern is built before Start, so filling it is not timed.
  std::vector<uint8> Data(BigFileBytes);
  FillPattern(Data.data(), Data.size());
  tBenchResult Result = {};
  const double Start = NowSeconds();
  MeasuredEngineRun(Workload, Kind, pImage, Data, &Result);
  Result.Seconds = NowSeconds() - Start;
  // Read after the close, so it includes the unmount's write-back; the drive clears the counts
  // only when it is opened.
  Result.Counts = GetTransferCounts();
  return Result;
}

const char* PrepareImage(const char* pImage) {
  if (!OpenBenchDrive(bdk_PLAIN, pImage)) return "the image cannot be opened for reading and writing";
  const char* pError = nullptr;
  tIORes Res;
  char aPath[32];
  if (!MountBenchDrive(&BenchFATFS)) {
    (void)CloseBenchDrive();  // nothing was written
    return "no volume found on the image";
  }
  if (!FAT_mkdir(&BenchFATFS, &Res, "C:\\SMALL", mt_S_IRWXU)) pError = Failed("mkdir", "C:\\SMALL", Res);
  else if (!FAT_mkdir(&BenchFATFS, &Res, "C:\\MANY", mt_S_IRWXU)) pError = Failed("mkdir", "C:\\MANY", Res);
  // Stops at the first error, leaving any files made so far in place.
  for (uint i = 1; i <= LookupFilesCount && !pError; i++) {
    NameFile(aPath, sizeof aPath, "MANY", i);
    pError = WriteWholeFile(&BenchFATFS, aPath, nullptr, 0, 1);
  }
  if (!FAT_Done(&BenchFATFS) && !pError) pError = "the unmount's write-back failed";
  if (!CloseBenchDrive() && !pError) pError = "closing the image failed";
  return pError;
}

void FillPattern(uint8* pBuf, size_t Bytes) {
  // A fixed seed gives the same bytes on every run; each byte is the top 8 bits of the state after
  // one step.
  uint32 State = 0x2545F491;
  for (size_t i = 0; i < Bytes; i++) {
    State ^= State << 13, State ^= State >> 17, State ^= State << 5;  // xorshift32
    pBuf[i] = uint8(State >> 24);
  }
}

double NowSeconds() {
  struct timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  // A tv_sec of 5 and a tv_nsec of 250000000 give 5.25; CLOCK_MONOTONIC is unaffected by changes
  // to the wall clock.
  return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

}  // namespace lorvex
