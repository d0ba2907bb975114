// The C++ part of the program start-up (the entry is startup/c0.asm): tells
// a boot-sector load from a DOS start, runs main and the exit handlers, and
// ends the program the way it was started.
#include "startup/startup.h"
#include "stdlib/stdlib.h"
#include "types.h"

int main();

namespace lorvex {

int IsLoadedByBootsector = 1;
int FATBootDiskHint = -1;

// Called from the entry code (startup/c0.asm), which pushes the argument.
[[noreturn]] LORVEX_ASMCALL void cstart(int isLoadedByBootsector);

namespace {

// Where our boot sector's parameter block keeps the boot drive.
constexpr uint16 BOOT_SECTOR_SEGMENT = 0x0000;
constexpr uint16 BOOT_DRIVE_OFFSET = 0x7C24;
// Offset of the environment's segment in the program segment prefix.
constexpr uint16 PSP_ENVIRONMENT = 0x2C;
// DOS limits an environment to 32 KiB.
constexpr uint16 ENVIRONMENT_MAX = 0x8000;

uint16 CodeSegment() {
  uint16 cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// One byte at seg:off. FS is free: compiled code never uses it.
uint8 PeekByte(uint16 seg, uint16 off) {
  uint8 value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(seg), "r"(static_cast<uint32>(off)));
  return value;
}

uint16 PeekWord(uint16 seg, uint16 off) {
  return static_cast<uint16>(PeekByte(seg, off) | PeekByte(seg, off + 1) << 8);
}

int DriveFromBootSector() {
  const int drive = PeekByte(BOOT_SECTOR_SEGMENT, BOOT_DRIVE_OFFSET);
  return drive >= 0x80 ? drive - 0x7E : drive;
}

// The drive letter of the program's path, which DOS appends to the
// environment: the strings, an empty one, a 16-bit count, the path.
// Returns -1 when there is no environment or the path has no drive letter.
int DriveFromProgramPath() {
  const uint16 psp = CodeSegment();  // a .COM program's code segment is its prefix
  const uint16 env = PeekWord(psp, PSP_ENVIRONMENT);
  if (env == 0) return -1;
  uint16 off = 0;
  while (PeekByte(env, off) != 0) {
    while (PeekByte(env, off) != 0) {
      if (++off >= ENVIRONMENT_MAX) return -1;
    }
    ++off;
  }
  off += 1 + 2;  // the empty string and the count
  int letter = PeekByte(env, off);
  if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

// DOS function 0Dh: write out DOS's disk buffers, so that our own filesystem
// engine sees what DOS wrote.
void DosDiskReset() {
  uint32 ax = 0x0D00;
  asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
}

[[noreturn]] void DosExit(uint8 code) {
  asm volatile("int $0x21" : : "a"(0x4C00u | code) : "memory");
  __builtin_unreachable();
}

[[noreturn]] void HaltForever() {
  for (;;) asm volatile("hlt");
}

}  // namespace

// Called once by the entry code with DS = SS = the data segment, the stack
// set up and the zero-initialised data cleared. Never returns.
[[noreturn]] LORVEX_ASMCALL void cstart(int isLoadedByBootsector) {
  IsLoadedByBootsector = isLoadedByBootsector;
  if (IsLoadedByBootsector) {
    FATBootDiskHint = DriveFromBootSector();
  } else {
    DosDiskReset();
    FATBootDiskHint = DriveFromProgramPath();
  }

  (void)main();  // its result is not the exit code: a DOS start always ends with 0

  _atexitIterator();
  if (IsLoadedByBootsector) HaltForever();  // nothing to return to
  DosExit(0);
}

}  // namespace lorvex
