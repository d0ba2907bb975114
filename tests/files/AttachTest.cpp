// Attaching image files to BIOS drives on the host: what is refused and
// why, and that a refused image leaves the other drives to mount.
#include <fstream>
#include <string>

#include "stdio/mydirent.h"
#include "tests/files/FileLayerTest.h"

namespace lorvex {
namespace {

class Attach : public filetest::FileLayer {
 protected:
  std::string MakeFile(const char* pName, size_t Size) {
    const std::string Path = Folder + "/" + pName;
    std::ofstream(Path, std::ios::binary) << std::string(Size, '\0');
    return Path;
  }
};

TEST_F(Attach, RefusesWhatIsNoDiskAndKeepsTheRest) {
  const std::string Floppy = AddFloppy(0x00);
  const std::string Odd = MakeFile("odd.img", 1474560 + 100);
  const std::string Empty = MakeFile("empty.img", 0);
  const struct {
    uint8 Drive;
    std::string Path;
    tAttachResult Result;
  } aCases[] = {
      {0x01, Folder + "/missing.img", iar_CANNOT_OPEN},
      {0x01, Folder, iar_CANNOT_OPEN},  // a folder
      {0x01, Empty, iar_EMPTY},
      {0x01, Odd, iar_NOT_SECTORS},
      {0x00, Floppy, iar_DRIVE_TAKEN},
      {0x02, Floppy, iar_BAD_DRIVE},
      {0x84, Floppy, iar_BAD_DRIVE},
  };
  for (const auto& Case : aCases) {
    EXPECT_EQ(AttachImageFile(Case.Drive, Case.Path.c_str()), Case.Result) << Case.Path;
    EXPECT_STRNE(AttachResultText(Case.Result), AttachResultText(iar_OK));
  }
  EXPECT_EQ(AttachImageFile(0x01, nullptr), iar_CANNOT_OPEN);

  Mount();  // A: mounts; nothing stands for B:
  EXPECT_EQ(setdisk(0), 1);
  WriteFile("A:\\KEPT.TXT", "kept");
  EXPECT_EQ(opendir("B:\\"), nullptr);
}

}  // namespace
}  // namespace lorvex
