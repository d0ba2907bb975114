// Buffered byte streams over the file services: what modroster reads its list
// through and writes its command file through, a byte at a time.
#pragma once

#include <stdint.h>

#include "dosrt/files.h"

namespace dosrt {

constexpr int kEndOfFile = -1;
constexpr unsigned kStreamBufferSize = 512;

struct tStream {
  tHandle handle;
  bool writing;
  bool failed;     // a transfer failed: reads see the end, Close reports lost output
  uint16_t count;  // reading: bytes in the buffer; writing: bytes waiting
  uint16_t next;   // reading: the next byte to hand out
  uint8_t aBuffer[kStreamBufferSize];
};

// Opens `pName` as a stream. Returns false when the file cannot be opened.
[[nodiscard]] bool StreamOpen(tStream& stream, const char* pName, tOpenMode mode);

// Returns the next byte (0 to 255), or kEndOfFile at the end of the file and
// after a read error.
[[nodiscard]] int StreamGetc(tStream& stream);

// Queues one byte / a string for writing. A failed write is remembered and
// reported by StreamClose.
void StreamPutc(tStream& stream, char c);
void StreamPuts(tStream& stream, const char* pText);

// Writes what is waiting and closes the file. Returns false when the close
// fails or when output written to the stream was lost.
[[nodiscard]] bool StreamClose(tStream& stream);

}  // namespace dosrt
