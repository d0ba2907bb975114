// bootable: installs a boot sector from a file on the floppy in drive A: or
// B:, keeping the floppy's own BIOS parameter block (with its serial number)
// and file-system type text, so that its FAT file system stays intact.
//
//   bootable <boot_sector_file> <target_disk:>
//
// Every outcome is told by the messages; the exit code is 0 unless the
// runtime itself fails on the file.
#include <stdint.h>

#include "dosrt/biosdisk.h"
#include "dosrt/console.h"
#include "dosrt/files.h"

using namespace dosrt;

namespace {

// ---- the sector layout -----------------------------------------------------

struct tByteRange {
  uint16_t offset;
  uint16_t size;
};

// What the disk takes from the file: jump, OEM name, volume label, boot code
// and signature. It keeps bytes 11-42 (the parameter block up to the serial
// number) and 54-61 (the file-system type text).
constexpr tByteRange aTakenFromFile[] = {{0, 3}, {3, 8}, {43, 11}, {62, 450}};
constexpr tByteRange kFATTypeText = {54, 8};

static_assert(aTakenFromFile[3].offset + aTakenFromFile[3].size == kSectorSize);

uint8_t aNewSector[kSectorSize];   // from the file, zero past its end
uint8_t aDiskSector[kSectorSize];  // from the disk, changed in place

enum tTransfer { tr_Read, tr_Write };

// ---- steps -----------------------------------------------------------------

// Upper-cases the target in place and turns "A:" or "B:" into a drive number.
// Returns false for any other target.
[[nodiscard]] bool ParseTarget(char* pTarget, uint8_t& drive) {
  for (char* p = pTarget; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  if ((pTarget[0] != 'A' && pTarget[0] != 'B') || pTarget[1] != ':' || pTarget[2] != '\0')
    return false;
  drive = static_cast<uint8_t>(pTarget[0] - 'A');
  return true;
}

// Reads up to `count` bytes, as many calls as it takes. Returns the number
// read (short only at the end of the file); a read error ends the program.
unsigned ReadFully(tHandle handle, const char* pName, uint8_t* pData, unsigned count) {
  unsigned done = 0;
  while (done < count) {
    int got = FileRead(handle, pData + done, count - done);
    if (got < 0) FatalIOError(pName);
    if (got == 0) break;
    done += static_cast<unsigned>(got);
  }
  return done;
}

// Fills the new sector from the start of the file, at most one sector of it.
// Returns false after printing why it could not.
[[nodiscard]] bool LoadBootSectorFile(const char* pName) {
  for (uint8_t& b : aNewSector) b = 0;
  Print("Loading a boot sector file...\n");
  tHandle handle = FileOpen(pName, om_Read);
  if (handle == kNoHandle) {
    Print("  Couldn't open a file.\n");
    return false;
  }
  uint32_t length, start;
  if (!FileSeek(handle, 0, so_End, length) || !FileSeek(handle, 0, so_Begin, start))
    FatalIOError(pName);
  unsigned size = length < kSectorSize ? length : kSectorSize;
  unsigned got = ReadFully(handle, pName, aNewSector, size);
  if (!FileClose(handle)) FatalIOError(pName);
  if (got < size) {
    Print("  An error occured.\n");
    return false;
  }
  Print("  OK.\n");
  return true;
}

// Reads or writes the disk sector; a failed attempt is reported, the disk
// system reset, and the transfer tried once more. Returns false after the
// second failure.
[[nodiscard]] bool TransferBootSector(tTransfer transfer, uint8_t drive) {
  for (unsigned attempt = 1;; ++attempt) {
    uint8_t status = 0;
    bool done = transfer == tr_Read ? BiosReadBootSector(drive, aDiskSector, status)
                                    : BiosWriteBootSector(drive, aDiskSector, status);
    if (done) {
      Print("  OK.\n");
      return true;
    }
    Print("  An error occured. Error code: ");
    PrintDec(status);
    Print("\n");
    if (attempt > 1) {
      Print("  Failed.\n");
      return false;
    }
    Print("    trying again...\n");
    BiosResetDisks();
  }
}

bool SameBytes(const uint8_t* pA, const uint8_t* pB, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    if (pA[i] != pB[i]) return false;
  return true;
}

// Moves the file's parts into the disk sector and checks that both sectors
// name the same FAT type. Returns false after printing the mismatch.
[[nodiscard]] bool AlterBootSector() {
  Print("Altering original boot sector...\n");
  for (const tByteRange& range : aTakenFromFile)
    for (unsigned i = range.offset; i < range.offset + range.size; ++i) aDiskSector[i] = aNewSector[i];
  const uint8_t* pOldType = aDiskSector + kFATTypeText.offset;
  const uint8_t* pNewType = aNewSector + kFATTypeText.offset;
  if (!SameBytes(pOldType, pNewType, kFATTypeText.size)) {
    Print("  FAT types don't match.\n");
    Print("    Original FAT type: ");
    PrintBytes(pOldType, kFATTypeText.size);
    Print("\n    New      FAT type: ");
    PrintBytes(pNewType, kFATTypeText.size);
    Print("\n  Failed.\n");
    return false;
  }
  Print("  OK.\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    Print("Usage: BOOTABLE.EXE <boot_sector_file> <target_disk:> <\xC4\xD9\n");
    return 0;
  }
  uint8_t drive;
  if (!ParseTarget(argv[2], drive)) {
    Print("Invalid target disk. It must be either A: or B:.\n");
    return 0;
  }
  if (!LoadBootSectorFile(argv[1])) return 0;
  Print("Reading original boot sector...\n");
  if (!TransferBootSector(tr_Read, drive)) return 0;
  if (!AlterBootSector()) return 0;
  Print("Writing changed boot sector...\n");
  (void)TransferBootSector(tr_Write, drive);  // its messages tell the outcome
  return 0;
}
