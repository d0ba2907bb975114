// Buffered byte streams: one buffer of a sector's size, filled or emptied with
// one file service call at a time.
#include "dosrt/stream.h"

namespace dosrt {

// ---- helpers ---------------------------------------------------------------

// Hands the waiting bytes to the file. A short write (a full disk) counts as
// failed, as the bytes that did not fit are lost.
static void Flush(tStream& stream) {
  if (stream.count != 0 && !stream.failed) {
    int written = FileWrite(stream.handle, stream.aBuffer, stream.count);
    if (written != stream.count) stream.failed = true;
  }
  stream.count = 0;
}

// Refills the read buffer. Returns false at the end of the file or on failure.
static bool Fill(tStream& stream) {
  if (stream.failed) return false;
  int got = FileRead(stream.handle, stream.aBuffer, kStreamBufferSize);
  if (got < 0) stream.failed = true;
  stream.count = got > 0 ? static_cast<uint16_t>(got) : 0;
  stream.next = 0;
  return stream.count != 0;
}

// ---- streams ---------------------------------------------------------------

bool StreamOpen(tStream& stream, const char* pName, tOpenMode mode) {
  stream.handle = FileOpen(pName, mode);
  stream.writing = mode == om_Create;
  stream.failed = false;
  stream.count = 0;
  stream.next = 0;
  return stream.handle != kNoHandle;
}

int StreamGetc(tStream& stream) {
  if (stream.next == stream.count && !Fill(stream)) return kEndOfFile;
  return stream.aBuffer[stream.next++];
}

void StreamPutc(tStream& stream, char c) {
  if (stream.count == kStreamBufferSize) Flush(stream);
  stream.aBuffer[stream.count++] = static_cast<uint8_t>(c);
}

void StreamPuts(tStream& stream, const char* pText) {
  while (*pText != '\0') StreamPutc(stream, *pText++);
}

bool StreamClose(tStream& stream) {
  bool lost = false;
  if (stream.writing) {
    Flush(stream);
    lost = stream.failed;
  }
  bool closed = FileClose(stream.handle);
  stream.handle = kNoHandle;
  return closed && !lost;
}

}  // namespace dosrt
