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

namespace {

// What Match found: a match; no match here; or no match here nor with any
// later start that a star before it could still try, because the text (or,
// in path mode, the part of it up to the next separator) ran out before the
// pattern did. The last lets the stars before it stop trying further
// positions, which keeps patterns of many stars from taking exponential time.
// (A star in path mode never crosses a separator, and a separator of the
// pattern always meets the text's next one, so a star before it that starts
// later meets the same separator, or the same position after it.)
enum tMatch { m_MATCH, m_NO_MATCH, m_NO_MATCH_LATER };

tMatch Match(const char* p, const char* s, int flags) {
  const int IsNoEscape = flags & FNM_NOESCAPE, IsPathMode = flags & FNM_PATHNAME, IsNoCase = flags & FNM_CASEFOLD;
  for (;;) {
    char c = *p++;
    switch (c) {
      case 0:
        return *s == 0 ? m_MATCH : m_NO_MATCH;

      case '?':
      case '[':
        if (!*s) return m_NO_MATCH_LATER;
        if (IsPathMode && IsSeparator(*s)) return m_NO_MATCH;
        if (c == '[') {
          p = BracketExpMatch(p, *s, IsNoCase);
          if (!p) return m_NO_MATCH;
        }
        s++;
        continue;

      case '*':
        while (*p == '*') p++;
        if (!*p) return IsPathMode && NextSeparator(s) ? m_NO_MATCH : m_MATCH;
        if (IsPathMode && IsPatternSeparator(p, IsNoEscape)) {
          s = NextSeparator(s);
          if (!s) return m_NO_MATCH;
          continue;  // the pattern's separator meets the text's
        }
        for (; *s; s++) {
          const tMatch Rest = Match(p, s, flags);
          if (Rest != m_NO_MATCH) return Rest;
          if (IsPathMode && IsSeparator(*s)) return m_NO_MATCH_LATER;
        }
        return m_NO_MATCH_LATER;  // every later start tries a part of these positions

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
        if (!*s) return m_NO_MATCH_LATER;
        if (IsSeparator(c) && IsSeparator(*s)) {
          s++;
          continue;
        }
        if (!IsSame(c, *s, IsNoCase)) return m_NO_MATCH;
        s++;
        continue;
    }
  }
}

}  // namespace

int fnmatch(const char* pattern, const char* string, int flags) { return Match(pattern, string, flags) == m_MATCH ? 0 : 1; }

}  // namespace lorvex
