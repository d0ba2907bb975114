// The library's string and memory functions: standard behaviour except where
// noted. The far copy movedata is in string/movedata.h.
#pragma once

#include <stddef.h>

namespace lorvex {

// Copies n bytes forward, one at a time (overlap is safe only with dst below src).
void *memcpy(void *dst, const void *src, size_t n);
// Stores the low byte of c n times.
void *memset(void *s, int c, size_t n);

char *strcpy(char *dst, const char *src);
char *strcat(char *s, const char *append);
// A null pointer has length 0.
size_t strlen(const char *str);
// The difference of the first differing bytes as unsigned values; 0 when equal.
int strcmp(const char *s1, const char *s2);
int strncmp(const char *s1, const char *s2, size_t n);
// The first (last) occurrence of the byte c; for c = 0 the terminator.
char *strchr(const char *s, int c);
char *strrchr(const char *s, int c);
// The first byte of s1 that occurs in s2, or null.
char *strpbrk(const char *s1, const char *s2);
// Tokenizer with one static position: a null s continues from it. Returns null
// once the string is used up.
char *strtok(char *s, const char *delimeters);
// Upper-cases the ASCII letters a to z in place; every other byte stays.
char *strupr(char *s);

}  // namespace lorvex
