// Short (8.3) names: validation, conversion between a name string and the
// space-padded Name and Extension fields of a directory entry, and the few
// name tests that path lookup and the directory walks share.
#include "stdio/FATOpsInt.h"

namespace lorvex {

// The dot is in the set too, but it separates name and extension before the
// set is consulted.
const char aInvalid8Dot3NameChars[17] = "\"*+,./:;<=>?[\\]|";

static constexpr uint8 DeletedMark = 0xE5;
static constexpr uint8 EscapedE5 = 0x05;  // a leading 0xE5 of a name, as stored on disk

char upcase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// ---------------------------------------------------------------- validation

// 1 when byte c at index i may stand in a name or extension.
static int IsValidNameChar(uint8 c, int i) {
  if (i == 0 && c == EscapedE5) return 1;
  if (i == 0 && c == DeletedMark) return 0;
  if (c <= 0x20) return 0;
  for (uint k = 0; k < sizeof(aInvalid8Dot3NameChars); k++)
    if (c == uint8(aInvalid8Dot3NameChars[k])) return 0;
  return 1;
}

// 1 when the first Len characters of pName make a valid name. No name
// holds more than 12 (8, a dot and 3), so the counts refuse longer ones.
static int IsValidNameOfLen(const char* pName, int Len) {
  int DotsCount = 0, NameCharsCount = 0, ExtCharsCount = 0;
  for (int i = 0; i < Len; i++) {
    const uint8 c = uint8(pName[i]);
    if (c == '.') {
      DotsCount++;
      continue;
    }
    if (DotsCount) ExtCharsCount++;
    else NameCharsCount++;
    if (!IsValidNameChar(c, i)) return 0;
  }
  return DotsCount <= 1 && uint(NameCharsCount - 1) < 8 && ExtCharsCount <= 3;  // 1 to 8 name characters
}

// The length of pName, counted no further than one past the longest name
// with a backslash behind it: a longer string is no name, slash or not.
static int CappedLen(const char* pName) {
  int Len = 0;
  while (pName[Len] != 0 && Len <= Max8Dot3NameLen + 1) Len++;
  return Len;
}

// 1 when pName is a valid name, or (IsTrailingSlashAllowed) one with a
// backslash behind it.
[[gnu::noinline]] static int IsValidName(const char* pName, int IsTrailingSlashAllowed) {
  if (!pName) return 0;
  int Len = CappedLen(pName);
  if (IsTrailingSlashAllowed && Len != 0 && pName[Len - 1] == '\\') Len--;
  return IsValidNameOfLen(pName, Len);
}

int IsValid8Dot3Name(const char* pName) { return IsValidName(pName, 0); }

int IsValid8Dot3NameAndSlash(const char* pName) { return IsValidName(pName, 1); }

// ---------------------------------------------------------------- conversion

int _8Dot3NameToDirEntryName(const char* pName, tFATDirectoryEntry* pDirEntry, int IsTrailingSlashAllowed) {
  if (!pDirEntry) return 0;
  if (!IsValidName(pName, IsTrailingSlashAllowed)) return 0;
  // Name and Extension follow each other: 11 bytes, the extension from byte 8.
  uint8* const pNameBytes = reinterpret_cast<uint8*>(pDirEntry);
  __builtin_memset(pNameBytes, ' ', sizeof(pDirEntry->Name) + sizeof(pDirEntry->Extension));
  uint Pos = 0;
  for (const char* p = pName; *p != 0 && *p != '\\'; p++) {
    if (*p == '.') Pos = sizeof(pDirEntry->Name);
    else pNameBytes[Pos++] = uint8(upcase(*p));  // validated: at most 8 + 3 characters
  }
  return 1;
}

char* PutDirEntryName(const tFATDirectoryEntry* pDirEntry, char* p) {
  for (uint i = 0; i < sizeof(pDirEntry->Name) && pDirEntry->Name[i] != ' '; i++) *p++ = char(pDirEntry->Name[i]);
  if (pDirEntry->Extension[0] != ' ') *p++ = '.';
  for (uint i = 0; i < sizeof(pDirEntry->Extension) && pDirEntry->Extension[i] != ' '; i++)
    *p++ = char(pDirEntry->Extension[i]);
  *p = 0;
  return p;
}

char* DirEntryNameToASCIIZ(const tFATDirectoryEntry* pDirEntry, char* pBuf) {
  if (!pBuf) return pBuf;
  pBuf[0] = 0;
  if (!pDirEntry || pDirEntry->Name[0] == 0x00 || pDirEntry->Name[0] == DeletedMark) return pBuf;
  (void)PutDirEntryName(pDirEntry, pBuf);
  return pBuf;
}

// ---------------------------------------------------------------- tests used by lookups

int IsHarmlessLastDot(const char* pName, int len) {
  // With its last character a dot, ".." is the one name of two that keeps it.
  return len > 1 && pName[len - 1] == '.' && !(len == 2 && pName[0] == '.');
}

int IsDotEntryName(const tFATDirectoryEntry* pDirEntry, int DotsCount) {
  // The dots, then a space.
  for (int i = 0; i < DotsCount; i++)
    if (pDirEntry->Name[i] != '.') return 0;
  return pDirEntry->Name[DotsCount] == ' ';
}

}  // namespace lorvex
