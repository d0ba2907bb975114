// Helpers the path, directory and entry operations share beyond those of
// FATOpsInt.h, kept out of line for the size of the PC code.
#pragma once

#include "stdio/FATOpsInt.h"

namespace lorvex {

// The lookup that starts an operation on a path: ior_OK when
// FindDirectoryEntry gives Wanted, ior_INVALID_ARGUMENT without an instance
// or a path, else the lookup's code.
[[nodiscard]] tIORes FindPathAs(tFATFS* pFATFS, const char* pPath, tFindDirEntryRes* pFound, tIORes Wanted);

// GetDirEntryFirstClusterNo out of line: inlined, joining the two halves
// costs some 20 bytes of PC code at every use. The walks' entry tests keep
// the inline form.
uint32 FirstClusterOf(const tFATDirectoryEntry* pEntry);

// Removes the found entry: deletes it (DeleteFoundEntry, to the disk at
// once) and then frees the clusters it named. Should freeing fail or the
// power go, clusters are lost, never owned twice.
[[nodiscard]] tIORes RemoveFoundEntry(tFATFS* pFATFS, tFindDirEntryRes* pFound);

// An operation's work on the file or directory its path names, once found;
// pArgs as given to OnExistingEntry.
using tFoundEntryWork = tIORes (*)(tFATFS* pFATFS, tFindDirEntryRes* pFound, void* pArgs);

// What the operations on an existing file or directory share: without
// pIORes nothing happens (0); the path must name an existing file or
// directory (a missing path gives ior_INVALID_ARGUMENT, without a lookup);
// then Work, with pArgs the operation's arguments or the record it fills.
// A Work for files or directories only tells them apart by the directory
// attribute, as FindDirectoryEntry's ior_FILE_FOUND and ior_DIR_FOUND do.
// The outcome goes to *pIORes; 1 on ior_OK.
int OnExistingEntry(tFATFS* pFATFS, tIORes* pIORes, const char* pPath, tFoundEntryWork Work, void* pArgs);

}  // namespace lorvex
