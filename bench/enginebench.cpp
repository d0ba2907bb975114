// engine_bench: one measured run of a benchmark workload, for bench/run.
//
//   engine_bench prepare IMAGE
//   engine_bench SUBJECT bigfile|smallfiles|lookup IMAGE
//
// prepare makes the folders the workloads expect on a fresh image. A run
// prints one line of figures (seconds, then the sector transfers asked of
// the drive) and exits 0; a failed run prints why on standard error and
// exits 1. The subjects:
//   engine          the engine, the image reached through plain pread/pwrite
//   backend         the engine, the image reached through the host's image backend
//   floor           the workload's file bytes through pread/pwrite, no file
//                   system, in the workload's own calls (32 KiB, 1 KiB)
//   floorsectors    the same in transfers of at most 3 sectors, the most one
//                   sector callback of the engine carries
//   backendsectors  floorsectors through the host's image backend
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "bench/workloads.h"

using namespace lorvex;

namespace {

// The largest transfer the engine's sector callbacks carry.
constexpr uint8 CallbackMaxSectors = 3;
constexpr uint8 CallSectors = uint8(CallBytes / SectorSize);

int Usage() {
  fprintf(stderr,
          "usage: engine_bench prepare IMAGE\n"
          "       engine_bench engine|backend|floor|floorsectors|backendsectors bigfile|smallfiles|lookup IMAGE\n");
  return 2;
}

// The workload named pName into *pWorkload: 1, or 0 for an unknown name.
int ParseWorkload(const char* pName, tWorkload* pWorkload) {
  static const struct { const char* pName; tWorkload Workload; } aNames[] = {
      {"bigfile", wl_BIG_FILE}, {"smallfiles", wl_SMALL_FILES}, {"lookup", wl_LOOKUP}};
  for (const auto& Name : aNames)
    if (strcmp(pName, Name.pName) == 0) {
      *pWorkload = Name.Workload;
      return 1;
    }
  return 0;
}

void PrintResult(const tBenchResult& Result) {
  const tTransferCounts& c = Result.Counts;
  printf("seconds=%.6f read_calls=%" PRIu64 " read_sectors=%" PRIu64 " write_calls=%" PRIu64
         " write_sectors=%" PRIu64 " write_phase_read_sectors=%" PRIu64 "\n",
         Result.Seconds, c.ReadCalls, c.ReadSectors, c.WriteCalls, c.WriteSectors, Result.WritePhase.ReadSectors);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "prepare") == 0) {
    const char* pError = PrepareImage(argv[2]);
    if (!pError) return 0;
    fprintf(stderr, "engine_bench: %s: %s\n", argv[2], pError);
    return 1;
  }
  tWorkload Workload;
  if (argc != 4 || !ParseWorkload(argv[2], &Workload)) return Usage();
  tBenchResult Result;
  if (strcmp(argv[1], "engine") == 0) Result = RunEngine(Workload, bdk_PLAIN, argv[3]);
  else if (strcmp(argv[1], "backend") == 0) Result = RunEngine(Workload, bdk_BACKEND, argv[3]);
  else if (strcmp(argv[1], "floor") == 0) Result = RunFloor(Workload, bdk_PLAIN, argv[3], CallSectors);
  else if (strcmp(argv[1], "floorsectors") == 0) Result = RunFloor(Workload, bdk_PLAIN, argv[3], CallbackMaxSectors);
  else if (strcmp(argv[1], "backendsectors") == 0)
    Result = RunFloor(Workload, bdk_BACKEND, argv[3], CallbackMaxSectors);
  else return Usage();
  if (Result.pError) {
    fprintf(stderr, "engine_bench: %s %s on %s: %s\n", argv[1], argv[2], argv[3], Result.pError);
    return 1;
  }
  PrintResult(Result);
  return 0;
}
