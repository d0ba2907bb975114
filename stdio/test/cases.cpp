// The case table of imgprobe and the helpers its cases share.
#include "stdio/test/cases.h"

namespace lorvex {

// Numbers group the cases: 1xx for directories, 2xx for files and 3xx for both. The zeroed last
// row marks the end of the table for whatever walks it.
const tCaseEntry aCheckCases[] = {
    {101, "dir: rd\\1,\\1, md\\1,\\1, rd\\1,\\1, md\\1, rd\\1", TestDir1},
    {102, "dir: md\\badname", TestDir2},
    {103, "dir: rd\\badname", TestDir3},
    {104, "dir: md\\1, rd\\1\\2,\\1\\2, md\\1\\2,\\1\\2, rd\\1\\2,\\1\\2, md\\1\\2, rd\\1, rd\\1\\2, rd\\1", TestDir4},
    {105,
     "dir: md\\1, md\\1\\2, rd\\1\\2\\3,\\1\\2\\3, md\\1\\2\\3,\\1\\2\\3, rd\\1\\2\\3,\\1\\2\\3, md\\1\\2\\3, "
     "rd\\1\\2, rd\\1, rd\\1\\2\\3, rd\\1\\2, rd\\1",
     TestDir5},
    {106, "dir: md\\l1,cd\\l,\\l11,\\l1, rd\\l1,..\\l1,.,.. cd..,rd\\l1", TestDir6},
    {107, "dir: md\\l1,cd\\l, md\\0...256, rd\\0...256, cd..,rd\\l1", TestDir7},
    {108, "dir: md\\1-max, rd\\1-max", TestDir8},
    {109, "dir: md\\1\\2\\3, cd\\1\\2\\3, cd..\\..\\.., rd1\\2\\3", TestDir9},
    {110, "dir: md\\1,fopen1\\1,1\\2,...,readdir,unlink1\\1,1\\2,...,rd\\1", TestDir10},
    {111, "dir: stat, access, chmod, utime", TestDir11},
    {112, "dir: get/set disk", TestDir12},
    {113, "dir: md", TestDir13},
    {114, "dir: readdir,rd", TestDir14},
    {115, "dir: readdir", TestDir15},
    {201, "file: open\\badname", TestFile1},
    {202, "file: r/w 1 char", TestFile2},
    {203, "file: read various sizes forward", TestFile3},
    {204, "file: seek forward", TestFile4},
    {205, "file: stat, access, chmod, utime", TestFile5},
    {206, "file: open same file twice", TestFile6},
    {301, "file/dir: file operations on dirs & vice versa", TestDirFileMixup1},
    {0, nullptr, nullptr},
};

// Prints where the check stood and the engine code at that moment. Returning 1 lets CASE_CHECK end
// the case as failed in the same statement.
int CaseFailed(const char* pFileName, uint Line, tIORes Res) {
  printf("Error in file `%s' on line %u (res=%u)!\n", pFileName, Line, unsigned(Res));
  return 1;
}

int HasStatus(const tFATFileStatus* pStatus, uint Attribute, uint32 FileSize, uint Year, uint Month, uint Day,
              uint Hour, uint Minute, uint Second) {
  // Every field must match exactly, seconds included. The attribute is compared as a whole, so an
  // extra bit such as read-only makes the match fail.
  return uint(pStatus->Attribute) == Attribute && pStatus->FileSize == FileSize && pStatus->Year == Year &&
         pStatus->Month == Month && pStatus->Day == Day && pStatus->Hour == Hour && pStatus->Minute == Minute &&
         pStatus->Second == Second;
}

int CreateTestFile(tIORes* pIORes, tFATFile* pFile, const char* name, uint32 Size, int CloseAfter) {
  // The outcome is judged by *pIORes, not by the return value of FAT_fopen.
  FAT_fopen(&stdio_FATFS, pIORes, pFile, name, "wb");
  if (*pIORes != ior_OK) return 0;
  for (uint32 Offset = 0; Offset < Size; Offset++) {
    const uint8 Byte = TestPatternByte(Offset);
    // Writing one byte per call makes each size cross its sector and cluster boundaries through
    // the smallest writes. For Size 513 that is 513 calls, and byte 300 holds 300 mod 251 = 49.
    const size_t Written = FAT_fwrite(&stdio_FATFS, pIORes, &Byte, 1, 1, pFile);
    if (*pIORes != ior_OK) return 0;
    // A short write with ior_OK becomes ior_PROHIBITED, so the caller never sees success with a
    // byte missing.
    if (Written != 1) {
      *pIORes = ior_PROHIBITED;
      return 0;
    }
  }
  if (CloseAfter)
    FAT_fclose(&stdio_FATFS, pIORes, pFile);
  else
    FAT_rewind(&stdio_FATFS, pIORes, pFile);
  // Success is the code of the final close or rewind.
  return *pIORes == ior_OK;
}

uint GetTestSizes(uint32 ClusterSize, uint32 aSizes[MaxTestSizesCount]) {
  uint Count = 0;
  for (uint32 Size : {0u, 1u, 511u, 512u, 513u}) aSizes[Count++] = Size;
  for (uint32 Clusters : {1u, 2u, 4u}) {
    // With 512-byte clusters, the one-cluster sizes 511, 512 and 513 are already among the fixed
    // five, so only 2 and 4 clusters add entries, for 11 sizes. Otherwise there are 14; for 2048
    // they are 0, 1, 511, 512, 513, 2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192 and 8193.
    if (Clusters == 1 && ClusterSize == 512) continue;  // already listed
    aSizes[Count++] = Clusters * ClusterSize - 1;
    aSizes[Count++] = Clusters * ClusterSize;
    aSizes[Count++] = Clusters * ClusterSize + 1;
  }
  return Count;
}

}  // namespace lorvex
