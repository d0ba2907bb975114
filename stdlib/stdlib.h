// The program's heap and exit handlers.
#pragma once

#include <stddef.h>

#include "stdlib/alloc.h"

namespace lorvex {

// ---- Near heap: the free part of the program's data segment ----------------

extern tAlloc nearheap_Alloc;
extern int nearheap_IsInit;  // nonzero once nearheap_Init succeeded

// Sets nearheap_Alloc up over the platform's region. Returns ALLOC_Init's result.
int nearheap_Init();

// Allocates from the near heap, creating it on first use. Returns null when
// size is 0 or nothing fits; errno is not touched.
void *malloc(size_t size);
// Frees a block from malloc; anything else is ignored.
void free(void *buf);

// ---- Exit handlers ---------------------------------------------------------

inline constexpr int ATEXIT_MAX = 32;
// Registered handlers; a null entry is a free slot.
extern void (*_apAtExitFxns[ATEXIT_MAX])(void);

// Registers pFxn to run after main returns. Returns 0, or -1 with
// errno = ENOMEM when all slots are taken.
int atexit(void (*pFxn)(void));
// Runs the registered handlers, the last registered first.
void _atexitIterator();

}  // namespace lorvex
