// On-disk records of a PC disk and the pure geometry helpers of a FAT volume.
//
// This is the one place where the byte layout of the master boot record, the
// FAT boot sector with its parameter block, the FAT32 FSInfo sector and the
// 32-byte directory entry is written down. All records are packed and
// little-endian; every size and the offsets the engine relies on are checked
// below. The helpers perform no I/O, keep no state and never fail: degenerate
// inputs give the values documented with each function.
#pragma once

#include "types.h"

namespace lorvex {

// ---------------------------------------------------------------- result codes

// Result of every internal engine operation. 11 to 14 are permanent errors: an
// open file or a directory cursor that records one refuses further work.
enum tIORes : uint8 {
  ior_OK = 0,
  ior_FILE_FOUND = 1,
  ior_DIR_FOUND = 2,
  ior_NOT_FOUND = 3,
  ior_NO_MORE_FILES = 4,
  ior_BAD_NAME = 5,
  ior_PROHIBITED = 6,
  ior_NO_SPACE = 7,
  ior_NO_MEM = 8,
  ior_ARGUMENT_OUT_OF_RANGE = 9,
  ior_INVALID_ARGUMENT = 10,
  ior_ERR_IO = 11,
  ior_ERR_MEDIA_CHANGED = 12,
  ior_FS_DAMAGED = 13,
  ior_MEMORY_CORRUPTED = 14,
};

enum tFATType : uint8 { ft_UNKNOWN = 0, ft_FAT12 = 1, ft_FAT16 = 2, ft_FAT32 = 3 };

enum tFATEntryType : uint8 {
  fet_CLUSTER = 0,       // links to a next cluster
  fet_LAST_CLUSTER = 1,  // ends a chain
  fet_FREE_CLUSTER = 2,
  fet_BAD_CLUSTER = 3,
};

inline constexpr uint32 SectorSize = 512;

// ---------------------------------------------------------------- partition sectors

#pragma pack(push, 1)

// Never decoded: copied with its entry and compared for duplicates.
struct tCHSSectorPos {
  uint8 Head;
  uint16 PackedCylSec;  // bits 0-5 sector, 6-7 cylinder bits 8-9, 8-15 cylinder bits 0-7
};

struct tPartitionEntry {
  uint8 PartitionStatus;  // 0x80: active
  tCHSSectorPos StartSectorCHS;
  uint8 PartitionType;
  tCHSSectorPos EndSectorCHS;
  uint32 StartSectorLBA;  // absolute in the MBR, relative in an extended boot record
  uint32 SectorsCount;
};

// The master boot record and every extended boot record.
struct tPartitionSector {
  uint8 aBootCode[446];
  tPartitionEntry aPartitions[4];
  uint16 Signature0xAA55;
};

// ---------------------------------------------------------------- boot sector

struct tFATBPB1 {
  uint16 BytesPerSector;
  uint8 SectorsPerCluster;
  uint16 ReservedSectorsCount;
  uint8 NumberOfFATs;
  uint16 RootEntriesCount;
  uint16 TotalSectorsCount16;
  uint8 MediaType;
  uint16 SectorsPerFAT1x;
  uint16 SectorsPerTrack;
  uint16 HeadsPerCylinder;
  uint32 HiddenSectorsCount;
  uint32 TotalSectorsCount32;
};

// Second half of the parameter block as FAT12 and FAT16 volumes lay it out.
struct tFATBPB2FAT1x {
  uint8 DriveNumber;
  uint8 reserved1;
  uint8 ExtendedBootSignature;
  uint32 VolumeSerialNumber;
  uint8 VolumeLabel[11];
  uint8 FileSystemName[8];
  uint8 aBootCode1x[28];
};

// Second half of the parameter block as FAT32 volumes lay it out.
struct tFATBPB2FAT32 {
  uint32 SectorsPerFAT32;
  uint16 ExtendedFlags;  // bit 7: only one FAT copy active (refused)
  uint16 FSVersion;
  uint32 RootDirectoryClusterNo;
  uint16 FSInfoSectorNo;
  uint16 BackupBootSectorNo;
  uint8 reserved[12];
  uint8 DriveNumber;
  uint8 reserved1;
  uint8 ExtendedBootSignature;
  uint32 VolumeSerialNumber;
  uint8 VolumeLabel[11];
  uint8 FileSystemName[8];
};

union tFATBPB2 {
  tFATBPB2FAT1x FAT1x;
  tFATBPB2FAT32 FAT32;
};

struct tFATBPB {
  tFATBPB1 BPB1;
  tFATBPB2 BPB2;
};

struct tFATBootSector {
  uint8 aJump[3];
  uint8 OEMName[8];
  tFATBPB BPB;
  uint8 aBootCode32[420];
  uint16 Signature0xAA55;
};

struct tFAT32FSInfoSector {
  uint32 LeadingSignature0x41615252;
  uint8 reserved1[480];
  uint32 StrucSignature0x61417272;
  uint32 LastKnownFreeClusterCount;  // 0xFFFFFFFF: unknown
  uint32 FirstClusterToCheckIfFree;  // 0xFFFFFFFF: unknown
  uint8 reserved2[12];
  uint32 TrailingSignature0xAA550000;
};

// ---------------------------------------------------------------- directory entry

struct tFATDirectoryEntry {
  uint8 Name[8];  // 0x00 first: end of directory; 0xE5 first: deleted
  uint8 Extension[3];
  uint8 Attribute;  // 0x0F exactly: a long-name entry
  uint8 WinNTreserved;
  uint8 CreationTimeSecTenths;
  uint16 CreationTime2Secs;
  uint16 CreationDate;
  uint16 LastAccessDate;
  uint16 FirstClusterHiWord;
  uint16 LastWriteTime;  // hour << 11 | minute << 5 | second / 2
  uint16 LastWriteDate;  // (year - 1980) << 9 | month << 5 | day
  uint16 FirstClusterLoWord;
  uint32 Size;
};

#pragma pack(pop)

static_assert(sizeof(tCHSSectorPos) == 3);
static_assert(sizeof(tPartitionEntry) == 16);
static_assert(offsetof(tPartitionEntry, PartitionType) == 4);
static_assert(offsetof(tPartitionEntry, StartSectorLBA) == 8);
static_assert(offsetof(tPartitionEntry, SectorsCount) == 12);
static_assert(sizeof(tPartitionSector) == 512);
static_assert(offsetof(tPartitionSector, aPartitions) == 446);
static_assert(offsetof(tPartitionSector, Signature0xAA55) == 510);

static_assert(sizeof(tFATBPB1) == 25);
static_assert(offsetof(tFATBPB1, SectorsPerCluster) == 2);
static_assert(offsetof(tFATBPB1, RootEntriesCount) == 6);
static_assert(offsetof(tFATBPB1, SectorsPerFAT1x) == 11);
static_assert(offsetof(tFATBPB1, TotalSectorsCount32) == 21);
static_assert(sizeof(tFATBPB2FAT1x) == 54);
static_assert(offsetof(tFATBPB2FAT1x, ExtendedBootSignature) == 2);
static_assert(offsetof(tFATBPB2FAT1x, VolumeSerialNumber) == 3);
static_assert(sizeof(tFATBPB2FAT32) == 54);
static_assert(offsetof(tFATBPB2FAT32, RootDirectoryClusterNo) == 8);
static_assert(offsetof(tFATBPB2FAT32, FSInfoSectorNo) == 12);
static_assert(offsetof(tFATBPB2FAT32, BackupBootSectorNo) == 14);
static_assert(offsetof(tFATBPB2FAT32, ExtendedBootSignature) == 30);
static_assert(offsetof(tFATBPB2FAT32, VolumeSerialNumber) == 31);
static_assert(sizeof(tFATBPB) == 79);
static_assert(sizeof(tFATBootSector) == 512);
static_assert(offsetof(tFATBootSector, BPB) == 11);
static_assert(offsetof(tFATBootSector, aBootCode32) == 90);
static_assert(offsetof(tFATBootSector, Signature0xAA55) == 510);

static_assert(sizeof(tFAT32FSInfoSector) == 512);
static_assert(offsetof(tFAT32FSInfoSector, StrucSignature0x61417272) == 484);
static_assert(offsetof(tFAT32FSInfoSector, LastKnownFreeClusterCount) == 488);
static_assert(offsetof(tFAT32FSInfoSector, FirstClusterToCheckIfFree) == 492);
static_assert(offsetof(tFAT32FSInfoSector, TrailingSignature0xAA550000) == 508);

static_assert(sizeof(tFATDirectoryEntry) == 32);
static_assert(offsetof(tFATDirectoryEntry, Attribute) == 11);
static_assert(offsetof(tFATDirectoryEntry, CreationTimeSecTenths) == 13);  // a long-name part's checksum
static_assert(offsetof(tFATDirectoryEntry, FirstClusterHiWord) == 20);
static_assert(offsetof(tFATDirectoryEntry, LastWriteTime) == 22);
static_assert(offsetof(tFATDirectoryEntry, LastWriteDate) == 24);
static_assert(offsetof(tFATDirectoryEntry, FirstClusterLoWord) == 26);
static_assert(offsetof(tFATDirectoryEntry, Size) == 28);

// Signature values as the records hold them after a little-endian load.
inline constexpr uint16 BootSignature = 0xAA55;
inline constexpr uint32 FSInfoLeadingSignature = 0x41615252;
inline constexpr uint32 FSInfoStrucSignature = 0x61417272;
inline constexpr uint32 FSInfoTrailingSignature = 0xAA550000;

// ---------------------------------------------------------------- pure helpers

// 1 for ior_ERR_IO, ior_ERR_MEDIA_CHANGED, ior_FS_DAMAGED and
// ior_MEMORY_CORRUPTED, else 0.
inline int IsPermanentError(tIORes Res) {
  return Res == ior_ERR_IO || Res == ior_ERR_MEDIA_CHANGED || Res == ior_FS_DAMAGED ||
         Res == ior_MEMORY_CORRUPTED;
}

// 1 for the partition types that may hold a FAT volume (0x01, 0x04, 0x06,
// 0x0B, 0x0C, 0x0E), else 0.
int IsPrimaryPartition(uint8 PartitionType);
// 1 for the extended partition containers 0x05 and 0x0F, else 0.
int IsExtendedPartition(uint8 PartitionType);

// Sectors of the fixed root directory; 0 for a BytesPerSector of 0 or a
// quotient beyond 16 bits.
uint16 GetRootDirSectorsCount(const tFATBPB* pBPB);
uint32 GetSectorsPerFAT(const tFATBPB* pBPB);
inline uint8 GetNumberOfFATs(const tFATBPB* pBPB) { return pBPB->BPB1.NumberOfFATs; }
uint32 GetTotalSectorsCount(const tFATBPB* pBPB);
// Total sectors minus everything before cluster 2 (wraps when the overhead is
// larger; mounting refuses such a parameter block before using the value).
uint32 GetDataSectorsCount(const tFATBPB* pBPB);
// Data clusters; 0 when the data area reaches 65536 x BytesPerSector sectors
// and 0 when SectorsPerCluster is 0.
uint32 GetClustersCount(const tFATBPB* pBPB);
// Volume-relative sector numbers (sector 0 is the volume's boot sector).
inline uint32 GetFirstFATSectorLBA(const tFATBPB* pBPB) { return pBPB->BPB1.ReservedSectorsCount; }
uint32 GetFirstDataSectorLBA(const tFATBPB* pBPB);
uint32 GetClusterLBA(const tFATBPB* pBPB, uint32 ClusterNo);
// 0 (the fixed root region) on FAT12/16 layouts, else RootDirectoryClusterNo.
uint32 GetRootDirClusterNo(const tFATBPB* pBPB);
uint32 GetRootDirFirstSectorLBA(const tFATBPB* pBPB);
// 1 when ClusterNo names the root directory (0 always does).
int IsRootDirCluster(const tFATBPB* pBPB, uint32 ClusterNo);
// The type by cluster count alone; never ft_UNKNOWN.
tFATType GetFATType(const tFATBPB* pBPB);
// Classifies a FAT entry value; fet_BAD_CLUSTER for an unknown FAT type.
tFATEntryType GetFATEntryType(tFATType FATType, uint32 FATEntryValue);
// The value written to end a chain; 0 for an unknown FAT type.
uint32 GetLastClusterMarkValue(tFATType FATType);
// Serial number from the view that the cluster-count type selects.
uint32 GetVolumeSerialNumber(const tFATBPB* pBPB);
// 1 when an FSInfo sector carries its three signatures, else 0.
int IsFSInfoSectorValid(const tFAT32FSInfoSector* pFSInfo);

// The checksum of the entry's 11 name bytes that its long-name parts carry.
uint8 GetShortNameChecksum(const tFATDirectoryEntry* pDirEntry);
// The short-name checksum a long-name part (attribute 0x0F) carries in byte 13.
uint8 GetLongNamePartChecksum(const tFATDirectoryEntry* pPart);

inline uint32 GetDirEntryFirstClusterNo(const tFATDirectoryEntry* pDirEntry) {
  return (uint32(pDirEntry->FirstClusterHiWord) << 16) | pDirEntry->FirstClusterLoWord;
}
void SetDirEntryFirstClusterNo(tFATDirectoryEntry* pDirEntry, uint32 ClusterNo);
// Values are masked into their bit fields, not checked. Year is the full year.
void SetDirEntryWriteDateAndTime(tFATDirectoryEntry* pDirEntry, uint Year, uint Month, uint Day,
                                 uint Hour, uint Minute, uint Second);
void GetDirEntryWriteDateAndTime(const tFATDirectoryEntry* pDirEntry, uint* pYear, uint* pMonth,
                                 uint* pDay, uint* pHour, uint* pMinute, uint* pSecond);

}  // namespace lorvex
