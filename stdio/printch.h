// One character to the screen: the platform's text output under printf.
#pragma once

namespace lorvex {

// Writes ch with the video teletype service: the cursor advances, the screen
// scrolls at the bottom, and bell, backspace, line feed and carriage return
// act as on a terminal. Returns ch.
// Platform layer: the PC build uses interrupt 10h function 0Eh; the host build
// writes the byte to standard output.
int printch(int ch);

}  // namespace lorvex
