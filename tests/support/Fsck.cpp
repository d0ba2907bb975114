#include "tests/support/Fsck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

namespace testsupport {

std::string CheckWithFsck(const FakeDrive& Drive, uint32_t StartLBA, uint32_t SectorsCount, bool* pIsClean) {
  char Path[] = "/tmp/lorvex_fsck_XXXXXX";
  const int Fd = mkstemp(Path);
  *pIsClean = false;
  if (Fd < 0) return "mkstemp failed";
  bool IsWritten = ftruncate(Fd, off_t(SectorsCount) * 512) == 0;
  for (const auto& [LBA, Data] : Drive.Sectors)
    if (LBA >= StartLBA && LBA - StartLBA < SectorsCount)
      IsWritten = IsWritten && pwrite(Fd, Data.data(), 512, off_t(LBA - StartLBA) * 512) == 512;
  close(Fd);
  std::string Output;
  if (IsWritten) {
    const std::string Command = std::string("fsck.fat -n ") + Path + " 2>&1";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (Pipe) {
      char aLine[256];
      while (fgets(aLine, sizeof(aLine), Pipe)) Output += aLine;
      *pIsClean = pclose(Pipe) == 0;
    }
  }
  unlink(Path);
  return Output;
}

bool IsAtWorstLostClusters(const std::string& FsckOutput) {
  static const std::regex Harmless(
      "fsck\\.fat [^\n]*\n"
      "|FATs differ but appear to be intact\\.\n  Using first FAT\\.\n"
      "|Reclaimed [0-9]+ unused clusters? \\([0-9]+ bytes\\)\\.\n"
      "|Free cluster summary (wrong \\([0-9]+ vs\\. really [0-9]+\\)|uninitialized \\(should be [0-9]+\\))\n"
      "  Auto-correcting\\.\n"
      "|[^\n]*\n  File size is [0-9]+ bytes, cluster chain length is > [0-9]+ bytes\\.\n"
      "  Truncating file to [0-9]+ bytes\\.\n"
      "|Orphaned long file name part \"[^\n]*\"\n  Auto-deleting\\.\n"
      "|\nLeaving filesystem unchanged\\.\n"
      "|[^\n]*: [0-9]+ files, [0-9]+/[0-9]+ clusters\n");
  return std::regex_replace(FsckOutput, Harmless, "").empty();
}

}  // namespace testsupport
