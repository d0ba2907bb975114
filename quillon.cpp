// quillon: the interactive shell of lorvex. It mounts the library's disks,
// reads command lines with a small line editor (no prompt) and runs fourteen
// commands: DIR, COPY, DEL, ATTRIB, TYPE, the drive change, CD, MD, RD, PWD,
// TIME, MEM, HELP and EXIT. File commands take wildcard patterns, act on
// every matching file through the match iterator and end with a statistics
// line. Everything is written back after each command, so a floppy may be
// exchanged between commands.
//
// One source for both builds: on the PC the start-up calls main; the host
// build renames main (see host/quillon_main.cpp, which attaches image files
// first).
#include "MtchIter.h"
#include "conio/conio.h"
#include "dos/dos.h"
#include "fcpy.h"
#include "stdio/files.h"
#include "stdio/mystdio.h"
#include "stdio/printf.h"
#include "stdlib/errno.h"
#include "stdlib/stdlib.h"
#include "string/string.h"
#include "time/time.h"

namespace {

using namespace lorvex;

// ---- Commands and program state ---------------------------------------------------

constexpr int CommandsCount = 14;
constexpr int CMD_DIR = 0, CMD_COPY = 1, CMD_DEL = 2, CMD_ATTRIB = 3, CMD_TYPE = 4, CMD_DRIVE = 5,
              CMD_CD = 6, CMD_MD = 7, CMD_RD = 8, CMD_PWD = 9, CMD_TIME = 10, CMD_MEM = 11,
              CMD_HELP = 12, CMD_EXIT = 13;

const char* const aCommands[CommandsCount] = {
    "DIR", "COPY", "DEL", "ATTRIB", "TYPE", "D:", "CD", "MD", "RD", "PWD", "TIME", "MEM", "HELP", "EXIT",
};

const char* const aCommandsHelp[CommandsCount] = {
    "DIR [path] shows contents of a directory",
    "COPY <file(s)> [path] copies one or more files",
    "DEL <file(s)> deletes one or more files (except read-only files)",
    "ATTRIB <+R | -R> <file(s)> sets/resets the read-only attribute of file(s)",
    "TYPE <file(s)> displays the contents of file(s)",
    "D: changes the current disk",
    "CD <path> changes the current directory",
    "MD <path> creates a directory",
    "RD <path> removes a directory",
    "PWD shows the full name of the current directory",
    "TIME shows the current date and time",
    "MEM shows the amount of free heap memory",
    "HELP [command] shows help for a command",
    "EXIT exits the program",
};

constexpr int CmdLineMax = 80;  // characters kept of a typed line
constexpr size_t PathMax = 192;  // paths handled by one command (MatchIterator's limit)
constexpr int TypePageLines = 23;  // TYPE pauses after this many pieces
constexpr size_t CopyBufferSize = 4096;

constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;

char aCmdLine[CmdLineMax + 1];
int CmdLineLength;
char aCopyDstPath[PathMax];
int IsDirCopyDstPath;
int AttribSetNeeded;
uint FilesFound;
ulong FilesFoundSize;

// ---- Helpers --------------------------------------------------------------------

// The index of the first command whose name is a prefix of text, or -1.
int FindCommand(const char* text) {
  for (int i = 0; i < CommandsCount; ++i)
    if (strncmp(aCommands[i], text, strlen(aCommands[i])) == 0) return i;
  return -1;
}

// 1 when path ends with a drive colon or a backslash (nothing to add before a name).
int EndsWithColonOrBackslash(const char* path) {
  const size_t Length = strlen(path);
  return Length != 0 && (path[Length - 1] == ':' || path[Length - 1] == '\\');
}

void ResetStatistics() {
  FilesFound = 0;
  FilesFoundSize = 0;
}

void CountFile(const struct stat* pStat) {
  ++FilesFound;
  FilesFoundSize += pStat->st_size;
}

void PrintFileOperationStatistics() {
  printf("%9u file(s)        %lu bytes\n", FilesFound, static_cast<unsigned long>(FilesFoundSize));
}

// The broken-down local time of t; all zero when the calendar cannot give one.
struct tm BrokenDown(time_t t) {
  const struct tm* pTime = localtime(&t);
  return pTime ? *pTime : tm{};
}

// The largest block malloc can return (at most 65535): sizes 1, 2, 4, ...
// while they succeed, then each lower bit added while the block still fits.
// 0 when not even one byte is free. Every probe is freed at once.
unsigned int GetFreeHeapSize() {
  unsigned int Size = 0;
  for (unsigned int Probe = 1; Probe <= 0xFFFF; Probe <<= 1) {  // 65536 wraps to 0 on a 16-bit heap
    void* p = malloc(Probe);
    if (!p) break;
    free(p);
    Size = Probe;
  }
  if (Size == 0) return 0;
  for (unsigned int Bit = Size >> 1; Bit != 0; Bit >>= 1) {
    void* p = malloc(Size | Bit);
    if (p) {
      free(p);
      Size |= Bit;
    }
  }
  return Size;
}

// ---- Per-file work (handed to MatchIterator) -----------------------------------------

// One listing line, directories included.
void IteratedDirFxn(char*, char* Name, struct stat* pStat) {
  ++FilesFound;
  printf("%-13s ", Name);  // left-justified in 13 columns, then a space
  if (pStat->st_mode & S_IFDIR) {
    printf("<DIR>     ");
  } else {
    printf("%10lu", static_cast<unsigned long>(pStat->st_size));
    FilesFoundSize += pStat->st_size;
  }
  const struct tm Time = BrokenDown(pStat->st_mtime);
  printf(" %04u-%02u-%02u %02u:%02u:%02u %c%c%c\n", Time.tm_year + 1900, Time.tm_mon + 1, Time.tm_mday,
         Time.tm_hour, Time.tm_min, Time.tm_sec, pStat->st_mode & S_IRUSR ? 'r' : '-',
         pStat->st_mode & S_IWUSR ? 'w' : '-', pStat->st_mode & S_IXUSR ? 'x' : '-');
}

// Copies a regular file to aCopyDstPath (joined with its name when that is a directory).
void IteratedCopyFxn(char* FullPath, char* Name, struct stat* pStat) {
  if (!(pStat->st_mode & S_IFREG)) return;
  printf("%s", Name);
  char aTarget[PathMax];
  strcpy(aTarget, aCopyDstPath);  // copy() keeps room for a name
  if (IsDirCopyDstPath) strcat(aTarget, Name);
  errno = 0;
  if (fcpy(FullPath, aTarget, nullptr, CopyBufferSize) == 0) {
    printf("\n");
    CountFile(pStat);
  } else if (errno == ENOMEM) {
    printf(" Insufficient Memory\n");
  } else {
    printf(" Error %d\n", errno);
  }
}

// Deletes a regular file; the engine refuses read-only and open files.
void IteratedDelFxn(char* FullPath, char* Name, struct stat* pStat) {
  if (!(pStat->st_mode & S_IFREG)) return;
  printf("%s", Name);
  errno = 0;
  if (unlink(FullPath) != 0) {
    printf(" Error\n");
    return;
  }
  printf("\n");
  CountFile(pStat);
}

// Sets or clears a regular file's read-only attribute (AttribSetNeeded).
void IteratedAttribFxn(char* FullPath, char* Name, struct stat* pStat) {
  if (!(pStat->st_mode & S_IFREG)) return;
  printf("%s", Name);
  const uint Mode = AttribSetNeeded ? pStat->st_mode & ~S_IWUSR : pStat->st_mode | S_IWUSR;
  errno = 0;
  if (chmod(FullPath, static_cast<int>(Mode)) != 0) {
    printf(" Error\n");
    return;
  }
  printf("\n");
  CountFile(pStat);
}

// Waits for any key at a TYPE pause. An extended key is taken whole (its 0
// and its scan code), so that nothing of it reaches the next command line.
void WaitForKey() {
  if (getch() == 0) (void)getch();
}

// Prints a regular file in pieces of at most 191 characters, pausing after
// every 23rd piece. A file that cannot be opened is skipped without a word.
void IteratedTypeFxn(char* FullPath, char* Name, struct stat* pStat) {
  if (!(pStat->st_mode & S_IFREG)) return;
  FILE* pFile = fopen(FullPath, "rb");
  if (!pFile) return;
  printf("%s\n", Name);
  errno = 0;
  char aPiece[PathMax];
  int Pieces = 0;
  while (fgets(aPiece, sizeof aPiece, pFile)) {
    printf("%s", aPiece);
    if (++Pieces == TypePageLines) {
      printf("press any key to continue...");
      WaitForKey();
      printf("\n");
      Pieces = 0;
    }
  }
  if (errno != 0) printf("\nError\n");
  (void)fclose(pFile);  // opened for reading: nothing to lose
  printf("\n");
  CountFile(pStat);
}

// ---- Commands -------------------------------------------------------------------
// Each prints its answer, failures included; none returns a result.

// Lists the entries path matches, or everything in path when it names a
// directory (the current directory without a path), then the statistics.
void dir(const char* path) {
  if (!path || !*path) path = ".";
  printf("Name                Size YYYY-MM-DD HH:MM:SS RWX\n");
  ResetStatistics();
  errno = 0;
  const int Result = MatchIterator(path, PathMax, IteratedDirFxn);
  if (Result < 0) {
    printf("Error\n");
  } else if (Result > 0) {
    // A directory: list everything in it. The iterator accepted the path, so
    // it is at least 13 characters shorter than the buffer.
    char aPattern[PathMax];
    strcpy(aPattern, path);
    if (!EndsWithColonOrBackslash(aPattern)) strcat(aPattern, "\\");
    strcat(aPattern, "*.*");
    if (MatchIterator(aPattern, PathMax, IteratedDirFxn) < 0) printf("Error\n");
  }
  PrintFileOperationStatistics();
}

// Copies every regular file files matches to path (a directory, or one file
// name that each copy replaces in turn; the current directory without a path).
void copy(const char* files, const char* path) {
  if (!files) {
    printf("File(s) not specified\n");
    return;
  }
  if (!path) path = ".";
  errno = 0;
  IsDirCopyDstPath = IsItDir(path);
  // A typed line holds at most 80 characters, so the destination, a
  // backslash and a 12-character name always fit.
  static_assert(CmdLineMax + 1 + 12 < PathMax);
  strcpy(aCopyDstPath, path);
  if (IsDirCopyDstPath && !EndsWithColonOrBackslash(aCopyDstPath)) strcat(aCopyDstPath, "\\");
  ResetStatistics();
  if (MatchIterator(files, PathMax, IteratedCopyFxn) != 0) printf("Error\n");
  PrintFileOperationStatistics();
}

// DEL, TYPE and ATTRIB: every entry files matches through fn, then the statistics.
void ForEachFile(const char* files, tpMatchFxn fn) {
  if (!files) {
    printf("File(s) not specified\n");
    return;
  }
  ResetStatistics();
  errno = 0;
  if (MatchIterator(files, PathMax, fn) != 0) printf("Error\n");
  PrintFileOperationStatistics();
}

// Deletes the regular files files matches; type prints them.
void del(const char* files) { ForEachFile(files, IteratedDelFxn); }

void type(const char* files) { ForEachFile(files, IteratedTypeFxn); }

// action "+R" makes the files read-only, "-R" writable.
void attrib(const char* action, const char* files) {
  if (!action) {
    printf("Action not specified, must be either +R or -R\n");
    return;
  }
  int IsSet;
  if (strcmp(action, "+R") == 0 || strcmp(action, "+r") == 0) {
    IsSet = 1;
  } else if (strcmp(action, "-R") == 0 || strcmp(action, "-r") == 0) {
    IsSet = 0;
  } else {
    printf("Wrong action specified, must be either +R or -R\n");
    return;
  }
  if (!files) {
    printf("File(s) not specified\n");
    return;
  }
  AttribSetNeeded = IsSet;
  ForEachFile(files, IteratedAttribFxn);
}

// Makes drive current (0 = A:, 1 = B:, ...).
void cdisk(int drive) {
  errno = 0;
  (void)setdisk(drive);  // getdisk tells whether it took
  if (getdisk() != drive) printf("Error\n");
}

// CD, MD and RD: one library call on the path; a nonzero result is an error.
void OnPath(const char* path, int (*pCall)(const char*)) {
  if (!path) {
    printf("Path not specified\n");
    return;
  }
  errno = 0;
  if (pCall(path) != 0) printf("Error\n");
}

// Change, make and remove a directory.
void cd(const char* path) { OnPath(path, chdir); }

void md(const char* path) { OnPath(path, mkdir); }

void rd(const char* path) { OnPath(path, rmdir); }

// The current drive's current directory.
void pwd() {
  char aPath[PathMax];
  errno = 0;
  if (getcwd(aPath, sizeof aPath))
    printf("%s\n", aPath);
  else
    printf("\nPathname is too long\n");
}

// The clock's date and time.
void _time() {
  const struct tm Now = BrokenDown(time(nullptr));
  printf("YYYY-MM-DD HH:MM:SS\n%4u-%02u-%02u %02u:%02u:%02u\n", Now.tm_year + 1900, Now.tm_mon + 1,
         Now.tm_mday, Now.tm_hour, Now.tm_min, Now.tm_sec);
}

// The largest block the heap can give.
void mem() {
  printf("Free heap memory (64KB max): %lu bytes\n", static_cast<unsigned long>(GetFreeHeapSize()));
}

// HELP alone lists the names; HELP name shows the help line of the first
// command whose name is a prefix of the argument.
void help(const char* command) {
  if (!command) {
    printf("Available commands:\n");
    for (const char* pName : aCommands) printf("%s\n", pName);
    return;
  }
  const int CmdNo = FindCommand(command);
  if (CmdNo < 0)
    printf("Unknown command, try HELP.\n");
  else
    printf("%s\n", aCommandsHelp[CmdNo]);
}

// ---- Line interpretation -------------------------------------------------------------

// Upper-cases the line, finds its command (the first whose name is a prefix
// of the line; else a drive letter and colon) and runs it with up to two
// argument tokens. Returns 1 for EXIT, else 0.
int ParseAndProcessCmd(char* line) {
  strupr(line);
  const char* pToken0 = strtok(line, " \t");
  int CmdNo = FindCommand(line);
  if (CmdNo < 0 && pToken0 && strlen(pToken0) == 2 && pToken0[1] == ':') CmdNo = CMD_DRIVE;
  if (CmdNo < 0) {
    printf("Unknown command, try HELP.\n");
    return 0;
  }
  const char* pToken1 = strtok(nullptr, " \t");
  const char* pToken2 = pToken1 ? strtok(nullptr, " \t") : nullptr;
  switch (CmdNo) {
    case CMD_DIR: dir(pToken1); break;
    case CMD_COPY: copy(pToken1, pToken2); break;
    case CMD_DEL: del(pToken1); break;
    case CMD_ATTRIB: attrib(pToken1, pToken2); break;
    case CMD_TYPE: type(pToken1); break;
    case CMD_DRIVE: cdisk(pToken0[0] - 'A'); break;
    case CMD_CD: cd(pToken1); break;
    case CMD_MD: md(pToken1); break;
    case CMD_RD: rd(pToken1); break;
    case CMD_PWD: pwd(); break;
    case CMD_TIME: _time(); break;
    case CMD_MEM: mem(); break;
    case CMD_HELP: help(pToken1); break;
    case CMD_EXIT: return 1;
  }
  return 0;
}

// ---- Line editor ------------------------------------------------------------------

// Echoes a key and keeps it when the line has room (keys past the 80th are
// shown but not kept).
void StoreKey(int key) {
  if (CmdLineLength < CmdLineMax) {
    aCmdLine[CmdLineLength++] = static_cast<char>(key);
    aCmdLine[CmdLineLength] = 0;
  }
  printf("%c", key);
}

void DropLastKey() {
  if (CmdLineLength == 0) return;
  aCmdLine[--CmdLineLength] = 0;
  printf("\b \b");
}

void ClearLine() {
  CmdLineLength = 0;
  aCmdLine[0] = 0;
}

// Written back after each command and at the end. A write-back that fails
// leaves the disk without what the command reported done, so it is said.
void ReportFailedWriteBack(int IsWrittenBack) {
  if (!IsWrittenBack && stdio_IsFATFSInit) printf("Error\n");
}

}  // namespace

// Mounts, greets, then edits and runs lines until EXIT; returns 0.
int main() {
  ClearLine();
  (void)stdio_InitFATFS();  // when nothing mounts, commands fail one by one
  printf("Quillon. Type HELP or EXIT...\n");
  for (;;) {
    const int Key = getch();
    if (Key == 0) {
      StoreKey(getch());  // an extended key: its scan code is kept as a character
    } else if (Key == KEY_BACKSPACE) {
      DropLastKey();
    } else if (Key == KEY_ENTER) {
      printf("\n");
      if (ParseAndProcessCmd(aCmdLine)) break;
      ReportFailedWriteBack(stdio_FlushFATFS());
      ClearLine();
    } else {
      StoreKey(Key);
    }
  }
  ReportFailedWriteBack(stdio_DoneFATFS());
  return 0;
}
