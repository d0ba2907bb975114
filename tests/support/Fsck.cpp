/*
 * Copies a range of a fake drive's sectors into a temporary image and runs fsck.fat on it without
 * letting it change anything, returning its combined output. IsAtWorstLostClusters then splits
 * that output into lines and accepts it only when every line can be ignored or belongs to a
 * finding it knows.
 */
#include "tests/support/Fsck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace testsupport {

std::string CheckWithFsck(const FakeDrive& Drive, uint32_t StartLBA, uint32_t SectorsCount, bool* pIsClean) {
  char Path[] = "/tmp/lorvex_fsck_XXXXXX";
  const int Fd = mkstemp(Path);
  *pIsClean = false;
  if (Fd < 0) return "mkstemp failed";
  // Sizing the file first makes the sectors the drive never stored read back as zeros.
  bool IsWritten = ftruncate(Fd, off_t(SectorsCount) * 512) == 0;
  // Only sectors inside the volume are copied. With StartLBA 63 and 100 sectors, LBA 62 is
  // skipped, LBA 162 lands at byte 99*512 and LBA 163 is skipped. The LBA >= StartLBA test comes
  // first, so the unsigned subtraction cannot wrap.
  for (const auto& [LBA, Data] : Drive.Sectors)
    if (LBA >= StartLBA && LBA - StartLBA < SectorsCount)
      IsWritten = IsWritten && pwrite(Fd, Data.data(), 512, off_t(LBA - StartLBA) * 512) == 512;
  close(Fd);
  std::string Output;
  // After any failed write fsck is not run: the output stays empty and *pIsClean stays false.
  if (IsWritten) {
    const std::string Command = std::string("fsck.fat -n ") + Path + " 2>&1";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (Pipe) {
      char aLine[256];
      while (fgets(aLine, sizeof(aLine), Pipe)) Output += aLine;
      *pIsClean = pclose(Pipe) == 0;
    }
  }
  // The image is removed on every path past mkstemp.
  unlink(Path);
  return Output;
}

static bool StartsWith(const std::string& s, const char* pPrefix) { return s.rfind(pPrefix, 0) == 0; }

bool IsAtWorstLostClusters(const std::string& FsckOutput) {
  std::vector<std::string> Lines;
  // A trailing newline adds no empty last line, while blank lines inside the output are kept and
  // skipped below.
  for (size_t Start = 0; Start < FsckOutput.size();) {
    const size_t End = FsckOutput.find('\n', Start);
    Lines.push_back(FsckOutput.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
    Start = End == std::string::npos ? FsckOutput.size() : End + 1;
  }
  // A finding and the line that must follow it.
  const struct {
    const char* pFinding;
    const char* pFollower;
  } kTwoLine[] = {
      {"FATs differ but appear to be intact.", "  Using first FAT."},
      {"Free cluster summary ", "  Auto-correcting."},
      {"Orphaned long file name part ", "  Auto-deleting."},
  };
  for (size_t i = 0; i < Lines.size(); i++) {
    const std::string& L = Lines[i];
    const std::string Next = i + 1 < Lines.size() ? Lines[i + 1] : "";
    if (L.empty() || StartsWith(L, "fsck.fat ") || L == "Leaving filesystem unchanged." ||
        (StartsWith(L, "Reclaimed ") && L.find(" unused cluster") != std::string::npos) ||
        L.find(" files, ") != std::string::npos)  // the summary
      continue;
    bool IsKnown = false;
    // A matched pair consumes its follower as well, so the follower is never judged as a line of
    // its own.
    for (const auto& k : kTwoLine)
      if (StartsWith(L, k.pFinding) && Next == k.pFollower) IsKnown = true, i++;
    // A path, then its chain found longer than its size: the excess is lost.
    if (!IsKnown && StartsWith(Next, "  File size is ") && Next.find("cluster chain length is > ") != std::string::npos &&
        i + 2 < Lines.size() && StartsWith(Lines[i + 2], "  Truncating file to "))
      IsKnown = true, i += 2;
    // Any other line fails the whole output, while an empty output passes.
    if (!IsKnown) return false;
  }
  return true;
}

}  // namespace testsupport
