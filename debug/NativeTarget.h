// What a native build of a mod is for: the game program's word size, read
// from the program's own header, and the names its libraries need there.
#pragma once

#include <string>
#include <vector>

namespace debug {

// The word size of the game program `path` as compile.bat's native form
// names it: "x86_64" or "x86". Read from the PE header's machine field; a
// file that is no Windows program goes by its name (x64 or x86_64 in it:
// 64-bit). False, with a sentence in `problem`, for a program the native
// build cannot serve (ARM, any other machine) or a file that cannot be read.
bool ProgramArch(const std::string& path, std::string& arch, std::string& problem);

// The word size a program's file name tells: x64 or x86_64 in it is
// "x86_64", else "x86".
std::string ArchByName(const std::string& program);

// compile.bat's name form for the program: "plain" (<module>.dll) for
// ioquake3's builds of 2025 on, named ioquake3.exe; else "arch"
// (<module><arch>.dll).
std::string NameForm(const std::string& program);

// The modules as the engines name them, in the order they load.
const std::vector<std::string>& Modules();

// The library of `module` the game loads: "uix86_64.dll", "ui.dll", ...
std::string LibraryName(const std::string& module, const std::string& arch, const std::string& nameForm);

}  // namespace debug
