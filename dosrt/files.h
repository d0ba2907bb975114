// Files and process exit for the DOS tools: the thin platform layer.
//
// The DOS build implements these over the DOS file services of interrupt 21h
// (dos.cpp), the host build over POSIX file descriptors (host.cpp). Everything
// above them (streams, console text, the tools themselves) is one source.
#pragma once

#include <stdint.h>

namespace dosrt {

// A DOS file handle (host: a file descriptor). Negative means "not open".
using tHandle = int;
constexpr tHandle kNoHandle = -1;
constexpr tHandle kStdOut = 1;
constexpr tHandle kStdErr = 2;

enum tOpenMode : uint8_t {
  om_Read,    // an existing file, for reading
  om_Create,  // created, or truncated when it exists, for writing
};

enum tSeekOrigin : uint8_t {
  so_Begin = 0,  // the numbers are those of the DOS seek service
  so_Current = 1,
  so_End = 2,
};

// The line end of console text: CR LF under DOS, LF on the host.
extern const char aLineEnd[];

// Opens a file. Returns its handle, or kNoHandle when it cannot be opened
// (missing, a directory, no access, no free handle).
[[nodiscard]] tHandle FileOpen(const char* pName, tOpenMode mode);

// Reads up to `count` bytes (at most 0xFFFF). Returns the number read, 0 at
// the end of the file, or -1 on a read error.
[[nodiscard]] int FileRead(tHandle handle, void* pData, unsigned count);

// Writes `count` bytes (at most 0xFFFF). Returns the number written, which is
// short when the disk is full, or -1 on a write error.
[[nodiscard]] int FileWrite(tHandle handle, const void* pData, unsigned count);

// Moves the file position to `offset` from `origin` and stores the new
// position, counted from the start, in `position`. Returns false on failure.
[[nodiscard]] bool FileSeek(tHandle handle, int32_t offset, tSeekOrigin origin,
                            uint32_t& position);

// Closes the handle. Returns false when the system reports a failure.
[[nodiscard]] bool FileClose(tHandle handle);

// Ends the program with `code` as its exit code.
[[noreturn]] void Exit(int code);

}  // namespace dosrt
