// The library's error number.
#include "stdlib/errno.h"

namespace lorvex {

int errno;

int *__get_errno_ptr() { return &errno; }

}  // namespace lorvex
