// The library's error number.
//
// A hosted build shares the host C library's errno (a macro there), so the
// library and the host code around it report through one variable. The PC
// build has no C library: lorvex::errno is its own int, numbered like the host.
#pragma once

#if __STDC_HOSTED__
#include <errno.h>
#else
namespace lorvex {

extern int errno;

inline constexpr int ENOMEM = 12;

}  // namespace lorvex
#endif
