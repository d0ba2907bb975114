// Path split (see pathsplt.h).
#include "pathsplt.h"

#include "string/string.h"

namespace lorvex {

int pathsplit(const char* path, char* dir, char* name) {
  if (!path || !dir || !name) return -1;
  // The last separator or colon, in one pass.
  const char* pCut = nullptr;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') pCut = p;

  if (pCut) {
    strcpy(name, pCut + 1);
    const size_t DirLength = size_t(pCut - path) + 1;
    memcpy(dir, path, DirLength);
    dir[DirLength] = 0;
  } else if (strcmp(path, ".") == 0 || strcmp(path, "..") == 0) {
    strcpy(dir, path);
    name[0] = 0;
  } else {
    strcpy(dir, ".");
    strcpy(name, path);
  }
  return 0;
}

}  // namespace lorvex
