// The host quillon's command line: each option attaches a disk image file to
// a BIOS drive, then the shell runs on them.
//
//   quillon [--fd0 IMAGE] [--fd1 IMAGE] [--hd0 IMAGE] ... [--hd3 IMAGE]
//
// Nothing mounts before every image is attached: a bad option or an image
// that cannot be attached ends the program with a message on standard error
// and exit code 2. Standard output carries the shell's own transcript only,
// so the attached drives are not listed there (nor anywhere: DIR and PWD
// show the letters the engine gave them).
//
// End of input acts as EXIT: the console runs lorvex's exit handlers, and the
// one registered here writes everything back before the process exits with 0.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "host/diskimage.h"
#include "stdio/mystdio.h"
#include "stdio/printf.h"
#include "stdlib/stdlib.h"

// The shell's main (quillon.cpp), renamed in this build.
int quillon_main();

namespace {

struct tDriveOption {
  const char* pName;
  lorvex::uint8 BIOSDrive;
};

constexpr tDriveOption aDriveOptions[] = {
    {"--fd0", 0x00}, {"--fd1", 0x01}, {"--hd0", 0x80}, {"--hd1", 0x81}, {"--hd2", 0x82}, {"--hd3", 0x83},
};

constexpr int EXIT_USAGE = 2;

void PrintUsage(FILE* pStream) {
  fputs("usage: quillon [--fd0 IMAGE] [--fd1 IMAGE] [--hd0 IMAGE] [--hd1 IMAGE] [--hd2 IMAGE] [--hd3 IMAGE]\n",
        pStream);
}

// The option's drive, or none for an unknown option.
const tDriveOption* FindDriveOption(const char* pArg) {
  for (const tDriveOption& Option : aDriveOptions)
    if (strcmp(pArg, Option.pName) == 0) return &Option;
  return nullptr;
}

// Attaches every image named on the command line. Returns 0, EXIT_USAGE
// after a message, or -1 when the usage was asked for (and printed).
int AttachImages(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return -1;
    }
    const tDriveOption* pOption = FindDriveOption(argv[i]);
    if (!pOption) {
      fprintf(stderr, "quillon: unknown option %s\n", argv[i]);
      PrintUsage(stderr);
      return EXIT_USAGE;
    }
    if (i + 1 == argc) {
      fprintf(stderr, "quillon: %s needs an image file\n", argv[i]);
      PrintUsage(stderr);
      return EXIT_USAGE;
    }
    const char* pImage = argv[++i];
    errno = 0;
    const lorvex::tAttachResult Result = lorvex::AttachImageFile(pOption->BIOSDrive, pImage);
    const int OpenError = errno;
    if (Result == lorvex::iar_CANNOT_OPEN && OpenError != 0) {
      fprintf(stderr, "quillon: %s %s: %s (%s)\n", pOption->pName, pImage, lorvex::AttachResultText(Result),
              strerror(OpenError));
      return EXIT_USAGE;
    }
    if (Result != lorvex::iar_OK) {
      fprintf(stderr, "quillon: %s %s: %s\n", pOption->pName, pImage, lorvex::AttachResultText(Result));
      return EXIT_USAGE;
    }
  }
  return 0;
}

// End of input: what EXIT does after its line.
void FinishAtEndOfInput() {
  if (!lorvex::stdio_DoneFATFS() && lorvex::stdio_IsFATFSInit) lorvex::printf("Error\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int Result = AttachImages(argc, argv);
  if (Result != 0) {
    lorvex::CloseImageFiles();
    return Result < 0 ? 0 : Result;
  }
  (void)lorvex::atexit(FinishAtEndOfInput);  // one handler, the first: a slot is free
  (void)quillon_main();
  lorvex::CloseImageFiles();
  return 0;
}
