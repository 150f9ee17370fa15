/*
 * Settles which word size a native build must have and what its libraries are called, working from
 * the game program's path. ProgramArch reads the start of the file and maps the PE machine field
 * to an arch string; without a PE signature it falls back to ArchByName, which looks at the file
 * name alone. LibraryName then takes that arch string and the form NameForm returns, so the
 * spellings must agree between them.
 */
#include "debug/NativeTarget.h"

#include <windows.h>

#include <cstdio>

#include "framework/Strings.h"

namespace debug {

namespace {

const unsigned kMachineI386 = 0x14c;
const unsigned kMachineAmd64 = 0x8664;
const unsigned kMachineArm = 0x1c0;
const unsigned kMachineArmNt = 0x1c4;
const unsigned kMachineArm64 = 0xaa64;

// Puts the low byte first, as PE headers store numbers: bytes 64 86 (hex) give 0x8664.
unsigned Word(const unsigned char* at) {
    return at[0] | (at[1] << 8);
}

unsigned Long(const unsigned char* at) {
    return Word(at) | (static_cast<unsigned>(Word(at + 2)) << 16);
}

std::string BareName(const std::string& path) {
    return fw::MakeLower(fw::LastPathComponent(path));
}

}  // namespace

bool ProgramArch(const std::string& path, std::string& arch, std::string& problem) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = fw::CouldNot("read", path, GetLastError());
        return false;
    }
    // The DOS header points at the PE signature; the machine follows it.
    unsigned char head[4096] = {};
    DWORD got = 0;
    const BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
    // Taken before CloseHandle, which may replace the thread's last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!read) {
        problem = fw::CouldNot("read", path, error);
        return false;
    }
    // The offset of the PE signature fills the four bytes from 0x3c to 0x3f, so at least 0x40
    // bytes must have been read before it is used. An empty file fails here and goes by its name.
    bool pe = got >= 0x40 && head[0] == 'M' && head[1] == 'Z';
    const unsigned at = pe ? Long(head + 0x3c) : 0;
    pe = pe && at + 6 <= got && head[at] == 'P' && head[at + 1] == 'E' && head[at + 2] == 0 &&
         head[at + 3] == 0;
    if (!pe) {
        arch = ArchByName(path);
        return true;
    }
    const unsigned machine = Word(head + at + 4);
    if (machine == kMachineI386) {
        arch = "x86";
        return true;
    }
    if (machine == kMachineAmd64) {
        arch = "x86_64";
        return true;
    }
    std::string kind;
    if (machine == kMachineArm64)
        kind = "an ARM64 program";
    else if (machine == kMachineArm || machine == kMachineArmNt)
        kind = "an ARM program";
    else {
        char number[16];
        std::snprintf(number, sizeof number, "0x%04x", machine);
        kind = std::string("a program for another processor (machine ") + number + ")";
    }
    problem = path + " is " + kind +
              ". Tarnwick builds native modules for x86 and x64 game programs only; play the mod on a 32-bit "
              "or 64-bit x86 build of the game (such as ioquake3.x86_64.exe) to debug it.";
    return false;
}

// The search is on the lowercased file name without its folders, so an x64 folder does not count.
std::string ArchByName(const std::string& program) {
    const std::string name = BareName(program);
    return name.find("x64") != std::string::npos || name.find("x86_64") != std::string::npos ? "x86_64"
                                                                                             : "x86";
}

// Compares the whole name in lower case: IOQuake3.exe is "plain", while ioquake3.x86_64.exe is
// "arch".
std::string NameForm(const std::string& program) {
    return BareName(program) == "ioquake3.exe" || BareName(program) == "ioquake3" ? "plain" : "arch";
}

const std::vector<std::string>& Modules() {
    static const std::vector<std::string> modules{"ui", "qagame", "cgame"};
    return modules;
}

// With "plain" the arch is ignored; any other form puts it between module and extension.
std::string LibraryName(const std::string& module, const std::string& arch, const std::string& nameForm) {
    return module + (nameForm == "plain" ? "" : arch) + ".dll";
}

}  // namespace debug
