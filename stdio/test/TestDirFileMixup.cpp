// Case 301: directory operations on a file and file operations on a directory.
#include "stdio/test/cases.h"

namespace lorvex {

static tFATFS* const fs = &stdio_FATFS;

int TestDirFileMixup1() {
  tIORes res;
  tFATFile File;
  CASE_GUARD_BEGIN;
  CASE_EXPECT(ior_OK, FAT_fopen(fs, &res, &File, "file1", "wb"));
  CASE_EXPECT(ior_OK, FAT_fclose(fs, &res, &File));
  // While file1 is a regular file, directory calls on its name fail with ior_FILE_FOUND, and
  // unlink is what removes it.
  CASE_EXPECT(ior_FILE_FOUND, FAT_chdir(fs, &res, "file1", 0));
  CASE_EXPECT(ior_FILE_FOUND, FAT_mkdir(fs, &res, "file1", mt_S_IWUSR));
  CASE_EXPECT(ior_FILE_FOUND, FAT_rmdir(fs, &res, "file1"));
  CASE_EXPECT(ior_OK, FAT_unlink(fs, &res, "file1"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_fopen(fs, &res, &File, "file1", "rb"));

  CASE_EXPECT(ior_OK, FAT_mkdir(fs, &res, "level1", mt_S_IWUSR));
  // Conversely, file calls on a directory fail with ior_DIR_FOUND; chdir into it works and rmdir
  // removes it.
  CASE_EXPECT(ior_DIR_FOUND, FAT_fopen(fs, &res, &File, "level1", "rb"));
  CASE_EXPECT(ior_DIR_FOUND, FAT_unlink(fs, &res, "level1"));
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "level1", 0));
  // Returns to the directory the case started in before level1 is removed.
  CASE_EXPECT(ior_OK, FAT_chdir(fs, &res, "..", 0));
  CASE_EXPECT(ior_OK, FAT_rmdir(fs, &res, "level1"));
  CASE_EXPECT(ior_NOT_FOUND, FAT_chdir(fs, &res, "..", 0));  // the root has no parent
  CASE_GUARD_END;
  return 0;
}

}  // namespace lorvex
