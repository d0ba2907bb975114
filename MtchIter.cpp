// The match iterator (see MtchIter.h).
#include "MtchIter.h"

#include "fnmatch/myfnmtch.h"
#include "pathsplt.h"
#include "stdio/mydirent.h"
#include "stdlib/stdlib.h"
#include "string/string.h"

namespace lorvex {

namespace {

// Room for the separator, an 8.3 name of up to 12 characters and the terminator.
constexpr size_t NameRoom = 13;
// An 8.3 name, an appended period and the terminator.
constexpr size_t NameCopySize = 14;

int IsMatch(const char* pPattern, const char* pName) {
  if (fnmatch(pPattern, pName, FNM_NOESCAPE | FNM_CASEFOLD) == 0) return 1;
  if (strchr(pName, '.')) return 0;
  char aCopy[NameCopySize];
  strcpy(aCopy, pName);
  strcat(aCopy, ".");
  return fnmatch(pPattern, aCopy, FNM_NOESCAPE | FNM_CASEFOLD) == 0;
}

// The directory part, a backslash unless it already ends in a colon or a
// separator, then the name.
void JoinPath(char* pFullPath, const char* pDir, const char* pName) {
  strcpy(pFullPath, pDir);
  const size_t Length = strlen(pDir);
  const char Last = Length ? pDir[Length - 1] : 0;
  if (Last != ':' && Last != '\\' && Last != '/') strcat(pFullPath, "\\");
  strcat(pFullPath, pName);
}

// Steps 5 and 6: 0 when the directory was walked, -1 when it cannot be opened.
int WalkDirectory(const char* pDir, const char* pPattern, char* pFullPath, tpMatchFxn fn) {
  DIR* pDirStream = opendir(pDir);
  if (!pDirStream) return -1;
  for (dirent* pEntry = readdir(pDirStream); pEntry; pEntry = readdir(pDirStream)) {
    if (!IsMatch(pPattern, pEntry->d_name)) continue;
    JoinPath(pFullPath, pDir, pEntry->d_name);
    struct stat Stat;
    (void)stat(pFullPath, &Stat);  // an entry that cannot be queried still reaches fn, zeroed
    fn(pFullPath, pEntry->d_name, &Stat);
  }
  (void)closedir(pDirStream);  // nothing was written through it
  return 0;
}

}  // namespace

int IsItDir(const char* path) {
  DIR* pDir = opendir(path);
  if (!pDir) return 0;
  (void)closedir(pDir);
  return 1;
}

int MatchIterator(const char* path, size_t MaxNameLen, tpMatchFxn fn) {
  char* pDir = static_cast<char*>(malloc(MaxNameLen + 1));
  char* pPattern = static_cast<char*>(malloc(MaxNameLen + 1));
  char* pFullPath = static_cast<char*>(malloc(MaxNameLen + 1));
  int Result = -1;
  if (pDir && pPattern && pFullPath && path && fn && strlen(path) + NameRoom <= MaxNameLen) {
    (void)pathsplit(path, pDir, pPattern);  // no pointer is null here
    Result = IsItDir(path) ? 1 : WalkDirectory(pDir, pPattern, pFullPath, fn);
  }
  free(pFullPath);
  free(pPattern);
  free(pDir);
  return Result;
}

}  // namespace lorvex
