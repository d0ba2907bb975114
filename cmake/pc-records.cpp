// The sizes of the library's records in the PC build, for the size report
// (cmake/pc-size-report): each array is exactly as long as its record, so
// the sizes of this object's symbols (nm -S) are the records' sizes. The
// object is compiled only; no program links it.
#include "stdio/FAT.h"
#include "stdio/FATOps.h"
#include "stdio/files.h"
#include "stdio/mydirent.h"

extern "C" {
char SizeOf_tFATFS[sizeof(lorvex::tFATFS)];
char SizeOf_tFATFile[sizeof(lorvex::tFATFile)];
char SizeOf_FILE[sizeof(lorvex::FILE)];
char SizeOf_DIR[sizeof(lorvex::DIR)];
char SizeOf_tReadDirState[sizeof(lorvex::tReadDirState)];
}
