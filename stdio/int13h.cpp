// The BIOS disk services of the PC (interrupt 13h); see stdio/int13h.h.
//
// Every transfer goes one sector at a time through a 512-byte window of a
// 1024-byte bounce area on the stack: the window never crosses a 64 KiB
// physical boundary, which the floppy controller's DMA cannot cross. The
// window is reached by its far address; the caller's buffer likewise.
#include "stdio/int13h.h"

#include "dos/dos.h"
#include "string/movedata.h"

namespace lorvex {

namespace {

constexpr int DiskInterrupt = 0x13;
constexpr uint8 StatusDiskChanged = 0x06;
constexpr int AttemptsCount = 5;
constexpr size_t BounceAreaSize = 2 * SectorSize;
// The bounce area lives in the data segment rather than on the stack: a
// program's stack is 4 KiB, and a kilobyte of it on every transfer would
// leave too little for the engine and the program above (one caller at a
// time, so one area serves every transfer).
uint8 aBounceArea[BounceAreaSize];

enum : uint8 {
  fn_RESET = 0x00,
  fn_READ = 0x02,
  fn_WRITE = 0x03,
  fn_GET_PARAMETERS = 0x08,
  fn_GET_TYPE = 0x15,
  fn_EXTENSIONS_CHECK = 0x41,
  fn_EXTENDED_READ = 0x42,
  fn_EXTENDED_WRITE = 0x43,
};

uint16 DataSegment() {
  SREGS Segs;
  segread(&Segs);
  return Segs.ds;
}

// One interrupt 13h call: its registers, then the segment registers.
struct tDiskCall {
  REGS Regs;
  SREGS Segs;
};

// AH = Function, DL = Drive, the other registers 0; DS = ES = the data segment.
// Not inlined: one copy serves every request.
[[gnu::noinline]] tDiskCall NewCall(uint8 Function, uint8 Drive) {
  tDiskCall Call = {};
  segread(&Call.Segs);
  Call.Regs.h.ah = Function;
  Call.Regs.h.dl = Drive;
  return Call;
}

// Issues the call; the registers after it are in pCall->Regs.
void Issue(tDiskCall* pCall) { (void)int86x(DiskInterrupt, &pCall->Regs, &pCall->Regs, &pCall->Segs); }

// Function 00h.
int Reset(uint8 Drive) {
  tDiskCall Call = NewCall(fn_RESET, Drive);
  Issue(&Call);
  return !Call.Regs.x.cflag;
}

// Function 08h, with ES:DI = 0000:0000, as some BIOSes want.
REGS GetParameters(uint8 Drive) {
  tDiskCall Call = NewCall(fn_GET_PARAMETERS, Drive);
  Call.Segs.es = 0;
  Issue(&Call);
  return Call.Regs;
}

// The shared retry rule: up to 5 attempts of the Request (each from its
// registers as given), a reset of its drive (DL) after each failure, a
// changed disk reported at once.
tIORes WithRetries(const tDiskCall& Request, int (*ResetDrive)(uint8 Drive)) {
  for (int i = 0; i < AttemptsCount; i++) {
    tDiskCall Call = Request;
    Issue(&Call);
    if (!Call.Regs.x.cflag) return ior_OK;
    if (Call.Regs.h.ah == StatusDiskChanged) return ior_ERR_MEDIA_CHANGED;
    (void)ResetDrive(Request.Regs.h.dl);  // the next attempt tells whether it helped
  }
  return ior_ERR_IO;
}

// Functions 02h and 03h.
tIORes TransferCHS(uint8 Function, uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount, tFarPtr pBuf) {
  tDiskCall Call = NewCall(Function, Drive);
  Call.Segs.es = pBuf.Segment;
  Call.Regs.h.al = SectorCount;
  Call.Regs.x.cx = PackedCylSec;
  Call.Regs.h.dh = Head;
  Call.Regs.x.bx = pBuf.Offset;
  return WithRetries(Call, BIOS_ResetDisk);
}

// Functions 42h and 43h; the packet is filled once for all attempts.
tIORes TransferExtended(uint8 Function, uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf) {
  tInt13hExtRWPacket Packet = {16, 0, SectorCount, pBuf, LBA, 0};
  tDiskCall Call = NewCall(Function, Drive);  // AL = 0: no verify on writes
  Call.Regs.x.si = uint16(reinterpret_cast<uintptr_t>(&Packet));  // DS:SI, on our stack (SS = DS)
  return WithRetries(Call, BIOS_ResetHardDisk);
}

// A BIOS without function 15h (some emulators) would hide every drive: there
// a drive exists when function 08h describes it and its number is below the
// count of drives of its kind that 08h reports in DL. A floppy known only
// this way is taken to have no change line.
tBIOSDriveType DriveTypeFromParameters(uint8 Drive) {
  const REGS Regs = GetParameters(Drive);
  if (Regs.x.cflag || (Drive & 0x7F) >= Regs.h.dl) return bdt_NO_DRIVE;
  return BIOS_IsHardDisk(Drive) ? bdt_HARD_DRIVE : bdt_REMOVABLE_NO_CHANGE_CTRL;
}

// The LBA transfer of BIOS_ReadSectorLBA and BIOS_WriteSectorLBA; Function
// is fn_READ or fn_WRITE.
tIORes TransferLBA(uint8 Function, tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf) {
  const tFarPtr Work = AlignBuf(Near2Far(aBounceArea), SectorSize);
  const int IsCHSNeeded = !BIOS_IsExtendedRWSupported(Drive);
  tFATBPB DriveGeometry;
  if (IsCHSNeeded && !pBPB) {
    const REGS Regs = GetParameters(Drive);  // DH the highest head, CX the packed highest cylinder/sector
    if (Regs.x.cflag) return ior_ERR_IO;
    DriveGeometry.BPB1.SectorsPerTrack = BIOS_UnpackSector(Regs.x.cx);
    DriveGeometry.BPB1.HeadsPerCylinder = uint16(Regs.h.dh + 1);
    pBPB = &DriveGeometry;
  }
  for (uint i = 0; i < SectorCount; i++, LBA++, pBuf.Offset = uint16(pBuf.Offset + SectorSize)) {
    // A sector past the CHS range (or a damaged geometry with a zero count)
    // fails rather than reach the sector its truncated address names.
    if (IsCHSNeeded && !IsCHSAddressable(pBPB, LBA)) return ior_ERR_IO;
    if (Function == fn_WRITE) movedata(pBuf.Segment, pBuf.Offset, Work.Segment, Work.Offset, SectorSize);
    tIORes Res;
    if (IsCHSNeeded) {
      uint16 Cylinder = 0;
      uint8 Head = 0, Sector = 1;
      if (LBA != 0) BIOS_LBA2CHS(pBPB, LBA, &Cylinder, &Head, &Sector);
      Res = TransferCHS(Function, Drive, Head, BIOS_PackCylSec(Cylinder, Sector), 1, Work);
    } else {
      Res = TransferExtended(Function == fn_READ ? fn_EXTENDED_READ : fn_EXTENDED_WRITE, Drive, LBA, 1, Work);
    }
    if (Function == fn_READ) movedata(Work.Segment, Work.Offset, pBuf.Segment, pBuf.Offset, SectorSize);
    if (Res != ior_OK) return Res;
  }
  return ior_OK;
}

}  // namespace

tFarPtr Near2Far(void* p) { return {uint16(reinterpret_cast<uintptr_t>(p)), DataSegment()}; }

// ---------------------------------------------------------------- drives

int BIOS_ResetFloppyDisk(uint8 Drive) { return BIOS_IsFloppyDisk(Drive) && Reset(Drive); }

int BIOS_ResetHardDisk(uint8 Drive) { return BIOS_IsHardDisk(Drive) && Reset(Drive); }

// Every drive number is of one kind or the other.
int BIOS_ResetDisk(uint8 Drive) { return Reset(Drive); }

int BIOS_GetDriveParameters(uint8 Drive, uint8* pMaxHead, uint16* pMaxPackedCylSec) {
  const REGS Regs = GetParameters(Drive);
  *pMaxHead = Regs.h.dh;
  *pMaxPackedCylSec = Regs.x.cx;
  return !Regs.x.cflag;
}

tBIOSDriveType BIOS_GetDriveType(uint8 Drive) {
  tDiskCall Call = NewCall(fn_GET_TYPE, Drive);
  Issue(&Call);
  const REGS& Regs = Call.Regs;
  if (Regs.x.cflag) return DriveTypeFromParameters(Drive);
  if (Regs.h.ah > bdt_HARD_DRIVE) return bdt_NO_DRIVE;
  return tBIOSDriveType(Regs.h.ah);
}

int BIOS_IsExtendedRWSupported(uint8 Drive) {
  if (BIOS_IsFloppyDisk(Drive)) return 0;
  tDiskCall Call = NewCall(fn_EXTENSIONS_CHECK, Drive);
  Call.Regs.x.bx = 0x55AA;
  Issue(&Call);
  const REGS& Regs = Call.Regs;
  return !Regs.x.cflag && Regs.x.bx == 0xAA55 && (Regs.x.cx & 1);
}

tFarPtr AlignBuf(tFarPtr pBuf, size_t BufSize) { return PhysToFar(AlignPhysAddr(FarToPhys(pBuf), BufSize)); }

// ---------------------------------------------------------------- transfers

tIORes BIOS_ReadSector(uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount, tFarPtr pBuf) {
  return TransferCHS(fn_READ, Drive, Head, PackedCylSec, SectorCount, pBuf);
}

tIORes BIOS_WriteSector(uint8 Drive, uint8 Head, uint16 PackedCylSec, uint8 SectorCount, tFarPtr pBuf) {
  return TransferCHS(fn_WRITE, Drive, Head, PackedCylSec, SectorCount, pBuf);
}

tIORes BIOS_ExtendedReadSector(uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf) {
  return TransferExtended(fn_EXTENDED_READ, Drive, LBA, SectorCount, pBuf);
}

tIORes BIOS_ExtendedWriteSector(uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf) {
  return TransferExtended(fn_EXTENDED_WRITE, Drive, LBA, SectorCount, pBuf);
}

tIORes BIOS_ReadSectorLBA(tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf) {
  return TransferLBA(fn_READ, pBPB, Drive, LBA, SectorCount, pBuf);
}

tIORes BIOS_WriteSectorLBA(tFATBPB* pBPB, uint8 Drive, uint32 LBA, uint8 SectorCount, tFarPtr pBuf) {
  return TransferLBA(fn_WRITE, pBPB, Drive, LBA, SectorCount, pBuf);
}

}  // namespace lorvex
