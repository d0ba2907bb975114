// Copying one file to another.
#pragma once

#include <stddef.h>

namespace lorvex {

// Copies src to dst ("wb": created or truncated) through pBuf, or through
// BufSize bytes from the heap when pBuf is none, then gives dst the write
// time of src and, when src is read-only, makes dst read-only. 0 on
// success; -1 with errno set on failure (ENOMEM for no buffer or BufSize 0),
// and then no destination the copy opened is left behind. A source that
// cannot be opened leaves an existing destination untouched; so does naming
// the same file twice (the open of the destination is refused, EACCES).
int fcpy(const char* src, const char* dst, void* pBuf, size_t BufSize);

}  // namespace lorvex
