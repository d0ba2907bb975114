// Directory streams on the library's engine instance: opendir, readdir,
// rewinddir, closedir.
//
// While nothing is mounted every function fails at once and leaves errno
// alone. The end of a directory is not an error: readdir returns none and
// leaves errno as it was, so a caller that must tell the two apart clears
// errno first.
#pragma once

#include "stdio/FAT.h"

namespace lorvex {

struct dirent {
  char d_name[13];  // "NAME.EXT" or "NAME", at most 12 characters
};

// One open directory stream, a heap record from opendir to closedir.
struct DIR {
  tReadDirState ReadDirState;  // the engine's cursor
  dirent Entry;                // what readdir returns; each call overwrites it
};

// None on failure: EINVAL for a missing or empty name, ENOMEM, or the
// engine's code (ENOENT for a missing path, ENOTDIR for a file).
DIR* opendir(const char* dirname);
// The next entry in the engine's order ("." and ".." included), or none at
// the end (errno untouched) or on failure (errno set).
dirent* readdir(DIR* dir);
// The next readdir starts again at the first entry.
void rewinddir(DIR* dir);
// Frees the stream whatever the engine answers: 0, or -1.
int closedir(DIR* dir);

}  // namespace lorvex
