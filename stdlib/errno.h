// The library's error number and its values.
//
// lorvex::errno is the library's own int in both builds, so a host program
// sees exactly what the PC program would: nothing of the host C library
// (its image file calls, its output) can change it behind the library's back.
// The values are numbered like Linux's, so the numbers a program prints
// ("Error 2") are the same on both builds.
//
// The host's <errno.h> defines errno and the E names as macros. Should a
// host file include it as well, the declarations below are protected from
// those macros; such a file reaches the library's error number through
// __get_errno_ptr().
#pragma once

#pragma push_macro("errno")
#pragma push_macro("ENOENT")
#pragma push_macro("EIO")
#pragma push_macro("ENOMEM")
#pragma push_macro("EACCES")
#pragma push_macro("EFAULT")
#pragma push_macro("ENODEV")
#pragma push_macro("ENOTDIR")
#pragma push_macro("EISDIR")
#pragma push_macro("EINVAL")
#pragma push_macro("ENOSPC")
#pragma push_macro("ERANGE")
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

namespace lorvex {

// Set by library functions when they fail; nothing clears it.
extern int errno;

// The address of errno, for code that cannot name it directly.
int *__get_errno_ptr();

inline constexpr int ENOENT = 2;    // no such file or directory
inline constexpr int EIO = 5;       // input/output error
inline constexpr int ENOMEM = 12;   // not enough memory
inline constexpr int EACCES = 13;   // access denied
inline constexpr int EFAULT = 14;   // damaged file system, or another engine failure
inline constexpr int ENODEV = 19;   // the medium was exchanged
inline constexpr int ENOTDIR = 20;  // a file where a directory was expected
inline constexpr int EISDIR = 21;   // a directory where a file was expected
inline constexpr int EINVAL = 22;   // invalid argument
inline constexpr int ENOSPC = 28;   // no space left on the volume
inline constexpr int ERANGE = 34;   // argument out of range

}  // namespace lorvex

#pragma pop_macro("ERANGE")
#pragma pop_macro("ENOSPC")
#pragma pop_macro("EINVAL")
#pragma pop_macro("EISDIR")
#pragma pop_macro("ENOTDIR")
#pragma pop_macro("ENODEV")
#pragma pop_macro("EFAULT")
#pragma pop_macro("EACCES")
#pragma pop_macro("ENOMEM")
#pragma pop_macro("EIO")
#pragma pop_macro("ENOENT")
#pragma pop_macro("errno")
