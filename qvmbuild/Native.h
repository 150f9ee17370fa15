// The native build: the same modules, from the same batches and lists, made
// into libraries of the machine that a game program loads in place of the
// bytecode (for a debugger). Each module's compile lines' C files, with each
// system-call .asm of its list replaced by its .c and bg_lib (the bytecode's
// own C library) left out, compiled by mingw-w64's gcc or Visual C++ with the
// compile rule's defines (without Q3_VM) and include folders, several at a
// time, by the same record as the bytecode build (one per word size, in
// <sub>\vm\<arch>), and linked into <game>\<mod>\<module><arch>.dll. A
// library already there is renamed aside, never written over: Windows lets
// a loaded library be renamed, not replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvmbuild/Options.h"
#include "qvmbuild/Project.h"

namespace qvmbuild {

class FolderHold;
class Report;

// The whole native build of `project`, under `hold`; the exit code.
int BuildNative(const Options& options, Project& project, Report& report, const std::string& reportFile,
                int jobs, FolderHold& hold);

// Why a native compile of `file` failed, as the report says it: a platform
// header that stops the compile with #error for want of a case for this
// word size is named as such.
std::string NativeCompileFailure(const std::string& file, const std::string& output, const std::string& arch);

// The type a definition of vmMain in a C text returns ("" when it defines
// none), and the line of that definition.
std::string VmMainReturnType(const std::string& text, int& line);

// "<name>-aside-<N><extension>" beside `path`, for the first N that names
// no file.
std::string AsideName(const std::string& path);

}  // namespace qvmbuild
