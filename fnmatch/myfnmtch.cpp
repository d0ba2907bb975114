// Wildcard matching (see fnmatch/myfnmtch.h).
#include "fnmatch/myfnmtch.h"

namespace lorvex {

namespace {

// ASCII letters only: codes 128 to 255 stay as they are.
char toupper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

int IsSeparator(char c) { return c == '\\' || c == '/'; }

int IsSame(char a, char b, int nocase) { return a == b || (nocase && toupper(a) == toupper(b)); }

// The first separator of s, or none.
const char* NextSeparator(const char* s) {
  for (; *s; s++)
    if (IsSeparator(*s)) return s;
  return nullptr;
}

// 1 when the pattern at p begins with a path separator as the star rule
// sees it: a slash, a backslash that is not an escape, or an escaped separator.
int IsPatternSeparator(const char* p, int IsNoEscape) {
  if (*p == '/') return 1;
  if (*p != '\\') return 0;
  return IsNoEscape || IsSeparator(p[1]);
}

}  // namespace

// Codes compare as unsigned bytes, so 128 to 255 order above ASCII.
const char* BracketExpMatch(const char* p, char c, int nocase) {
  int IsNegated = 0;
  if (*p == '!') {
    IsNegated = 1;
    p++;
  }
  int IsFound = 0;
  const unsigned char C = static_cast<unsigned char>(c);
  for (int IsFirst = 1; IsFirst || *p != ']'; IsFirst = 0) {
    if (!*p) return nullptr;
    const unsigned char First = static_cast<unsigned char>(*p++);
    if (*p == '-' && p[1] && p[1] != ']') {
      const unsigned char Last = static_cast<unsigned char>(p[1]);
      p += 2;
      if (First <= C && C <= Last) {
        IsFound = 1;
      } else if (nocase) {
        const unsigned char F = toupper(char(First)), L = toupper(char(Last)), U = toupper(c);
        if (F <= U && U <= L) IsFound = 1;
      }
    } else if (IsSame(char(First), c, nocase)) {
      IsFound = 1;
    }
  }
  return IsFound != IsNegated ? p + 1 : nullptr;
}

int fnmatch(const char* pattern, const char* string, int flags) {
  const int IsNoEscape = flags & FNM_NOESCAPE, IsPathMode = flags & FNM_PATHNAME, IsNoCase = flags & FNM_CASEFOLD;
  const char* p = pattern;
  const char* s = string;
  for (;;) {
    char c = *p++;
    switch (c) {
      case 0:
        return *s == 0 ? 0 : 1;

      case '?':
        if (!*s || (IsPathMode && IsSeparator(*s))) return 1;
        s++;
        continue;

      case '*':
        while (*p == '*') p++;
        if (!*p) return IsPathMode && NextSeparator(s) ? 1 : 0;
        if (IsPathMode && IsPatternSeparator(p, IsNoEscape)) {
          s = NextSeparator(s);
          if (!s) return 1;
          continue;  // the pattern's separator meets the text's
        }
        for (; *s; s++) {
          if (fnmatch(p, s, flags) == 0) return 0;
          if (IsPathMode && IsSeparator(*s)) return 1;
        }
        return 1;

      case '[':
        if (!*s || (IsPathMode && IsSeparator(*s))) return 1;
        p = BracketExpMatch(p, *s, IsNoCase);
        if (!p) return 1;
        s++;
        continue;

      case '\\':
        if (!IsNoEscape) {
          if (!*p) continue;  // a trailing backslash is ignored
          if (*p == '\\' || *p == '?' || *p == '*' || *p == '[') {
            c = *p++;  // taken as an ordinary character
          } else {
            continue;  // dropped: the next character is handled as usual
          }
        }
        [[fallthrough]];

      default:
        if (IsSeparator(c) && IsSeparator(*s)) {
          s++;
          continue;
        }
        if (!*s || !IsSame(c, *s, IsNoCase)) return 1;
        s++;
        continue;
    }
  }
}

}  // namespace lorvex
