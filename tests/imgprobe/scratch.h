// Scratch folders and image files for the tests of the image backend.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "types.h"

// A fresh folder under the temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string Template = (std::filesystem::temp_directory_path() / "imgprobe.XXXXXX").string();
    if (!mkdtemp(Template.data())) abort();
    Root = Template;
  }
  ~ScratchDir() { std::filesystem::remove_all(Root); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Get() const { return Root; }
  std::string Path(const std::string& Name) const { return Root + "/" + Name; }

 private:
  std::string Root;
};

// Makes a sparse image of Sectors sectors whose first sectors (up to 8192)
// carry their own number in every 4-byte word.
inline void WriteNumberedImage(const std::string& Name, lorvex::uint32 Sectors) {
  FILE* pFile = fopen(Name.c_str(), "wb");
  if (!pFile) abort();
  const lorvex::uint32 Numbered = Sectors < 8192 ? Sectors : 8192;
  for (lorvex::uint32 n = 0; n < Numbered; n++)
    for (int Word = 0; Word < 128; Word++) fwrite(&n, sizeof n, 1, pFile);
  fclose(pFile);
  if (truncate(Name.c_str(), off_t(Sectors) * 512) != 0) abort();
}

// The number a sector of a numbered image carries.
inline lorvex::uint32 SectorNumberIn(const lorvex::uint8* pSector) {
  lorvex::uint32 n;
  memcpy(&n, pSector, sizeof n);
  return n;
}

inline std::vector<lorvex::uint8> ReadFileBytes(const std::string& Name, off_t Offset, size_t Count) {
  std::vector<lorvex::uint8> Bytes(Count);
  FILE* pFile = fopen(Name.c_str(), "rb");
  if (!pFile || fseeko(pFile, Offset, SEEK_SET) != 0) abort();
  Bytes.resize(fread(Bytes.data(), 1, Count, pFile));
  fclose(pFile);
  return Bytes;
}

inline off_t FileSize(const std::string& Name) {
  struct stat Info;
  return stat(Name.c_str(), &Info) == 0 ? Info.st_size : -1;
}

// Files this process has open.
inline int OpenFileCount() {
  int Count = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) Count++;
  return Count;
}
