// Fuzz target: the wildcard matcher and the path split over text given as
// input.
//
// Input: byte 0 holds the flags of fnmatch (its low four bits), then the
// pattern, a zero byte and the text (without a zero byte the whole rest is
// both the pattern and the text).
//
// What must hold on any input: no crash, no sanitizer report and no read past
// the end of either string; fnmatch answers 0 or 1; a pattern without any of
// * ? [ \ matches itself whatever the flags; "*" without path mode matches
// any text; pathsplit cuts every path into a directory part and a name that
// give the path back when joined (or "." and the path, or the path and an
// empty name for "." and ".."). A broken invariant traps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fnmatch/myfnmtch.h"
#include "pathsplt.h"

namespace {

void Check(bool IsTrue) {
  if (!IsTrue) __builtin_trap();
}

int HasSpecials(const std::string& Pattern) { return Pattern.find_first_of("*?[\\") != std::string::npos; }

void CheckMatch(const std::string& Pattern, const std::string& Text, int Flags) {
  const int Result = lorvex::fnmatch(Pattern.c_str(), Text.c_str(), Flags);
  Check(Result == 0 || Result == 1);
  if (!HasSpecials(Pattern)) Check(lorvex::fnmatch(Pattern.c_str(), Pattern.c_str(), Flags) == 0);
  if (!(Flags & lorvex::FNM_PATHNAME)) Check(lorvex::fnmatch("*", Text.c_str(), Flags) == 0);
  const size_t Bracket = Pattern.find('[');
  if (Bracket != std::string::npos && !Text.empty()) {
    const char* pEnd = lorvex::BracketExpMatch(Pattern.c_str() + Bracket + 1, Text[0], Flags & 8);
    Check(!pEnd || (pEnd > Pattern.c_str() + Bracket && pEnd <= Pattern.c_str() + Pattern.size()));
  }
}

void CheckSplit(const std::string& Path) {
  std::string Dir(Path.size() + 2, '\x7F'), Name(Path.size() + 2, '\x7F');
  Check(lorvex::pathsplit(Path.c_str(), Dir.data(), Name.data()) == 0);
  Dir.resize(std::strlen(Dir.c_str()));
  Name.resize(std::strlen(Name.c_str()));
  const bool IsJoined = Dir + Name == Path;
  const bool IsPlainName = Dir == "." && Name == Path;
  Check(IsJoined || IsPlainName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size == 0) return 0;
  const int Flags = pData[0] & 15;
  const std::string Rest(reinterpret_cast<const char*>(pData + 1), Size - 1);
  const size_t Zero = Rest.find('\0');
  const std::string Pattern = Rest.substr(0, Zero);
  const std::string Text = Zero == std::string::npos ? Pattern : Rest.substr(Zero + 1);
  // Text after a second zero byte is not part of it: C strings end there.
  const std::string Clean = Text.substr(0, Text.find('\0'));
  CheckMatch(Pattern, Clean, Flags);
  CheckSplit(Pattern);
  CheckSplit(Clean);
  return 0;
}
