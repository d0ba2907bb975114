// Runs a fuzz target's entry point once on each input named on the command
// line (a file, or a folder whose files are taken in name order), without
// libFuzzer: the test suite replays the corpus this way in every build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> Inputs;
  for (int i = 1; i < argc; i++) {
    if (fs::is_directory(argv[i])) {
      for (const auto& Entry : fs::directory_iterator(argv[i]))
        if (Entry.is_regular_file()) Inputs.push_back(Entry.path());
    } else if (fs::is_regular_file(argv[i])) {
      Inputs.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "%s: no such input\n", argv[i]);
      return 2;
    }
  }
  std::sort(Inputs.begin(), Inputs.end());
  for (const fs::path& Path : Inputs) {
    std::ifstream In(Path, std::ios::binary);
    const std::vector<uint8_t> Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(Data.data(), Data.size());
  }
  std::printf("%zu inputs replayed\n", Inputs.size());
  return Inputs.empty() ? 1 : 0;
}
