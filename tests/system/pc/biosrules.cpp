// The BIOS disk rules on the real BIOS (see biosrules.h).
#include "tests/system/pc/biosrules.h"

#include "dos/dos.h"
#include "stdio/int13h.h"
#include "stdio/printf.h"
#include "stdio/snprintf.h"
#include "string/movedata.h"
#include "string/string.h"
#include "tests/system/pc/int13hook.h"

namespace biosrules {

namespace {

using namespace lorvex;

constexpr uint8 FloppyDrive = 0x00;
constexpr uint8 HardDrive = 0x80;
constexpr uint8 StatusTimeout = 0x80;
constexpr uint8 StatusChanged = 0x06;
constexpr uint8 StatusBadCommand = 0x01;

enum : uint8 {
  fn_RESET = 0x00, fn_READ = 0x02, fn_WRITE = 0x03, fn_PARAMETERS = 0x08, fn_TYPE = 0x15,
  fn_CHECK = 0x41, fn_EXT_READ = 0x42, fn_EXT_WRITE = 0x43,
};

uint8 aExpected[2 * SectorSize];
uint8 aGot[2 * SectorSize];
uint32 aBefore[256];

// ---------------------------------------------------------------- hook helpers

void Fail(uint8 Function, uint8 Drive, uint8 Status, uint16 Count) {
  int13hook::Fault = {Function, Drive, Status, 0, Count};
}

void Heal() { int13hook::Fault.Count = 0; }

// Counting starts afresh: Calls(fn) is the number of calls since.
void Mark() { memcpy(aBefore, int13hook::aCallCount, sizeof aBefore); }
uint32 Calls(uint8 Function) { return int13hook::aCallCount[Function] - aBefore[Function]; }

int IsSame(uint32 Count) {
  for (uint32 i = 0; i < Count * SectorSize; i++)
    if (aExpected[i] != aGot[i]) return 0;
  return 1;
}

void Clear() { memset(aGot, 0, sizeof aGot); }

uint16 DataSegment() {
  SREGS Segs;
  segread(&Segs);
  return Segs.ds;
}

}  // namespace

const char* ResultName(tIORes Res) {
  switch (Res) {
    case ior_OK: return "ok";
    case ior_ERR_IO: return "io-error";
    case ior_ERR_MEDIA_CHANGED: return "media-changed";
    default: return "other";
  }
}

void CheckBounceWindow() {
  // A 1024-byte area that starts 100 bytes below a 64 KiB boundary, in free
  // memory above the program: its window is the boundary itself.
  const uint32 Boundary = 0x70000;
  const tFarPtr Area = PhysToFar(Boundary - 100);
  const tFarPtr Window = AlignBuf(Area, SectorSize);
  Heal();
  const tIORes Expected = BIOS_ReadSector(FloppyDrive, 0, BIOS_PackCylSec(0, 1), 1, Near2Far(aExpected));
  const tIORes Res = BIOS_ReadSector(FloppyDrive, 0, BIOS_PackCylSec(0, 1), 1, Window);
  Clear();
  movedata(Window.Segment, Window.Offset, DataSegment(), uint16(reinterpret_cast<uintptr_t>(aGot)), SectorSize);
  const int Same = IsSame(1);
  // Why: the BIOS refuses a floppy transfer across the boundary. One plain
  // call of function 02h into the area's first 512 bytes.
  REGS Regs = {};
  SREGS Segs;
  segread(&Segs);
  Segs.es = Area.Segment;
  Regs.x.bx = Area.Offset;
  Regs.h.ah = fn_READ;
  Regs.h.al = 1;
  Regs.x.cx = BIOS_PackCylSec(0, 1);
  Regs.h.dl = FloppyDrive;
  (void)int86x(0x13, &Regs, &Regs, &Segs);
  printf("window: area %05X window %05X %s same=%d straddling carry=%u status=%02X\n", unsigned(FarToPhys(Area)),
         unsigned(FarToPhys(Window)), ResultName(Expected == ior_OK ? Res : Expected), Same, unsigned(Regs.x.cflag),
         unsigned(Regs.h.ah));
}

void CheckRetriesAndGeometry(const tLogicDisk* pVolume) {
  const uint32 HardLBA = pVolume->DiskLocation.PartitionEntry.StartSectorLBA;
  tIORes Res;

  // A floppy read that always fails: 5 attempts, 5 resets.
  Fail(fn_READ, FloppyDrive, StatusTimeout, int13hook::AlwaysCount);
  Mark();
  Res = BIOS_ReadSectorLBA(nullptr, FloppyDrive, 0, 1, Near2Far(aGot));
  printf("retry read: %s 02h=%u 00h=%u\n", ResultName(Res), unsigned(Calls(fn_READ)), unsigned(Calls(fn_RESET)));

  // Four failures, then the fifth attempt succeeds.
  Heal();
  Clear();
  (void)BIOS_ReadSectorLBA(nullptr, FloppyDrive, 0, 1, Near2Far(aExpected));
  Fail(fn_READ, FloppyDrive, StatusTimeout, 4);
  Mark();
  Res = BIOS_ReadSectorLBA(nullptr, FloppyDrive, 0, 1, Near2Far(aGot));
  printf("retry recovers: %s 02h=%u 00h=%u same=%d\n", ResultName(Res), unsigned(Calls(fn_READ)),
         unsigned(Calls(fn_RESET)), IsSame(1));

  // Status 06h: a changed disk, reported after the one call.
  Fail(fn_READ, FloppyDrive, StatusChanged, 1);
  Mark();
  Res = BIOS_ReadSectorLBA(nullptr, FloppyDrive, 0, 1, Near2Far(aGot));
  printf("media change: %s 02h=%u 00h=%u\n", ResultName(Res), unsigned(Calls(fn_READ)), unsigned(Calls(fn_RESET)));

  // The extended functions on the hard disk: reads and writes alike.
  Heal();
  Res = BIOS_ReadSectorLBA(nullptr, HardDrive, HardLBA, 2, Near2Far(aExpected));
  if (Res != ior_OK) printf("hard disk read: %s\n", ResultName(Res));
  Fail(fn_EXT_READ, HardDrive, StatusTimeout, int13hook::AlwaysCount);
  Mark();
  Res = BIOS_ReadSectorLBA(nullptr, HardDrive, HardLBA, 1, Near2Far(aGot));
  printf("retry ext read: %s 42h=%u 00h=%u\n", ResultName(Res), unsigned(Calls(fn_EXT_READ)),
         unsigned(Calls(fn_RESET)));
  // What would be written is what is there already.
  Fail(fn_EXT_WRITE, HardDrive, StatusTimeout, int13hook::AlwaysCount);
  Mark();
  Res = BIOS_WriteSectorLBA(nullptr, HardDrive, HardLBA, 1, Near2Far(aExpected));
  printf("retry ext write: %s 43h=%u 00h=%u\n", ResultName(Res), unsigned(Calls(fn_EXT_WRITE)),
         unsigned(Calls(fn_RESET)));

  // No extensions: CHS with the volume's geometry, then with the drive's.
  tFATBPB BPB = pVolume->BPB;
  Fail(fn_CHECK, HardDrive, StatusBadCommand, int13hook::AlwaysCount);
  Clear();
  Mark();
  Res = BIOS_ReadSectorLBA(&BPB, HardDrive, HardLBA, 2, Near2Far(aGot));
  printf("chs bpb %u/%u: %s 41h=%u 08h=%u 02h=%u 42h=%u same=%d\n", unsigned(BPB.BPB1.HeadsPerCylinder),
         unsigned(BPB.BPB1.SectorsPerTrack), ResultName(Res), unsigned(Calls(fn_CHECK)),
         unsigned(Calls(fn_PARAMETERS)), unsigned(Calls(fn_READ)), unsigned(Calls(fn_EXT_READ)), IsSame(2));
  Clear();
  Mark();
  Res = BIOS_ReadSectorLBA(nullptr, HardDrive, HardLBA, 2, Near2Far(aGot));
  printf("chs drive: %s 41h=%u 08h=%u 02h=%u 42h=%u same=%d\n", ResultName(Res), unsigned(Calls(fn_CHECK)),
         unsigned(Calls(fn_PARAMETERS)), unsigned(Calls(fn_READ)), unsigned(Calls(fn_EXT_READ)), IsSame(2));
  // Past cylinder 1023 of the geometry there is no CHS form: no BIOS call,
  // also where the cylinder number would wrap to a small one.
  tFATBPB OneSectorTracks = {};
  OneSectorTracks.BPB1.SectorsPerTrack = 1;
  OneSectorTracks.BPB1.HeadsPerCylinder = 1;
  Mark();
  const tIORes Beyond = BIOS_ReadSectorLBA(&OneSectorTracks, HardDrive, 1024, 1, Near2Far(aGot));
  const tIORes Wrapping = BIOS_ReadSectorLBA(&OneSectorTracks, HardDrive, 0x10000 + 5, 1, Near2Far(aGot));
  printf("chs beyond 1023: %s %s 02h=%u\n", ResultName(Beyond), ResultName(Wrapping), unsigned(Calls(fn_READ)));
  Heal();
}

void CheckDriveTypes() {
  static const uint8 aDrives[] = {0x00, 0x01, 0x80, 0x81};
  char aLine[2][40] = {"", ""};
  for (int Without15h = 0; Without15h < 2; Without15h++) {
    for (uint8 Drive : aDrives) {
      if (Without15h) Fail(fn_TYPE, Drive, StatusBadCommand, int13hook::AlwaysCount);
      const int Type = BIOS_GetDriveType(Drive);
      Heal();
      char aItem[12];
      psnprintf(aItem, sizeof aItem, " %02Xh=%d", unsigned(Drive), Type);
      strcat(aLine[Without15h], aItem);
    }
  }
  printf("drive types:%s without 15h:%s\n", aLine[0], aLine[1]);
}

}  // namespace biosrules
