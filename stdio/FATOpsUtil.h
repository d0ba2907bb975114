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

}  // namespace lorvex
