// The console's shared state.
#include "conio/conio.h"

namespace lorvex {

unsigned char conio_Attribute = 7;
unsigned char conio_ScanCode = 0;

}  // namespace lorvex
