// modroster: turns a list of object file names into a command file for a
// librarian, Borland's TLIB or Watcom's WLIB. Each name becomes a
// replace-module command "-+ name"; TLIB chains the commands with " &".
//
//   modroster -<t|w> <objects list file> <lib command file>
//
// Exit code 0 on success; 1 after the usage text, when a file cannot be
// opened, or when the command file could not be written completely.
#include "dosrt/console.h"
#include "dosrt/stream.h"

using namespace dosrt;

namespace {

enum tDialect { dl_TLIB, dl_WLIB };

enum tScanState { ss_BeforeFirstName, ss_InName, ss_BetweenNames };

const char kUsage[] =
    "modroster.exe -<t|w> <objects list file> <lib command file>\n"
    "-t selects Borland's TLIB librarian format for command file\n"
    "-w selects Watcom's WLIB librarian format for command file\n"
    "<objects list file> is input file with object file names, one or more per line\n"
    "<lib command file> is output file with commands for the librarian\n";

// Separators between names. The end of the file counts too, so that the last
// name ends like any other. Everything else, commas included, is a name.
bool iswhite(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == kEndOfFile; }

// Reads the dialect option ("-t", "-T", "-w" or "-W"). Returns false for
// anything else.
[[nodiscard]] bool ParseDialect(const char* pOption, tDialect& dialect) {
  if (pOption[0] != '-' || pOption[1] == '\0' || pOption[2] != '\0') return false;
  switch (pOption[1]) {
    case 't': case 'T': dialect = dl_TLIB; return true;
    case 'w': case 'W': dialect = dl_WLIB; return true;
    default: return false;
  }
}

// Writes one command per name read from `list` to `commands`, and a line feed
// after the last (alone when the list holds no name).
void Convert(tStream& list, tStream& commands, tDialect dialect) {
  tScanState state = ss_BeforeFirstName;
  for (;;) {
    int c = StreamGetc(list);
    if (iswhite(c)) {
      if (state == ss_InName) state = ss_BetweenNames;
    } else {
      if (state == ss_BeforeFirstName) StreamPuts(commands, "-+ ");
      if (state == ss_BetweenNames) StreamPuts(commands, dialect == dl_TLIB ? " &\n-+ " : "\n-+ ");
      StreamPutc(commands, static_cast<char>(c));
      state = ss_InName;
    }
    if (c == kEndOfFile) break;
  }
  StreamPutc(commands, '\n');
}

}  // namespace

int main(int argc, char** argv) {
  tDialect dialect;
  if (argc != 4 || !ParseDialect(argv[1], dialect)) {
    Print(kUsage);
    return 1;
  }
  // Both are opened before either is checked: the command file is created
  // even when the list cannot be read.
  tStream list, commands;
  bool listOpen = StreamOpen(list, argv[2], om_Read);
  bool commandsOpen = StreamOpen(commands, argv[3], om_Create);
  if (!listOpen || !commandsOpen) {
    Print("failed to open a file.\n");
    if (listOpen) (void)StreamClose(list);
    if (commandsOpen) (void)StreamClose(commands);  // already failing; it stays empty
    return 1;
  }
  Convert(list, commands, dialect);
  (void)StreamClose(list);  // a read error has already ended the list
  return StreamClose(commands) ? 0 : 1;
}
