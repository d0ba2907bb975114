// Pure helpers over the on-disk records: volume geometry from a parameter
// block, FAT entry classification, packed directory entry fields. All
// arithmetic is unsigned 32-bit and wraps; nothing here divides by a field
// that may be zero.
#include "stdio/FATRecs.h"

namespace lorvex {

// ---------------------------------------------------------------- partitions

int IsPrimaryPartition(uint8 PartitionType) {
  switch (PartitionType) {
    case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
      return 1;
    default:
      return 0;
  }
}

int IsExtendedPartition(uint8 PartitionType) {
  return PartitionType == 0x05 || PartitionType == 0x0F;
}

// ---------------------------------------------------------------- geometry

uint16 GetRootDirSectorsCount(const tFATBPB* pBPB) {
  const uint32 BytesPerSector = pBPB->BPB1.BytesPerSector;
  // The rounding addend is formed in 16 bits, as the field is.
  const uint32 N = uint32(pBPB->BPB1.RootEntriesCount) * 32u + uint16(BytesPerSector - 1u);
  if ((N >> 16) < BytesPerSector) return uint16(N / BytesPerSector);
  return 0;  // also for BytesPerSector 0
}

uint32 GetSectorsPerFAT(const tFATBPB* pBPB) {
  if (pBPB->BPB1.SectorsPerFAT1x != 0) return pBPB->BPB1.SectorsPerFAT1x;
  return pBPB->BPB2.FAT32.SectorsPerFAT32;
}

uint32 GetTotalSectorsCount(const tFATBPB* pBPB) {
  if (pBPB->BPB1.TotalSectorsCount16 != 0) return pBPB->BPB1.TotalSectorsCount16;
  return pBPB->BPB1.TotalSectorsCount32;
}

// The first sector behind the FATs.
[[gnu::noinline]] static uint32 GetFATsEndLBA(const tFATBPB* pBPB) {
  return GetFirstFATSectorLBA(pBPB) + uint32(GetNumberOfFATs(pBPB)) * GetSectorsPerFAT(pBPB);
}

uint32 GetFirstDataSectorLBA(const tFATBPB* pBPB) { return GetFATsEndLBA(pBPB) + GetRootDirSectorsCount(pBPB); }

uint32 GetDataSectorsCount(const tFATBPB* pBPB) {
  return GetTotalSectorsCount(pBPB) - GetFirstDataSectorLBA(pBPB);
}

uint32 GetClustersCount(const tFATBPB* pBPB) {
  const uint32 DataSectors = GetDataSectorsCount(pBPB);
  // A boot sector read for the floppy change test is not validated; with a
  // SectorsPerCluster of 0 there is no cluster to count, so the answer is 0
  // (a FAT12 count) instead of a division fault.
  if (pBPB->BPB1.SectorsPerCluster == 0) return 0;
  if ((DataSectors >> 16) < pBPB->BPB1.BytesPerSector) return DataSectors / pBPB->BPB1.SectorsPerCluster;
  return 0;
}

uint32 GetClusterLBA(const tFATBPB* pBPB, uint32 ClusterNo) {
  return (ClusterNo - 2u) * pBPB->BPB1.SectorsPerCluster + GetFirstDataSectorLBA(pBPB);
}

uint32 GetRootDirClusterNo(const tFATBPB* pBPB) {
  if (pBPB->BPB1.RootEntriesCount != 0) return 0;
  return pBPB->BPB2.FAT32.RootDirectoryClusterNo;
}

uint32 GetRootDirFirstSectorLBA(const tFATBPB* pBPB) {
  // The fixed root region lies right behind the FATs.
  if (pBPB->BPB1.RootEntriesCount != 0) return GetFATsEndLBA(pBPB);
  return GetClusterLBA(pBPB, pBPB->BPB2.FAT32.RootDirectoryClusterNo);
}

int IsRootDirCluster(const tFATBPB* pBPB, uint32 ClusterNo) {
  return ClusterNo == 0 || ClusterNo == GetRootDirClusterNo(pBPB);
}

// ---------------------------------------------------------------- FAT type and entries

tFATType GetFATType(const tFATBPB* pBPB) {
  const uint32 Clusters = GetClustersCount(pBPB);
  if (Clusters < 4085) return ft_FAT12;
  if (Clusters < 65525) return ft_FAT16;
  return ft_FAT32;
}

tFATEntryType GetFATEntryType(tFATType FATType, uint32 FATEntryValue) {
  // The bits of an entry are those of the last-cluster mark.
  const uint32 Mask = GetLastClusterMarkValue(FATType);
  if (Mask == 0) return fet_BAD_CLUSTER;
  const uint32 Value = FATEntryValue & Mask;
  // The marks are the top values of each width: ...F8 and up end a chain,
  // ...F7 marks a bad cluster.
  if (Value >= (Mask & ~uint32(7))) return fet_LAST_CLUSTER;
  if (Value == (Mask & ~uint32(8))) return fet_BAD_CLUSTER;
  if (Value == 0) return fet_FREE_CLUSTER;
  return fet_CLUSTER;
}

uint32 GetLastClusterMarkValue(tFATType FATType) {
  switch (FATType) {
    case ft_FAT12: return 0xFFF;
    case ft_FAT16: return 0xFFFF;
    case ft_FAT32: return 0x0FFFFFFF;
    default: return 0;
  }
}

uint32 GetVolumeSerialNumber(const tFATBPB* pBPB) {
  if (GetFATType(pBPB) == ft_FAT32) return pBPB->BPB2.FAT32.VolumeSerialNumber;
  return pBPB->BPB2.FAT1x.VolumeSerialNumber;  // GetFATType is never ft_UNKNOWN
}

int IsFSInfoSectorValid(const tFAT32FSInfoSector* pFSInfo) {
  return pFSInfo->LeadingSignature0x41615252 == FSInfoLeadingSignature &&
         pFSInfo->StrucSignature0x61417272 == FSInfoStrucSignature &&
         pFSInfo->TrailingSignature0xAA550000 == FSInfoTrailingSignature;
}

// ---------------------------------------------------------------- directory entry fields

uint8 GetShortNameChecksum(const tFATDirectoryEntry* pDirEntry) {
  // Name and Extension are the entry's first 11 bytes.
  const uint8* pByte = reinterpret_cast<const uint8*>(pDirEntry);
  uint8 Sum = 0;  // rotated right by one before each byte is added
  for (int i = 0; i < 11; i++) Sum = uint8(uint8((Sum << 7) | (Sum >> 1)) + pByte[i]);
  return Sum;
}

// A long-name part overlays the entry: its byte 13 is the entry's
// CreationTimeSecTenths.
uint8 GetLongNamePartChecksum(const tFATDirectoryEntry* pPart) { return pPart->CreationTimeSecTenths; }

void SetDirEntryFirstClusterNo(tFATDirectoryEntry* pDirEntry, uint32 ClusterNo) {
  pDirEntry->FirstClusterHiWord = uint16(ClusterNo >> 16);
  pDirEntry->FirstClusterLoWord = uint16(ClusterNo & 0xFFFF);
}

void SetDirEntryWriteDateAndTime(tFATDirectoryEntry* pDirEntry, uint Year, uint Month, uint Day,
                                 uint Hour, uint Minute, uint Second) {
  pDirEntry->LastWriteTime = uint16(((Hour & 0x1F) << 11) | ((Minute & 0x3F) << 5) | ((Second & 0x3F) >> 1));
  pDirEntry->LastWriteDate = uint16((((Year - 1980) & 0x7F) << 9) | ((Month & 0x0F) << 5) | (Day & 0x1F));
}

void GetDirEntryWriteDateAndTime(const tFATDirectoryEntry* pDirEntry, uint* pYear, uint* pMonth,
                                 uint* pDay, uint* pHour, uint* pMinute, uint* pSecond) {
  const uint Date = pDirEntry->LastWriteDate;
  const uint Time = pDirEntry->LastWriteTime;
  *pYear = ((Date >> 9) & 0x7F) + 1980;
  *pMonth = (Date >> 5) & 0x0F;
  *pDay = Date & 0x1F;
  *pHour = (Time >> 11) & 0x1F;
  *pMinute = (Time >> 5) & 0x3F;
  *pSecond = (Time & 0x1F) * 2;
}

}  // namespace lorvex
