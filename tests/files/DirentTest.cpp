// Directory streams: the engine's order, rewinding, the quiet end, errors.
#include <string>
#include <vector>

#include "stdio/mydirent.h"
#include "tests/files/FileLayerTest.h"

namespace lorvex {
namespace {

// Each test starts with the floppy attached as drive 0x00 and mounted; it is attached before Mount
// so the mount finds it.
class DirStreams : public filetest::FileLayer {
 protected:
  void SetUp() override {
    FileLayer::SetUp();
    AddFloppy(0x00);
    Mount();
  }
};

// Calls readdir until it returns null, keeping the order it returns; the stream is left at its
// end.
std::vector<std::string> Names(DIR* pDir) {
  std::vector<std::string> Found;
  for (dirent* p = readdir(pDir); p; p = readdir(pDir)) Found.push_back(p->d_name);
  return Found;
}

TEST_F(DirStreams, ListsInDirectoryOrderThenEndsWithoutTouchingErrno) {
  WriteFile("A.TXT", "a");
  ASSERT_EQ(mkdir("SUB"), 0);
  WriteFile("SUB\\INNER", "i");
  DIR* pDir = opendir("\\");
  ASSERT_NE(pDir, nullptr);
  // Cleared first, so the check after the listing shows that reaching the end leaves errno at 0.
  LibErrno() = 0;
  EXPECT_EQ(Names(pDir), (std::vector<std::string>{"A.TXT", "SUB"}));
  EXPECT_EQ(LibErrno(), 0);
  // After rewinding, the first entry comes back again.
  rewinddir(pDir);
  dirent* pFirst = readdir(pDir);
  ASSERT_NE(pFirst, nullptr);
  EXPECT_STREQ(pFirst->d_name, "A.TXT");
  EXPECT_EQ(closedir(pDir), 0);

  pDir = opendir("SUB");
  ASSERT_NE(pDir, nullptr);
  // A subdirectory lists its dot entries first; the root lists none.
  EXPECT_EQ(Names(pDir), (std::vector<std::string>{".", "..", "INNER"}));
  EXPECT_EQ(closedir(pDir), 0);
}

TEST_F(DirStreams, OpeningFailsWithTheEnginesReason) {
  WriteFile("FILE.TXT", "f");
  const struct {
    const char* pPath;
    int Errno;
  } aCases[] = {{"", EINVAL}, {"NOWHERE", ENOENT}, {"FILE.TXT", ENOTDIR}, {"X:\\", ENOENT}};
  for (const auto& Case : aCases) {
    LibErrno() = 0;
    EXPECT_EQ(opendir(Case.pPath), nullptr) << Case.pPath;
    EXPECT_EQ(LibErrno(), Case.Errno) << Case.pPath;
  }
  // Each null argument fails with EINVAL.
  EXPECT_EQ(opendir(nullptr), nullptr);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(closedir(nullptr), -1);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(readdir(nullptr), nullptr);
  EXPECT_EQ(LibErrno(), EINVAL);
}

}  // namespace
}  // namespace lorvex
