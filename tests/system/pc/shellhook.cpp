// QUILLONH.COM: the shell itself (quillon.cpp, whose main this build
// renames), with the interrupt 13h hook in front of the BIOS all the while,
// so that a system test can count the BIOS transfers of each command: it
// reads the hook's counters (int13hook::aCallCount) from the PC's memory
// between commands. QUILLON.COM is built without it.
#include "tests/system/pc/int13hook.h"

// The shell's main (quillon.cpp), renamed in this build.
int quillon_main();

// Runs the shell with the hook installed; the shell's result.
int main() {
  int13hook::Install();
  const int Result = quillon_main();
  int13hook::Remove();  // started from DOS, the handler goes back before the program ends
  return Result;
}
