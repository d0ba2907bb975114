#include "string/string.h"

namespace lorvex {

namespace {

// Where the next call without a string goes on; null once the string ended.
char *last;

bool IsDelimiter(char c, const char *delimeters) {
  for (; *delimeters; ++delimeters)
    if (*delimeters == c) return true;
  return false;
}

}  // namespace

char *strtok(char *s, const char *delimeters) {
  if (!s) s = last;
  if (!s) return nullptr;
  while (*s && IsDelimiter(*s, delimeters)) ++s;
  if (!*s) {
    last = nullptr;
    return nullptr;
  }
  char *token = s;
  while (*s && !IsDelimiter(*s, delimeters)) ++s;
  if (*s) {
    *s = 0;
    last = s + 1;
  } else {
    last = nullptr;
  }
  return token;
}

}  // namespace lorvex
