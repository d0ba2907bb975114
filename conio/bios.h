// What the console files share about the PC BIOS: the video and keyboard
// interrupts and the BIOS data area bytes they read.
#pragma once

#include "types.h"

namespace lorvex {

inline constexpr int INT_VIDEO = 0x10;
inline constexpr int INT_KEYBOARD = 0x16;

// BIOS data area (segment 40h) offsets.
inline constexpr uint16 BDA_COLUMNS = 0x4A;      // text columns
inline constexpr uint16 BDA_ACTIVE_PAGE = 0x62;  // active video page
inline constexpr uint16 BDA_LAST_ROW = 0x84;     // text rows minus one

// One byte of the BIOS data area.
uint8 conio_BiosDataByte(uint16 offset);

}  // namespace lorvex
