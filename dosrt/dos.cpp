// DOS build of the file services: interrupt 21h. A .COM program has one
// segment for everything, so every pointer is an offset that DOS takes in
// DS:DX as it is.
#include <stdint.h>

#include "dosrt/files.h"

namespace dosrt {

const char aLineEnd[] = "\r\n";

namespace {

struct tDosRegs {
  uint16_t ax, bx, cx, dx;
};

// Calls DOS with the registers set; they come back as DOS left them. Returns
// false when DOS reports failure (carry set; AX holds the error).
[[nodiscard]] bool CallDos(tDosRegs& r) {
  bool failed;
  asm volatile("int $0x21"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(failed)
               :
               : "memory");
  return !failed;
}

uint16_t Offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

tHandle FileOpen(const char* pName, tOpenMode mode) {
  // 3Dh open (AL = 0: read only) or 3Ch create (CX = 0: no attributes), both
  // with the name in DS:DX. Create truncates a file that exists.
  tDosRegs r = {static_cast<uint16_t>(mode == om_Read ? 0x3D00 : 0x3C00), 0, 0, Offset(pName)};
  return CallDos(r) ? r.ax : kNoHandle;
}

int FileRead(tHandle handle, void* pData, unsigned count) {
  tDosRegs r = {0x3F00, static_cast<uint16_t>(handle), static_cast<uint16_t>(count), Offset(pData)};
  return CallDos(r) ? r.ax : -1;
}

int FileWrite(tHandle handle, const void* pData, unsigned count) {
  tDosRegs r = {0x4000, static_cast<uint16_t>(handle), static_cast<uint16_t>(count), Offset(pData)};
  return CallDos(r) ? r.ax : -1;
}

bool FileSeek(tHandle handle, int32_t offset, tSeekOrigin origin, uint32_t& position) {
  // 42h: the offset in CX:DX, the new position back in DX:AX.
  uint32_t raw = static_cast<uint32_t>(offset);
  tDosRegs r = {static_cast<uint16_t>(0x4200 | origin), static_cast<uint16_t>(handle),
                static_cast<uint16_t>(raw >> 16), static_cast<uint16_t>(raw)};
  if (!CallDos(r)) return false;
  position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  return true;
}

bool FileClose(tHandle handle) {
  tDosRegs r = {0x3E00, static_cast<uint16_t>(handle), 0, 0};
  return CallDos(r);
}

void Exit(int code) {
  // 4Ch ends the program with AL as its exit code; it does not return.
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | (code & 0xFF))) : "memory");
  __builtin_unreachable();
}

}  // namespace dosrt
