// The compilers and debuggers a native build and its debugging can use, as
// the author has them installed: Visual C++ (through the compiler
// environment batch setup recorded, else through Visual Studio's own
// locator, vswhere), mingw-w64's gcc on PATH, Visual Studio's IDE and gdb.
#pragma once

#include <string>
#include <vector>

namespace debug {

// Where the tools are looked for; Current() is this machine's.
struct ToolPlaces {
    // The batch that setup records the compiler environment batch in.
    std::string autoexec;
    // The folders of PATH, as the variable holds them.
    std::string path;
    // The folder Visual Studio's installer lies under.
    std::string programFilesX86;
    static ToolPlaces Current();
};

struct Compiler {
    enum Kind { visualC, gcc };
    Kind kind = gcc;
    // The environment batch (vcvars64.bat, vcvars32.bat) for Visual C++;
    // the compiler itself for gcc.
    std::string path;
    // compile.bat's name of the compiler: "cl" or "gcc".
    std::string Switch() const { return kind == visualC ? "cl" : "gcc"; }
    // As a person calls it: "Visual C++" or "gcc".
    std::string Title() const { return kind == visualC ? "Visual C++" : "gcc"; }
};

// Every compiler found for a game program of word size `arch` ("x86_64",
// "x86"), in the order a build prefers them: Visual C++ first, then gcc.
std::vector<Compiler> FindCompilers(const std::string& arch, const ToolPlaces& places);

// What to install when FindCompilers finds none, as a sentence.
std::string NoCompilerText(const std::string& arch);

struct Debugger {
    enum Kind { none, visualStudio, gdb };
    Kind kind = none;
    // devenv.exe or gdb.exe.
    std::string path;
};

// Visual Studio's IDE where the edition has one, else gdb on PATH.
Debugger FindDebugger(const ToolPlaces& places);

// vswhere.exe where Visual Studio 2017 and later install it.
std::string VswherePath(const ToolPlaces& places);

// The first file `name` in a folder of `path` (";" between folders); "" for
// none. The current folder is not searched: a program lying in a project
// must not pass for a compiler.
std::string FindOnPath(const std::string& name, const std::string& path);

// compile.bat's arguments that build the native modules: "/native x86_64
// arch gcc", or with Visual C++ the environment batch, quoted, last.
std::string NativeBuildArguments(const std::string& arch, const std::string& nameForm,
                                 const Compiler& compiler);

}  // namespace debug
