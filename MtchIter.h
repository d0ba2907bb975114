// Acting on the entries of a directory that match a wildcard pattern.
#pragma once

#include <stddef.h>

#include "stdio/files.h"

namespace lorvex {

// Called for each matching entry: its full path (the directory part joined
// with the name), its name as the directory stream gave it, and its stat
// data, which the function may change. All three live only for the call.
using tpMatchFxn = void (*)(char* FullPath, char* Name, struct stat* pStat);

// 1 when opendir(path) succeeds (the stream is closed at once), else 0.
int IsItDir(const char* path);

// Walks the directory named by path's directory part and calls fn for every
// entry (in directory order, "." and ".." included) whose name matches the
// last component, case-insensitively; a name without a period is also tried
// with one appended, so "*.*" matches every name. Paths may be at most
// MaxNameLen - 13 characters. Returns 0 when the directory was walked, 1
// when path itself names a directory (nothing walked), -1 when memory ran
// out, the path is too long or the directory cannot be opened.
int MatchIterator(const char* path, size_t MaxNameLen, tpMatchFxn fn);

}  // namespace lorvex
