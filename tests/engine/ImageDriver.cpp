// Drives the engine core over disk image files, for the tests that check its
// work with fsck.fat and mtools.
//
//   engine_imgdriver mount DIR
//     Mounts FDDA.IMG, FDDB.IMG, HDD0.IMG and HDD1.IMG of DIR as BIOS drives
//     0x00, 0x01, 0x80 and 0x81 and prints one line per logic disk, in
//     drive-letter order, with where it lies and the geometry the engine took.
//
//   engine_imgdriver exercise DIR LETTER...
//     On each volume given: makes a subdirectory and fills it until it grows
//     by a cluster, gives its files chains that are grown, truncated and
//     freed, adds files to the root, writes file data, and flushes. Prints
//     the live files it leaves ("file LETTER PATH SIZE SEED"). The data of a
//     file is DataByte(SEED, offset) for every offset below SIZE.
//
// Exits 0 on success, 1 when the engine reports an error, 2 on wrong usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stdio/FATInt.h"

namespace {

using namespace lorvex;

// ---------------------------------------------------------------- platform over image files

const char* const aImageNames[] = {"FDDA.IMG", "FDDB.IMG", "HDD0.IMG", "HDD1.IMG"};
const uint8 aImageDrives[] = {0x00, 0x01, 0x80, 0x81};
FILE* gImages[256];

tIORes Transfer(bool IsWrite, uint8 Drive, uint32 LBA, uint8 Count, void* pBuf) {
  FILE* f = gImages[Drive];
  if (!f || std::fseek(f, long(LBA) * 512, SEEK_SET) != 0) return ior_ERR_IO;
  const size_t Done = IsWrite ? std::fwrite(pBuf, 512, Count, f) : std::fread(pBuf, 512, Count, f);
  return Done == Count ? ior_OK : ior_ERR_IO;
}
tIORes ReadSectors(tFATFS*, tFATBPB*, uint8 Drive, uint32 LBA, uint8 Count, void* pBuf) {
  return Transfer(false, Drive, LBA, Count, pBuf);
}
tIORes WriteSectors(tFATFS*, tFATBPB*, uint8 Drive, uint32 LBA, uint8 Count, void* pBuf) {
  return Transfer(true, Drive, LBA, Count, pBuf);
}
int DoesDriveExist(tFATFS*, uint8 Drive) { return gImages[Drive] != nullptr; }
void GetDateAndTime(tFATFS*, uint* pYear, uint* pMonth, uint* pDay, uint* pHour, uint* pMinute, uint* pSecond) {
  *pYear = 2004, *pMonth = 2, *pDay = 29, *pHour = 13, *pMinute = 45, *pSecond = 58;
}
// Always "idle": every floppy transfer checks the medium's serial number,
// which must keep passing on an unchanged image.
int IsFloppyTooLongUnaccessed(tFATFS*, lorvex::time_t, lorvex::time_t* pNewTime) {
  if (pNewTime) *pNewTime = 0;
  return 1;
}
tFATFile* NoOpenFiles(tFATFS*, tReadDirState*, tpOpenFilesMatchFxn) { return nullptr; }

tFATFS gFATFS;

bool MountImages(const std::string& Dir) {
  std::vector<uint8> Drives;
  for (size_t i = 0; i < 4; i++) {
    gImages[aImageDrives[i]] = std::fopen((Dir + "/" + aImageNames[i]).c_str(), "r+b");
    if (gImages[aImageDrives[i]]) Drives.push_back(aImageDrives[i]);
  }
  return FAT_Init(&gFATFS, Drives.data(), uint(Drives.size()), DoesDriveExist, ReadSectors, WriteSectors,
                  GetDateAndTime, IsFloppyTooLongUnaccessed, NoOpenFiles, nullptr, 2) == 1;
}

[[noreturn]] void Fail(const char* What, tIORes Res) {
  std::fprintf(stderr, "engine_imgdriver: %s: result %d\n", What, int(Res));
  std::exit(1);
}
void Check(tIORes Res, const char* What) {
  if (Res != ior_OK) Fail(What, Res);
}

// ---------------------------------------------------------------- mount

int FATBits(tFATType Type) { return Type == ft_FAT12 ? 12 : Type == ft_FAT16 ? 16 : Type == ft_FAT32 ? 32 : 0; }

void PrintDisks() {
  for (int DiskNo = 0; DiskNo < LogicDisksMax; DiskNo++) {
    tLogicDisk& Disk = gFATFS.aLogicDisks[DiskNo];
    if (!Disk.Exists) continue;
    // Floppies are mounted on first use.
    if (!Disk.IsValid) (void)EnsureDiskValid(&gFATFS, uint8(DiskNo));
    const tFATBPB& B = Disk.BPB;
    std::printf(
        "%c: drive=0x%02x start=%u valid=%d bits=%d clusters=%u cluster_bytes=%u reserved=%u fats=%u "
        "fat_sectors=%u root_entries=%u root_sector=%u data_sector=%u total=%u serial=%08x\n",
        'A' + DiskNo, Disk.DiskLocation.BIOSDrive, Disk.DiskLocation.PartitionEntry.StartSectorLBA, Disk.IsValid,
        FATBits(Disk.FATType), Disk.ClustersCount, B.BPB1.SectorsPerCluster * 512u, B.BPB1.ReservedSectorsCount,
        Disk.NumberOfFATs, Disk.SectorsPerFAT, B.BPB1.RootEntriesCount, Disk.RootDirectoryLBA, Disk.DataAreaLBA,
        GetTotalSectorsCount(&B), Disk.VolumeSerialNumber);
  }
}

// ---------------------------------------------------------------- exercise

int DataByte(uint32 Seed, uint32 Offset) { return int((Offset * 31 + Seed * 7 + (Offset >> 9)) & 0xFF); }

tFATDirectoryEntry MakeEntry(const char* Name, const char* Ext, uint8 Attribute) {
  tFATDirectoryEntry E;
  std::memset(&E, 0, sizeof E);
  std::memset(E.Name, ' ', 11);
  std::memcpy(E.Name, Name, std::strlen(Name));
  std::memcpy(E.Extension, Ext, std::strlen(Ext));
  E.Attribute = Attribute;
  SetDirEntryWriteDateAndTime(&E, 2004, 2, 29, 13, 45, 58);
  return E;
}

struct Volume {
  uint8 DiskNo;
  char Letter;
  tLogicDisk* pDisk;
  uint32 ClusterBytes() const { return pDisk->BPB.BPB1.SectorsPerCluster * 512u; }
};

// Writes the data of a file over every cluster of its chain.
void WriteFileData(const Volume& V, uint32 FirstClusterNo, uint32 Seed) {
  uint8 aSector[512];
  uint32 Offset = 0;
  for (uint32 ClusterNo = FirstClusterNo;;) {
    for (uint32 s = 0; s < V.pDisk->BPB.BPB1.SectorsPerCluster; s++) {
      for (uint32 i = 0; i < 512; i++) aSector[i] = uint8(DataByte(Seed, Offset + i));
      Offset += 512;
      Check(DiskWriteSectorLBA(&gFATFS, V.DiskNo, GetClusterLBA(&V.pDisk->BPB, ClusterNo) + s, 1, aSector),
            "write file data");
    }
    uint32 Next;
    Check(GetFATEntry(&gFATFS, V.DiskNo, ClusterNo, &Next), "follow a file chain");
    if (GetFATEntryType(V.pDisk->FATType, Next) != fet_CLUSTER) return;
    ClusterNo = Next;
  }
}

// A new directory at a free cluster, written straight to the disk with its
// dot entries, and its entry in directory ParentClusterNo.
uint32 MakeDirectory(const Volume& V, uint32 ParentClusterNo, const char* Name) {
  uint32 ClusterNo;
  Check(FindNextFreeFATEntry(&gFATFS, V.DiskNo, &ClusterNo), "find a cluster for a directory");
  Check(SetFATEntry(&gFATFS, V.DiskNo, ClusterNo, GetLastClusterMarkValue(V.pDisk->FATType)), "allocate it");
  tFATDirectoryEntry Entry = MakeEntry(Name, "", 0x10);
  SetDirEntryFirstClusterNo(&Entry, ClusterNo);

  tFATDirectoryEntry aSector[16];
  std::memset(aSector, 0, sizeof aSector);
  aSector[0] = Entry;
  std::memcpy(aSector[0].Name, ".          ", 11);
  aSector[1] = Entry;
  std::memcpy(aSector[1].Name, "..         ", 11);
  SetDirEntryFirstClusterNo(&aSector[1], IsRootDirCluster(&V.pDisk->BPB, ParentClusterNo) ? 0 : ParentClusterNo);
  for (uint32 s = 0; s < V.pDisk->BPB.BPB1.SectorsPerCluster; s++) {
    Check(DiskWriteSectorLBA(&gFATFS, V.DiskNo, GetClusterLBA(&V.pDisk->BPB, ClusterNo) + s, 1, aSector),
          "write a directory sector");
    std::memset(aSector, 0, 64);
  }
  tReadDirState Cursor;
  Check(CreateNewDirEntry(&gFATFS, V.DiskNo, ParentClusterNo, &Entry, &Cursor), "create a directory entry");
  return ClusterNo;
}

struct File {
  tFATDirectoryEntry Entry;
  tReadDirState Cursor;
  std::string Path;
  uint32 Seed;
};

void Store(const Volume& V, File& F, uint32 FirstClusterNo, uint32 Size) {
  SetDirEntryFirstClusterNo(&F.Entry, FirstClusterNo);
  F.Entry.Size = Size;
  Check(WriteDirEntry(&gFATFS, &F.Cursor, &F.Entry, 0), "update a file entry");
  (void)V;
}

// A file of Clusters clusters (0: empty) in directory DirClusterNo.
File MakeFile(const Volume& V, uint32 DirClusterNo, const std::string& Dir, const char* Name, const char* Ext,
              uint32 Clusters, uint32 Seed) {
  File F{MakeEntry(Name, Ext, 0x20), {}, Dir + Name + "." + Ext, Seed};
  Check(CreateNewDirEntry(&gFATFS, V.DiskNo, DirClusterNo, &F.Entry, &F.Cursor), "create a file entry");
  if (Clusters == 0) return F;
  uint32 First = 0, Last = 0;
  Check(GrowClusterChain(&gFATFS, V.DiskNo, &First, &Last, Clusters), "make a chain");
  WriteFileData(V, First, Seed);
  Store(V, F, First, Clusters * V.ClusterBytes() - Seed % 3 * 100);
  return F;
}

void Report(const Volume& V, const File& F) {
  if (F.Entry.Name[0] != 0xE5)
    std::printf("file %c %s %u %u\n", V.Letter, F.Path.c_str(), unsigned(F.Entry.Size), unsigned(F.Seed));
}

void Exercise(char Letter) {
  const uint8 DiskNo = uint8(Letter - 'A');
  if (DiskNo >= LogicDisksMax || !gFATFS.aLogicDisks[DiskNo].Exists) Fail("no such disk", ior_BAD_NAME);
  Volume V{DiskNo, Letter, &gFATFS.aLogicDisks[DiskNo]};
  Check(EnsureDiskValid(&gFATFS, DiskNo), "mount");
  const uint32 Root = GetRootDirClusterNo(&V.pDisk->BPB);
  const uint32 Sub = MakeDirectory(V, Root, "SUBDIR");
  std::printf("dir %c SUBDIR\n", Letter);

  // As many files as the directory's first cluster has entries: with the dot
  // entries they need exactly one more cluster.
  const uint32 EntriesPerCluster = V.ClusterBytes() / 32;
  std::vector<File> Files;
  for (uint32 i = 0; i < EntriesPerCluster; i++) {
    char Name[9];
    std::snprintf(Name, sizeof Name, "F%03u", i % 1000);
    Files.push_back(MakeFile(V, Sub, "SUBDIR/", Name, "DAT", i % 4, i));
  }
  for (uint32 i = 0; i < Files.size(); i++) {
    File& F = Files[i];
    uint32 First = GetDirEntryFirstClusterNo(&F.Entry);
    switch (i % 8) {
      case 1: case 5:  // grown by two clusters
        Check(GrowClusterChain(&gFATFS, DiskNo, &First, nullptr, 2), "grow a chain");
        WriteFileData(V, First, F.Seed);
        Store(V, F, First, 3 * V.ClusterBytes() - 5);
        break;
      case 3:  // truncated to one cluster
        Check(TruncateClusterChain(&gFATFS, DiskNo, First, 1), "truncate a chain");
        Store(V, F, First, V.ClusterBytes() - 1);
        break;
      case 2:  // emptied
        Check(TruncateClusterChain(&gFATFS, DiskNo, First, 0), "free a chain");
        Store(V, F, 0, 0);
        break;
      case 6:  // deleted
        Check(TruncateClusterChain(&gFATFS, DiskNo, First, 0), "free a chain");
        F.Entry.Name[0] = 0xE5;
        Store(V, F, First, F.Entry.Size);
        break;
      default:
        break;
    }
    Report(V, F);
  }
  // More root entries than one cluster of a FAT32 root holds.
  for (uint32 i = 0; i < 20; i++) {
    char Name[9];
    std::snprintf(Name, sizeof Name, "ROOT%02u", i % 100);
    Report(V, MakeFile(V, Root, "", Name, "TXT", 1, 1000 + i));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool IsMount = argc == 3 && std::strcmp(argv[1], "mount") == 0;
  const bool IsExercise = argc >= 4 && std::strcmp(argv[1], "exercise") == 0;
  if (!IsMount && !IsExercise) {
    std::fprintf(stderr, "usage: engine_imgdriver mount DIR | exercise DIR LETTER...\n");
    return 2;
  }
  if (!MountImages(argv[2])) {
    std::fprintf(stderr, "engine_imgdriver: no disk in %s\n", argv[2]);
    return 1;
  }
  if (IsMount) {
    PrintDisks();
  } else {
    for (int i = 3; i < argc; i++) Exercise(argv[i][0]);
    if (!FAT_Done(&gFATFS)) Fail("flush", ior_ERR_IO);
  }
  for (FILE* f : gImages)
    if (f) std::fclose(f);
  return 0;
}
