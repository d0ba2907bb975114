// The formatted output engine: a state machine over the format string and one
// converter per kind of conversion. Every character goes through the space
// accounting below, so output never passes the caller's buffer.
#include "stdio/snprintf.h"

#include <stdint.h>

namespace lorvex {

namespace {

// ---- Flags, states, limits ------------------------------------------------

enum : int {
  fl_LEFT = 1,  // -
  fl_PLUS = 2,  // +
  fl_ZERO = 4,  // 0
  fl_SPACE = 8,  // space
  fl_ALT = 16,  // #
};

enum : int {
  st_COPY,  // copying text
  st_PERCENT,  // right after %
  st_FLAGS,
  st_WIDTH,
  st_DOT,  // right after .
  st_PRECISION,
  st_LENGTH,  // after h, l or L
};

// Width or precision still to be taken from the argument list (*).
constexpr int FROM_ARGS = -2;

constexpr int INT_MAXIMUM = static_cast<int>(~0u >> 1);

// Digits of the largest unsigned long in the smallest base (octal): 22 for
// 64 bits, 11 for 32. Larger precisions are supported: the zeros in front
// are counted, not stored in the array.
constexpr int NUMSTACK_SIZE = 22;
static_assert((sizeof(unsigned long) * 8 + 2) / 3 <= NUMSTACK_SIZE);
static_assert(sizeof(uintptr_t) <= sizeof(unsigned long), "%p prints through unsigned long");

// ---- Counting and space accounting ----------------------------------------

// a + b for non-negative counts, held at the largest int.
int AddCount(int a, int b) {
  return a > INT_MAXIMUM - b ? INT_MAXIMUM : a + b;
}

// Value * 10 + digit, held at the largest int (an absurd width cannot overflow).
int AddDigit(int value, char digit) {
  int d = digit - '0';
  return value > (INT_MAXIMUM - d) / 10 ? INT_MAXIMUM : value * 10 + d;
}

// Stores c when more than the terminator's byte is left.
void EmitChar(char **pinsertion, size_t *nmax, char c) {
  if (*nmax > 1) {
    *(*pinsertion)++ = c;
    --*nmax;
  }
}

// Stores as many of n copies of c as fit.
void EmitRun(char **pinsertion, size_t *nmax, char c, int n) {
  for (; n > 0 && *nmax > 1; --n) EmitChar(pinsertion, nmax, c);
}

// Stores as many of the n characters of s as fit.
void EmitText(char **pinsertion, size_t *nmax, const char *s, int n) {
  for (int i = 0; i < n && *nmax > 1; ++i) EmitChar(pinsertion, nmax, s[i]);
}

// The characters of s before its NUL, at most count; a null s has none.
int pstrnlen(const char *s, int count) {
  int n = 0;
  if (s)
    while (n < count && s[n]) ++n;
  return n;
}

bool IsIntegerConversion(char c) {
  return c == 'd' || c == 'i' || c == 'o' || c == 'u' || c == 'x' || c == 'X' || c == 'p';
}

bool IsConversion(char c) {
  return IsIntegerConversion(c) || c == 's' || c == 'c' || c == 'e' || c == 'E' || c == 'f' ||
         c == 'g' || c == 'G';
}

bool IsFlag(char c) {
  return c == '-' || c == '+' || c == '0' || c == ' ' || c == '#';
}

int FlagBit(char c) {
  switch (c) {
    case '-': return fl_LEFT;
    case '+': return fl_PLUS;
    case '0': return fl_ZERO;
    case ' ': return fl_SPACE;
    default: return fl_ALT;
  }
}

bool IsLengthLetter(char c) {
  return c == 'h' || c == 'l' || c == 'L';
}

// ---- Converters -------------------------------------------------------------
// Each takes its argument from *ap, stores what fits and returns the number of
// characters the conversion has in full.

// d i o u x X p. A negative width (from *) gives no padding.
int pvsnfmt_int(char **pinsertion, size_t *nmax, char fmt, int flags, int width, int precision,
                char prefix, va_list *ap) {
  unsigned long magnitude;
  char sign = 0;
  bool isZero;

  if (fmt == 'd' || fmt == 'i') {
    long value = prefix == 'l' ? va_arg(*ap, long) : va_arg(*ap, int);
    if (value < 0) {
      sign = '-';
      magnitude = 0ul - static_cast<unsigned long>(value);  // the most negative too
    } else {
      magnitude = static_cast<unsigned long>(value);
      sign = (flags & fl_PLUS) ? '+' : (flags & fl_SPACE) ? ' ' : 0;
    }
  } else if (fmt == 'p') {
    // The pointer's full value: in the PC build a 32-bit offset into the data
    // segment, on the host a 64-bit address.
    magnitude = reinterpret_cast<uintptr_t>(va_arg(*ap, void *));
    fmt = 'x';
    flags |= fl_ALT;
  } else {
    magnitude = prefix == 'l' ? va_arg(*ap, unsigned long) : va_arg(*ap, unsigned);
  }
  isZero = magnitude == 0;

  unsigned base = fmt == 'o' ? 8 : (fmt == 'x' || fmt == 'X') ? 16 : 10;
  char numstack[NUMSTACK_SIZE];
  int ndigits = 0;
  do {
    numstack[ndigits++] = static_cast<char>(magnitude % base);
    magnitude /= base;
  } while (magnitude != 0);

  // One leading zero for %#o, unless a precision already gives it.
  if (fmt == 'o' && (flags & fl_ALT) && precision != 0 && precision <= ndigits && !isZero)
    precision = ndigits + 1;

  char prefixText[2];
  int prefixLength = 0;
  if ((fmt == 'x' || fmt == 'X') && (flags & fl_ALT) && !isZero) {
    prefixText[0] = '0';
    prefixText[1] = fmt;
    prefixLength = 2;
  } else if (sign) {
    prefixText[0] = sign;
    prefixLength = 1;
  }

  int zeros = precision > ndigits ? precision - ndigits : 0;
  int length = AddCount(AddCount(ndigits, zeros), prefixLength);
  int padding = width > length ? width - length : 0;

  if (flags & fl_ZERO) {
    EmitText(pinsertion, nmax, prefixText, prefixLength);
    if (!(flags & fl_LEFT)) EmitRun(pinsertion, nmax, '0', padding);
  } else {
    if (!(flags & fl_LEFT)) EmitRun(pinsertion, nmax, ' ', padding);
    EmitText(pinsertion, nmax, prefixText, prefixLength);
  }
  EmitRun(pinsertion, nmax, '0', zeros);
  char letterBase = fmt == 'X' ? 'A' : 'a';
  while (ndigits > 0) {
    char digit = numstack[--ndigits];
    EmitChar(pinsertion, nmax, static_cast<char>(digit < 10 ? '0' + digit : letterBase + digit - 10));
  }
  if (flags & fl_LEFT) EmitRun(pinsertion, nmax, ' ', padding);
  return AddCount(length, padding);
}

// s. A negative width (from *) left-justifies; a null string is empty.
int pvsnfmt_str(char **pinsertion, size_t *nmax, char, int flags, int width, int precision, char,
                va_list *ap) {
  const char *s = va_arg(*ap, const char *);
  bool left = (flags & fl_LEFT) != 0;
  if (width < 0) {
    left = true;
    width = width < -INT_MAXIMUM ? INT_MAXIMUM : -width;
  }
  int length = pstrnlen(s, precision < 0 ? INT_MAXIMUM : precision);
  int padding = width > length ? width - length : 0;

  if (!left) EmitRun(pinsertion, nmax, (flags & fl_ZERO) ? '0' : ' ', padding);
  EmitText(pinsertion, nmax, s, length);
  if (left) EmitRun(pinsertion, nmax, ' ', padding);
  return AddCount(length, padding);
}

// c: one character, whatever the width.
int pvsnfmt_char(char **pinsertion, size_t *nmax, char, int, int, int, char, va_list *ap) {
  EmitChar(pinsertion, nmax, static_cast<char>(va_arg(*ap, int)));
  return 1;
}

// e E f g G: there is no floating-point formatting. The argument is not
// taken (no caller passes one, and reading a double would pull floating-point
// code into the PC build).
int pvsnfmt_double(char **, size_t *, char, int, int, int, char, va_list *) {
  return 0;
}

}  // namespace

// ---- The engine ---------------------------------------------------------------

int pvsnprintf(char *str, size_t nmax, const char *format, va_list ap) {
  char *pinsertion = str;
  int ncount = 0;
  int state = st_COPY;
  int flags = 0;
  int width = 0;
  int precision = -1;
  char prefix = 0;

  // The converters advance the list through a pointer; a copy makes that
  // portable (va_list is an array type on some hosts).
  va_list args;
  va_copy(args, ap);

  for (; *format; ++format) {
    char c = *format;

    if (state == st_COPY) {
      if (c == '%') {
        state = st_PERCENT;
        flags = 0;
        width = 0;
        precision = -1;
        prefix = 0;
      } else {
        EmitChar(&pinsertion, &nmax, c);
        ncount = AddCount(ncount, 1);
      }
      continue;
    }

    if (IsConversion(c)) {
      if (width == FROM_ARGS) width = va_arg(args, int);
      if (precision == FROM_ARGS) precision = va_arg(args, int);
      int produced;
      if (IsIntegerConversion(c))
        produced = pvsnfmt_int(&pinsertion, &nmax, c, flags, width, precision, prefix, &args);
      else if (c == 's')
        produced = pvsnfmt_str(&pinsertion, &nmax, c, flags, width, precision, prefix, &args);
      else if (c == 'c')
        produced = pvsnfmt_char(&pinsertion, &nmax, c, flags, width, precision, prefix, &args);
      else
        produced = pvsnfmt_double(&pinsertion, &nmax, c, flags, width, precision, prefix, &args);
      ncount = AddCount(ncount, produced);
      state = st_COPY;
      continue;
    }
    if (c == 'n') {
      *va_arg(args, int *) = ncount;
      state = st_COPY;
      continue;
    }
    if (IsLengthLetter(c) && state != st_LENGTH) {
      prefix = c;  // only the first length letter counts
      state = st_LENGTH;
      continue;
    }

    switch (state) {
      case st_PERCENT:
      case st_FLAGS:
        if (IsFlag(c)) {
          flags |= FlagBit(c);
          state = st_FLAGS;
        } else if (c >= '1' && c <= '9') {
          width = c - '0';
          state = st_WIDTH;
        } else if (c == '*') {
          width = FROM_ARGS;
          state = st_WIDTH;
        } else if (c == '.') {
          precision = 0;
          state = st_DOT;
        } else if (state == st_PERCENT) {
          // %% and % before an unknown letter print that character.
          EmitChar(&pinsertion, &nmax, c);
          ncount = AddCount(ncount, 1);
          state = st_COPY;
        }
        break;
      case st_WIDTH:
        // Digits right after * are ignored: the argument gives the width.
        if (c >= '0' && c <= '9') {
          if (width != FROM_ARGS) width = AddDigit(width, c);
        } else if (c == '.') {
          precision = 0;
          state = st_DOT;
        }
        break;
      case st_DOT:
        if (c >= '0' && c <= '9') {
          precision = c - '0';
          state = st_PRECISION;
        } else if (c == '*') {
          precision = FROM_ARGS;
          state = st_PRECISION;
        }
        break;
      case st_PRECISION:
        if (c >= '0' && c <= '9' && precision != FROM_ARGS) precision = AddDigit(precision, c);
        break;
      default:  // st_LENGTH: anything but a conversion is skipped
        break;
    }
  }

  va_end(args);
  if (nmax > 0) *pinsertion = 0;
  return ncount;
}

int psnprintf(char *str, size_t n, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int result = pvsnprintf(str, n, format, ap);
  va_end(ap);
  return result;
}

}  // namespace lorvex
