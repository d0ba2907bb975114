// The library's own names in a test file: errno values, SEEK_*, S_I* and
// the time members of struct stat.
//
// Host headers (<string>, GoogleTest) bring the host's <errno.h>,
// <stdio.h> and <sys/stat.h>, whose macros would turn lorvex::ENOENT or
// Stat.st_mtime into nonsense. This header takes those host headers first
// and then drops the macros, so a test names the library's own values. The
// host's errno macro stays (host templates still use it); a test reaches the
// library's errno as LibErrno(). Include it after the host headers.
#pragma once

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "stdio/files.h"
#include "stdlib/errno.h"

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
#undef SEEK_SET
#undef SEEK_CUR
#undef SEEK_END
#undef S_IFMT
#undef S_IFDIR
#undef S_IFREG
#undef S_IRUSR
#undef S_IWUSR
#undef S_IXUSR
#undef st_atime
#undef st_mtime
#undef st_ctime

// The library's errno (not the host's, which the name errno still means here).
inline int& LibErrno() { return *lorvex::__get_errno_ptr(); }
