// The one spelling of a mod directory that the program records, names its
// launcher after and writes into the build files.
#pragma once

#include <string>
#include <vector>

#include "common/Names.h"

// The characters refused in the names that end up in the program's files
// and commands, one set for what each protects.
// cmd.exe acts on these inside the build batches and the launcher.
using names::kBatchSpecialCharacters;
// lcc ends a word of its command line, and q3asm a word of its list, at
// these: a file name with one would be split in the compile step or the list.
extern const char kWordBreakCharacters[];
// The file functions read these as wildcards: a folder name with one could
// match another folder.
extern const char kWildcardCharacters[];
// The characters of a set as a message names them: "& | < > ^ % \"".
std::string SpelledCharacters(const char* set);
// A tab, a line end or another control character: it would end up in the
// project list, the launcher's fs_game and the generated batches.
bool HasControlCharacter(const std::string& text);

// The first character of `text` (ANSI) that the ANSI and the console (OEM)
// code pages spell differently, or that one of them cannot spell, as the
// ANSI page spells it; "" when there is none. cmd reads the build batches
// and gamesource.dat in the console's page while q3asm reads its list in
// the ANSI one: a folder named with such a character is another folder,
// or none, to one of them.
std::string CharacterSpelledTwoWays(const std::string& text);
// The refusal of the folder `path` that holds such a character, the
// sentence opening with `subject` ("Your mod directory"); "" when it holds
// none.
std::string TwoSpellingsProblem(const std::string& subject, const std::string& path);
// The first character of `text` (ANSI) that its double-byte code page
// spells with the byte of a backslash after its first (Japanese "\x83\x5C",
// a katakana "so"), as that page spells it; "" when there is none. Whatever
// looks for folder boundaries byte by byte (this program's own paths, the
// engine project's q3asm, the game's file system) finds one inside it.
std::string CharacterWithBackslashByte(const std::string& text);
// The refusal of the folder `path` whose name a build would read as another
// folder's, for either reason above, the sentence opening with `subject`;
// "" when there is none.
std::string FolderNameProblem(const std::string& subject, const std::string& path);
// The position of the first character of `text` (ANSI) that is one of
// `set`, std::string::npos when none: the second byte of a double-byte
// character is part of it, never a character of its own.
size_t FindCharacterOf(const std::string& text, const char* set);
// ANSI text as the console's code page spells it, for a file that cmd reads.
std::string ConsoleText(const std::string& ansi);

// Makes `typed` canonical: lower case, "/" read as "\", a path without a
// drive put on drive c: (a leading "\" is the root of c:), "." and ".."
// resolved, the dots and blanks that end a part dropped as Windows drops
// them, empty parts and a trailing "\" removed. False, with the reason in
// `problem`, for what names no folder of its own on a drive of this
// computer: a network path, a drive letter without "\" after it
// ("c:relmod", relative to that drive's current folder), a drive root.
bool CanonicalModDirectory(const std::string& typed, std::string& canonical, std::string& problem);

// The first reason why a mod's name and directory, as typed, cannot make a
// project; "" when they can, with the name trimmed into `name` and the
// directory's canonical form into `canonical`.
std::string ModEntryProblem(const std::string& typedName, const std::string& typedDirectory,
                            std::string& name, std::string& canonical);

// True when both paths name one folder that exists, however each is
// spelled (a short 8.3 name, another letter case, a link).
bool SameExistingFolder(const std::string& a, const std::string& b);

// True when the project directories `a` and `b`, as stored or typed, name
// one folder: the same canonical form, or the same existing folder.
bool SameFolder(const std::string& a, const std::string& b);

// True when the canonical directory `canonical` is the folder `stored`, as
// a project record holds it: the same canonical form, or the same existing
// folder however either is spelled.
bool SameProjectFolder(const std::string& canonical, const std::string& stored);

// The base folders that the launchers in the game folder `gameDir` name
// (com_basegame for ioquake3, fs_basegame for Quake3e, as OpenArena's
// "baseoa"), in lower case, each once.
std::vector<std::string> LauncherBaseFolders(const std::string& gameDir);

// Why the folder `directory`, typed or as a project record holds it, can
// be no mod of the game in `gameDir`: it is the game folder itself, or its
// name is the base game's (baseq3, missionpack, or a base folder a
// launcher there names), which as fs_game would build into and release
// the base game. The sentence opens with `subject` ("Your mod directory");
// "" when the folder can be a mod.
std::string BaseGameFolderProblem(const std::string& subject, const std::string& directory,
                                  const std::string& gameDir);

// Shows the problem above for a listed project, followed by `consequence`
// ("Nothing was compiled."), and returns true when there is one.
bool RefusedAsBaseGameFolder(const std::string& directory, const std::string& gameDir,
                             const std::string& consequence);

// A project as the store holds it.
struct StoredProject {
    std::string name;
    std::string directory;
};

// The first reason why the existing folder `canonical` cannot be listed as
// a mod: it is missing or a file, it is the folder of a project in
// `listed` (however either is spelled), it holds no game module at all (no
// game folder with C files, no game.dat or buildgame.dat), or it lacks one
// of `needed`, names relative to it where a trailing "\" names a folder.
// "" when it can.
std::string ExistingModProblem(const std::string& canonical, const std::vector<StoredProject>& listed,
                               const std::vector<std::string>& needed);
