// The formatted output engine: formats into a caller's buffer of fixed size.
//
// Conversions: d i o u x X p (integers), s, c, n, and %%; flags - + 0 space #;
// width and precision as digits or *; length letters h l L (only l changes
// what is read: a long). e E f g G are accepted and print nothing: there is
// no floating-point formatting. Output never goes past the buffer, and no
// memory is allocated.
#pragma once

#include <stdarg.h>
#include <stddef.h>

namespace lorvex {

// Formats ap under format into str, storing at most nmax - 1 characters and a
// terminating NUL (nothing at all when nmax is 0). Returns the length the
// complete output has, also when it was cut short.
int pvsnprintf(char *str, size_t nmax, const char *format, va_list ap);

// pvsnprintf over the variable arguments.
int psnprintf(char *str, size_t n, const char *format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace lorvex
