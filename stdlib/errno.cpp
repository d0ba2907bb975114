// The PC build's error number (a hosted build uses the host's errno).
#include "stdlib/errno.h"

#if !__STDC_HOSTED__
namespace lorvex {

int errno;

}  // namespace lorvex
#endif
