// Exit handlers, run by the start-up code after main returns.
#include "stdlib/errno.h"
#include "stdlib/stdlib.h"

namespace lorvex {

void (*_apAtExitFxns[ATEXIT_MAX])(void);

int atexit(void (*pFxn)(void)) {
  for (auto &slot : _apAtExitFxns) {
    if (!slot) {
      slot = pFxn;
      return 0;
    }
  }
  errno = ENOMEM;
  return -1;
}

void _atexitIterator() {
  for (int i = ATEXIT_MAX - 1; i >= 0; --i)
    if (_apAtExitFxns[i]) _apAtExitFxns[i]();
}

}  // namespace lorvex
