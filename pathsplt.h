// Cutting a DOS path into its directory part and its last component.
#pragma once

namespace lorvex {

// dir receives everything up to and including the last separator (backslash
// or slash) or drive colon, name the rest; a path without either is "." and
// the whole path, except "." and ".." themselves, which are directories with
// an empty name. Both buffers must hold the whole path. 0, or -1 when a
// pointer is null.
int pathsplit(const char* path, char* dir, char* name);

}  // namespace lorvex
