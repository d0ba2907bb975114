// Wildcard matching of names and DOS paths.
#pragma once

namespace lorvex {

// Flag bits of fnmatch.
inline constexpr int FNM_NOESCAPE = 1;  // backslash is an ordinary character (a separator)
inline constexpr int FNM_PATHNAME = 2;  // *, ? and [...] never match a separator
inline constexpr int FNM_CASEFOLD = 8;  // letters compare upper-cased

// 0 when string matches pattern as a whole, 1 when not. Patterns know *, ?,
// [set] with ranges and a leading ! for negation, and backslash escapes
// (unless FNM_NOESCAPE). Backslash and slash are both separators and match
// each other. No memory is allocated; an unterminated [ does not match.
int fnmatch(const char* pattern, const char* string, int flags);

// p points just past a [ of a pattern: the position past the closing ] when
// c belongs to the set (or not to a negated one), else none; none too when
// the pattern ends before the ].
const char* BracketExpMatch(const char* p, char c, int nocase);

}  // namespace lorvex
