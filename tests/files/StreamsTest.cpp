// Streams on a mounted floppy image: opening, the stream list, positions,
// reading in pieces and writing, each with its errno.
#include <cstring>
#include <string>

#include "tests/files/FileLayerTest.h"

namespace lorvex {
namespace {

class Streams : public filetest::FileLayer {
 protected:
  void SetUp() override {
    FileLayer::SetUp();
    Floppy = AddFloppy(0x00);
    Mount();
  }
  std::string Floppy;
};

TEST_F(Streams, OpenRefusesEmptyArgumentsAndMissingFiles) {
  EXPECT_EQ(fopen("A.TXT", ""), nullptr);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(fopen("", "w"), nullptr);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(fopen("MISSING.TXT", "r"), nullptr);
  EXPECT_EQ(LibErrno(), ENOENT);
  EXPECT_EQ(fopen("A.TXT", "a"), nullptr);  // no append modes
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(stdio_pLastFile, nullptr);  // a failed open leaves no record
}

TEST_F(Streams, FcloseallClosesEveryStreamAndCountsThem) {
  FILE* a = fopen("A.TXT", "w");
  FILE* b = fopen("B.TXT", "w");
  FILE* c = fopen("C.TXT", "w");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(stdio_pLastFile, c);
  EXPECT_EQ(c->pPrev, b);
  EXPECT_EQ(fputs("b", b), 'b');
  EXPECT_EQ(fcloseall(), 3);
  EXPECT_EQ(stdio_pLastFile, nullptr);
  EXPECT_EQ(fcloseall(), 0);
  EXPECT_EQ(ReadFile("B.TXT"), "b");
}

TEST_F(Streams, ClosingAStreamInTheMiddleKeepsTheListWhole) {
  FILE* a = fopen("A.TXT", "w");
  FILE* b = fopen("B.TXT", "w");
  FILE* c = fopen("C.TXT", "w");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(fclose(b), 0);
  EXPECT_EQ(c->pPrev, a);
  EXPECT_EQ(flushall(), 2);
  EXPECT_EQ(fcloseall(), 2);
}

// The engine's open-file search sees the library's streams: a file open for
// writing cannot be opened again, nor deleted, until it is closed.
TEST_F(Streams, AnOpenStreamProtectsItsFile) {
  FILE* pWriter = fopen("A.TXT", "w");
  ASSERT_NE(pWriter, nullptr);
  EXPECT_EQ(fopen("A.TXT", "r"), nullptr);
  EXPECT_EQ(LibErrno(), EACCES);
  EXPECT_EQ(unlink("A.TXT"), -1);
  EXPECT_EQ(LibErrno(), EACCES);
  EXPECT_EQ(fclose(pWriter), 0);
  EXPECT_EQ(unlink("A.TXT"), 0);
}

TEST_F(Streams, SeekBeforeTheStartOrWithABadWhenceFailsWithoutMoving) {
  WriteFile("A.TXT", "0123456789");
  FILE* p = fopen("A.TXT", "rb");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fseek(p, 4, SEEK_SET), 0);
  EXPECT_EQ(fseek(p, -1, SEEK_SET), -1);
  EXPECT_EQ(LibErrno(), ERANGE);
  EXPECT_EQ(fseek(p, -5, SEEK_CUR), -1);
  EXPECT_EQ(LibErrno(), ERANGE);
  EXPECT_EQ(fseek(p, 0, 3), -1);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(ftell(p), 4);
  EXPECT_EQ(fseek(p, -3, SEEK_END), 0);
  EXPECT_EQ(fgetc(p), '7');
  EXPECT_EQ(fseek(p, 1, SEEK_CUR), 0);
  EXPECT_EQ(fgetc(p), '9');
  EXPECT_EQ(feof(p), 1);
  EXPECT_EQ(fgetc(p), -1);
  EXPECT_EQ(_fsize(p), 10);
  fpos_t Pos = -1;
  EXPECT_EQ(fgetpos(p, &Pos), 0);
  EXPECT_EQ(Pos, 10);
  Pos = 2;
  EXPECT_EQ(fsetpos(p, &Pos), 0);
  EXPECT_EQ(fgetc(p), '2');
  EXPECT_EQ(fgetpos(p, nullptr), 1);
  EXPECT_EQ(LibErrno(), EINVAL);
  rewind(p);
  EXPECT_EQ(ftell(p), 0);
  EXPECT_EQ(fclose(p), 0);
}

TEST_F(Streams, FgetsReadsLinesInPiecesKeepingCarriageReturns) {
  WriteFile("CRLF.TXT", "AB\r\nZ");
  WriteFile("ABZ.TXT", "ABZ");
  char aBuf[8];

  FILE* p = fopen("CRLF.TXT", "r");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fgets(aBuf, 5, p), aBuf);
  EXPECT_STREQ(aBuf, "AB\r\n");
  EXPECT_EQ(fgets(aBuf, 5, p), aBuf);  // a last line without a line feed
  EXPECT_STREQ(aBuf, "Z");
  std::strcpy(aBuf, "keep");
  EXPECT_EQ(fgets(aBuf, 5, p), nullptr);  // at the end: none, the buffer as it was
  EXPECT_STREQ(aBuf, "keep");
  EXPECT_EQ(fclose(p), 0);

  p = fopen("ABZ.TXT", "r");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fgets(aBuf, 3, p), aBuf);
  EXPECT_STREQ(aBuf, "AB");
  EXPECT_EQ(fgets(aBuf, 1, p), aBuf);  // room for the terminator only
  EXPECT_STREQ(aBuf, "");
  EXPECT_EQ(fgets(aBuf, 3, p), aBuf);
  EXPECT_STREQ(aBuf, "Z");
  EXPECT_EQ(fgets(nullptr, 3, p), nullptr);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(fclose(p), 0);
}

TEST_F(Streams, WritingReportsWhatItWroteAndRefusesEmptyText) {
  FILE* p = fopen("OUT.BIN", "w+b");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fputs("", p), -1);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(fputs("line\xE9", p), 0xE9);  // the last character as 0-255
  EXPECT_EQ(fputc(0x1FF, p), 0xFF);       // the low 8 bits
  EXPECT_EQ(fwrite("abc", 2, 1, p), 1u);
  EXPECT_EQ(fwrite(nullptr, 1, 1, p), 0u);
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(fflush(p), 0);
  EXPECT_EQ(fflush(nullptr), -1);  // not "every stream": that is flushall
  EXPECT_EQ(LibErrno(), EINVAL);
  EXPECT_EQ(_fsize(p), 8);
  EXPECT_EQ(fclose(p), 0);
  EXPECT_EQ(fclose(nullptr), -1);
  EXPECT_EQ(LibErrno(), EINVAL);

  // A multi-cluster file through the library, read back by mtools.
  std::string Big;
  for (int i = 0; i < 3000; i++) Big += char('A' + i % 26);
  WriteFile("BIG.BIN", Big);
  EXPECT_EQ(stdio_FlushFATFS(), 1);
  const auto Bytes = McopyOut(Floppy, "BIG.BIN");
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), Big);
  const auto Out = McopyOut(Floppy, "OUT.BIN");
  EXPECT_EQ(std::string(Out.begin(), Out.end()), "line\xE9\xFF" "ab");
}

TEST_F(Streams, AReadOnlyFileCannotBeOpenedForWriting) {
  McopyIn(Floppy, "RO.TXT", "data");
  ASSERT_TRUE(Mtools(Floppy, "mattrib", "+r ::RO.TXT").IsOk);
  EXPECT_EQ(fopen("RO.TXT", "r+"), nullptr);
  EXPECT_EQ(LibErrno(), EACCES);
  EXPECT_EQ(ReadFile("RO.TXT"), "data");
}

TEST_F(Streams, DoneClosesEveryStreamAndWritesItBack) {
  FILE* p = fopen("LAST.TXT", "w");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fputs("kept", p), 't');
  EXPECT_EQ(stdio_DoneFATFS(), 1);
  EXPECT_EQ(stdio_pLastFile, nullptr);
  EXPECT_NE(stdio_IsFATFSInit, 0);  // still mounted and usable
  EXPECT_EQ(ReadFile("LAST.TXT"), "kept");
  const auto Bytes = McopyOut(Floppy, "LAST.TXT");
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "kept");
}

}  // namespace
}  // namespace lorvex
