// What the PC start-up finds out about how a program was started, for host
// programs: they are never loaded by a boot sector, and no drive letter
// comes with them, so the engine makes the first drive that exists current.
#include "startup/startup.h"

namespace lorvex {

int IsLoadedByBootsector = 0;
int FATBootDiskHint = -1;

}  // namespace lorvex
