// The library's errno and its values by name in a test file.
//
// Host headers (<string>, GoogleTest) bring the host's <errno.h>, whose
// macros would turn lorvex::errno and lorvex::ENOENT into nonsense. This
// header takes the host's header first and then drops those macros, so a
// test names the library's own values; include it after the host headers.
#pragma once

#include <errno.h>

#include "stdlib/errno.h"

#undef errno
#undef ENOENT
#undef EIO
#undef ENOMEM
#undef EACCES
#undef EFAULT
#undef ENODEV
#undef ENOTDIR
#undef EISDIR
#undef EINVAL
#undef ENOSPC
#undef ERANGE
