// Reading the BIOS data area.
#include "conio/bios.h"

#include "dos/dos.h"
#include "string/movedata.h"

namespace lorvex {

namespace {

constexpr unsigned BIOS_DATA_SEGMENT = 0x40;

}  // namespace

uint8 conio_BiosDataByte(uint16 offset) {
  uint8 value;
  SREGS segregs;
  segread(&segregs);
  movedata(BIOS_DATA_SEGMENT, offset, segregs.ds, reinterpret_cast<size_t>(&value), 1);
  return value;
}

}  // namespace lorvex
