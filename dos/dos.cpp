// The program's stack size. A program that needs more defines its own
// lorvex::_stklen; this weak default gives the others 4 KiB.
#include "dos/dos.h"

namespace lorvex {

[[gnu::weak]] unsigned int _stklen = 0x1000;

}  // namespace lorvex
