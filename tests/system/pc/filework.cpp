// FILEWORK.COM: real file work through the library's streams on a PC, for
// the system tests. Every result is one line of text.
//
// Booted by our boot sector from floppy A: (qemu, with a hard disk whose C:
// is a FAT16 primary and D: a logical FAT32 volume), it first shows the BIOS
// disk rules against the real BIOS (biosrules.h), then lists A:\ and D:\,
// copies A:\BIG.BIN to D:\BIG.BIN with fcpy, writes D:\SUB\PATTERN.BIN and
// C:\NOTE.TXT, flushes, reads D:\BIG.BIN back through CHS with the disk's
// extension check failing, finishes the engine and reports stack depths.
// The lines go to the screen.
//
// Started from DOS out of C:\WORK of a hard-disk image (DOSBox), it mounts
// with the drive hint of its own drive and works on the current drive:
// lists \WORK and A:\, copies \WORK\FILEWORK.COM to D:\FILEWORK.COM, writes
// \PATTERN.BIN, and says which BIOS functions carried it. The lines go to
// DOS's standard output and to \REPORT.TXT; the exit code is 0 when the
// report was written and the engine finished cleanly.
#include "dos/dos.h"
#include "fcpy.h"
#include "startup/startup.h"
#include "stdio/files.h"
#include "stdio/int13h.h"
#include "stdio/mydirent.h"
#include "stdio/mystdio.h"
#include "stdio/printf.h"
#include "stdio/snprintf.h"
#include "stdlib/errno.h"
#include "string/string.h"
#include "tests/system/pc/biosrules.h"
#include "tests/system/pc/int13hook.h"
#include "tests/system/pc/stackprobe.h"

namespace {

using namespace lorvex;

// The first stack frame of every program (startup/c0.asm).
constexpr uint32 StackTop = 0xFFF0;
// The pattern file: byte i is (7 i + i / 256) mod 256.
constexpr uint32 PatternSize = 6000;
constexpr uint32 PatternChunk = 100;

FILE* pReport;

// Text to DOS's standard output (interrupt 21h function 40h, handle 1), which
// the command line can redirect to a file.
void DosWrite(const char* s) {
  REGS Regs = {};
  SREGS Segs;
  segread(&Segs);
  Regs.h.ah = 0x40;
  Regs.x.bx = 1;
  Regs.x.cx = uint16(strlen(s));
  Regs.x.dx = uint16(reinterpret_cast<uintptr_t>(s));
  (void)int86x(0x21, &Regs, &Regs, &Segs);
}

// One result line: on the screen when booted; from DOS on standard output,
// and in the report file once that is open.
[[gnu::format(printf, 1, 2)]] void Say(const char* format, ...) {
  char aLine[160];
  va_list ap;
  va_start(ap, format);
  pvsnprintf(aLine, sizeof aLine, format, ap);
  va_end(ap);
  if (IsLoadedByBootsector) {
    printf("%s\n", aLine);
  } else {
    DosWrite(aLine);
    DosWrite("\r\n");
  }
  if (pReport) {
    (void)fputs(aLine, pReport);  // a lost line shows in the report itself
    (void)fputs("\r\n", pReport);
  }
}

// Calls of each interrupt 13h function at one moment.
using tCallCounts = uint32[256];

void Snapshot(tCallCounts& aCounts) {
  for (int i = 0; i < 256; i++) aCounts[i] = int13hook::aCallCount[i];
}
unsigned CallsSince(const tCallCounts& aCounts, uint8 Function) {
  return unsigned(int13hook::aCallCount[Function] - aCounts[Function]);
}

// The counts at the start of the step that is running.
tCallCounts aMark;
void Mark() { Snapshot(aMark); }
unsigned Calls(uint8 Function) { return CallsSince(aMark, Function); }

char DriveLetter() { return char('A' + getdisk()); }

// The names of a directory on one line, with the transfers it took.
void List(const char* path) {
  char aNames[100] = "";
  Mark();
  DIR* pDir = opendir(path);
  if (!pDir) {
    Say("list %s: failed errno=%d", path, errno);
    return;
  }
  while (dirent* pEntry = readdir(pDir)) {
    if (strlen(aNames) + 14 >= sizeof aNames) break;
    strcat(aNames, " ");
    strcat(aNames, pEntry->d_name);
  }
  const int Closed = closedir(pDir);
  Say("list %s:%s close=%d 02h=%u 42h=%u", path, aNames, Closed, Calls(0x02), Calls(0x42));
}

void Copy(const char* src, const char* dst) {
  errno = 0;
  const int Res = fcpy(src, dst, nullptr, 4096);
  Say("copy %s %s: %d errno=%d", src, dst, Res, errno);
}

void WritePattern(const char* path) {
  static uint8 aChunk[PatternChunk];
  FILE* pFile = fopen(path, "wb");
  if (!pFile) {
    Say("pattern %s: open failed errno=%d", path, errno);
    return;
  }
  uint32 Written = 0;
  for (uint32 i = 0; i < PatternSize; i += PatternChunk) {
    for (uint32 j = 0; j < PatternChunk; j++) aChunk[j] = uint8(7 * (i + j) + (i + j) / 256);
    Written += uint32(fwrite(aChunk, 1, PatternChunk, pFile));
  }
  const int Closed = fclose(pFile);
  Say("pattern %s: %u bytes close=%d", path, unsigned(Written), Closed);
}

// Reads a whole file: its length and a hash of its bytes (h = 31 h + byte).
void Hash(const char* path) {
  static uint8 aBuf[SectorSize];
  FILE* pFile = fopen(path, "rb");
  if (!pFile) {
    Say("hash %s: open failed errno=%d", path, errno);
    return;
  }
  uint32 Length = 0, HashValue = 0;
  Mark();
  while (size_t Count = fread(aBuf, 1, sizeof aBuf, pFile)) {
    for (size_t i = 0; i < Count; i++) HashValue = 31 * HashValue + aBuf[i];
    Length += uint32(Count);
  }
  const int Closed = fclose(pFile);
  Say("hash %s: %u bytes %08X close=%d 41h=%u 08h=%u 02h=%u 42h=%u", path, unsigned(Length), unsigned(HashValue),
      Closed, Calls(0x41), Calls(0x08), Calls(0x02), Calls(0x42));
}

void Mount() {
  const int Mounted = stdio_InitFATFS();
  int Drives = 0;
  if (Mounted) {
    const int Current = getdisk();
    Drives = setdisk(Current);
  }
  Say("mount: %d drive=%c: drives=%d", Mounted, Mounted ? DriveLetter() : '-', Drives);
}

// ---------------------------------------------------------------- booted

void Booted() {
  Say("filework: booted hint=%d", FATBootDiskHint);
  biosrules::CheckBounceWindow();

  // One transfer's depth below its caller, the BIOS's use of our stack included.
  static uint8 aSector[SectorSize];
  stackprobe::Paint();
  const uint32 Caller = stackprobe::StackPointer();
  (void)BIOS_ReadSectorLBA(nullptr, 0x80, 0, 1, Near2Far(aSector));  // the depth is what counts here
  const uint32 TransferDepth = Caller - stackprobe::LowestTouched();
  stackprobe::Paint();

  Mount();
  biosrules::CheckRetriesAndGeometry(&stdio_FATFS.aLogicDisks[3]);
  biosrules::CheckDriveTypes();
  List("A:\\");
  List("D:\\");
  Copy("A:\\BIG.BIN", "D:\\BIG.BIN");
  Say("mkdir D:\\SUB: %d", mkdir("D:\\SUB"));
  WritePattern("D:\\SUB\\PATTERN.BIN");
  FILE* pNote = fopen("C:\\NOTE.TXT", "w");
  const int Put = pNote ? fputs("written on the PC\r\n", pNote) : -1;
  Say("note: %d close=%d", Put, pNote ? fclose(pNote) : -1);
  Say("flush: %d", stdio_FlushFATFS());

  // Without extensions the engine's reads go through CHS with the volume's geometry.
  int13hook::Fault = {0x41, 0x80, 0x01, 0, int13hook::AlwaysCount};
  Hash("D:\\BIG.BIN");
  int13hook::Fault.Count = 0;
  Say("done: %d", stdio_DoneFATFS());
  Say("stack: transfer=%u peak=%u of=%u", unsigned(TransferDepth), unsigned(StackTop - stackprobe::LowestTouched()),
      unsigned(_stklen));
}

// ---------------------------------------------------------------- from DOS

int FromDos() {
  Say("filework: dos hint=%d", FATBootDiskHint);
  Mount();
  pReport = fopen("\\REPORT.TXT", "w");
  uint8 MaxHead = 0;
  uint16 MaxCylSec = 0;
  const int HasParameters = BIOS_GetDriveParameters(0x80, &MaxHead, &MaxCylSec);
  Say("bios 80h: type=%d ext=%d parameters=%d heads=%u spt=%u", int(BIOS_GetDriveType(0x80)),
      BIOS_IsExtendedRWSupported(0x80), HasParameters, unsigned(MaxHead + 1), unsigned(BIOS_UnpackSector(MaxCylSec)));
  static tCallCounts aAtStart;
  Snapshot(aAtStart);
  List("\\WORK");
  List("A:\\");
  Copy("\\WORK\\FILEWORK.COM", "D:\\FILEWORK.COM");
  WritePattern("\\PATTERN.BIN");
  Hash("D:\\FILEWORK.COM");
  Say("flush: %d", stdio_FlushFATFS());
  Say("transfers: 02h=%u 03h=%u 42h=%u 43h=%u", CallsSince(aAtStart, 0x02), CallsSince(aAtStart, 0x03),
      CallsSince(aAtStart, 0x42), CallsSince(aAtStart, 0x43));
  const int Closed = pReport ? fclose(pReport) : -1;
  pReport = nullptr;
  const int Done = stdio_DoneFATFS();
  Say("done: %d report=%d", Done, Closed);
  return Closed == 0 && Done == 1 ? 0 : 1;
}

}  // namespace

int main() {
  int13hook::Install();
  int ExitCode = 0;
  if (IsLoadedByBootsector)
    Booted();
  else
    ExitCode = FromDos();
  int13hook::Remove();
  Say("filework end");
  if (!IsLoadedByBootsector) {
    REGS Regs = {};
    Regs.x.ax = uint16(0x4C00 | ExitCode);  // DOS: terminate with the exit code
    (void)int86(0x21, &Regs, &Regs);
  }
  return 0;
}
