/*
 * Finds compilers and debuggers by probing the file system, PATH and vswhere, and turns a chosen
 * compiler into build arguments. A ToolPlaces value carries the starting points, so the searches
 * read no environment variables themselves; only ToolPlaces::Current does. FindCompilers tries
 * setup's recorded batch, then vswhere, then looks for gcc regardless of the outcome, while
 * FindDebugger asks vswhere and turns to gdb only without an IDE. A tool that is absent shows up
 * as an empty string or an empty list, not as an exception.
 */
#include "debug/Toolchains.h"

#include <windows.h>

#include "framework/File.h"
#include "framework/Strings.h"

namespace debug {

namespace {

// How long vswhere may take to answer.
const DWORD kVswhereLimitMs = 15000;

// False for a folder as well as for a missing path. The empty string counts as no file, so callers
// can pass on a failed lookup without testing it first.
bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Asks for the size first, which includes the terminating null, then fetches the value, whose
// returned length does not. A value of 6 characters gives size 7 and got 6, and the resize drops
// the null. If the variable grew between the calls, got is not below size and the result is empty.
// An unset variable gives an empty string too.
std::string Variable(const char* name) {
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return std::string();
    std::string value(size, '\0');
    const DWORD got = GetEnvironmentVariableA(name, &value[0], size);
    value.resize(got < size ? got : 0);
    return value;
}

// Removes one pair of enclosing quotes; a quote on one side only stays. Spaces inside the quotes
// are kept, since trimming happens before.
std::string Unquoted(std::string text) {
    text = fw::Trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

// The length test must come first: with a shorter text the unsigned subtraction would wrap around.
bool EndsWithNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && fw::EqualNoCase(text.substr(text.size() - end.size()), end);
}

// The compiler environment batch the latest setup recorded: the last line
// of the batch that names an existing .bat file, as setup writes it
// (alone on its line, or after "call").
std::string RecordedEnvironmentBatch(const std::string& autoexec) {
    std::string text;
    try {
        text = fw::ReadWholeFile(autoexec);
    } catch (const fw::FileException&) {
        // An unreadable batch counts as no record, which sends FindCompilers on to vswhere.
        return std::string();
    }
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = fw::Trim(text.substr(start, end - start));
        start = end + 1;
        // Cuts the five characters of "call " before the quotes are removed, because the quotes
        // surround only the path that follows it.
        if (line.size() > 5 && fw::EqualNoCase(line.substr(0, 5), "call ")) line = line.substr(5);
        line = Unquoted(line);
        // Keeps scanning after a match, so a later entry replaces an earlier one. A line naming a
        // batch that no longer exists leaves the previous match in place.
        if (EndsWithNoCase(line, ".bat") && IsFile(line)) found = line;
    }
    return found;
}

// The first line vswhere prints for `arguments`; "" when it is not there,
// fails or prints nothing.
std::string AskVswhere(const ToolPlaces& places, const std::string& arguments) {
    const std::string program = VswherePath(places);
    if (!IsFile(program)) return std::string();
    // The TRUE makes the handles created with it inheritable; vswhere can write to them only
    // because CreateProcessA is also told to pass handles on.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    char temp[MAX_PATH] = "", outName[MAX_PATH] = "";
    // With 0 as its number, GetTempFileNameA creates the file as well as naming it, hence the
    // DeleteFileA below if it cannot be opened.
    if (!GetTempPathA(MAX_PATH, temp) || !GetTempFileNameA(temp, "tvw", 0, outName)) return std::string();
    // Output goes to a file and not a pipe, so vswhere cannot block on a full pipe while this
    // function waits for it to exit before reading. The file deletes itself when its last handle
    // is closed.
    HANDLE out = CreateFileA(outName, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        DeleteFileA(outName);
        return std::string();
    }
    HANDLE none = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = none;
    startup.hStdOutput = out;
    startup.hStdError = none;
    PROCESS_INFORMATION process = {};
    // The path is quoted because it contains spaces, and would otherwise be split into several
    // arguments.
    std::string command = "\"" + program + "\" " + arguments;
    const BOOL started = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    if (none != INVALID_HANDLE_VALUE) CloseHandle(none);
    std::string text;
    if (started) {
        CloseHandle(process.hThread);
        // After the time limit the process is ended and its output is not read, so text stays
        // empty and the caller gets "". The second wait gives the process time to be gone before
        // the handles are closed.
        if (WaitForSingleObject(process.hProcess, kVswhereLimitMs) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, kVswhereLimitMs);
        } else {
            char buffer[4096];
            DWORD got = 0;
            // The inherited handle shares its file position with this one, so after vswhere has
            // written, the position stands at the end. Without the rewind the loop would read
            // nothing.
            SetFilePointer(out, 0, nullptr, FILE_BEGIN);
            while (ReadFile(out, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
        }
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = fw::Trim(text.substr(start, end - start));
        // Blank lines are passed over, so the answer is the first line with any text.
        if (!line.empty()) return line;
        start = end + 1;
    }
    return std::string();
}

// Any arch other than "x86_64" is treated as 32-bit.
std::string EnvironmentBatchName(const std::string& arch) {
    return arch == "x86_64" ? "vcvars64.bat" : "vcvars32.bat";
}

}  // namespace

ToolPlaces ToolPlaces::Current() {
    ToolPlaces places;
    places.autoexec = "C:\\Autoexec.bat";
    places.path = Variable("PATH");
    places.programFilesX86 = Variable("ProgramFiles(x86)");
    // 32-bit Windows has one program folder.
    if (places.programFilesX86.empty()) places.programFilesX86 = Variable("ProgramFiles");
    return places;
}

// Only forms the path and does not check that the file exists; AskVswhere does that. Without a
// known program folder it is empty.
std::string VswherePath(const ToolPlaces& places) {
    if (places.programFilesX86.empty()) return std::string();
    return fw::WithoutTrailingSeparators(places.programFilesX86) +
           "\\Microsoft Visual Studio\\Installer\\vswhere.exe";
}

// Takes the folders in PATH order, so the first hit wins. An entry may be quoted or end in a
// separator; both are stripped before the name is added.
std::string FindOnPath(const std::string& name, const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = fw::WithoutTrailingSeparators(Unquoted(path.substr(start, end - start)));
        start = end + 1;
        // An empty entry, as between the semicolons of "A;;B", would otherwise give "\name", a
        // file in the root of the current drive.
        if (folder.empty() || folder == ".") continue;
        const std::string candidate = folder + "\\" + name;
        if (IsFile(candidate)) return candidate;
    }
    return std::string();
}

std::vector<Compiler> FindCompilers(const std::string& arch, const ToolPlaces& places) {
    std::vector<Compiler> found;
    const std::string batchName = EnvironmentBatchName(arch);
    // Setup's record first: its folder holds the batch for each word size
    // (VC\Auxiliary\Build, or VC\bin for the oldest).
    const std::string recorded = RecordedEnvironmentBatch(places.autoexec);
    std::string batch;
    if (!recorded.empty()) {
        // The recorded batch may be for the other word size: with vcvars32.bat recorded and
        // "x86_64" asked for, vcvars64.bat in the same folder is tried. If it is not there, batch
        // stays empty and vswhere is asked.
        const std::string candidate = fw::ParentFolder(recorded) + "\\" + batchName;
        if (IsFile(candidate)) batch = candidate;
    }
    if (batch.empty()) {
        const std::string installation = AskVswhere(
            places,
            "-latest -products * -requires Microsoft.VisualStudio.Component.VC.Tools.x86.x64 -property "
            "installationPath");
        const std::string candidate = installation.empty() ? std::string()
                                                           : fw::WithoutTrailingSeparators(installation) +
                                                                 "\\VC\\Auxiliary\\Build\\" + batchName;
        if (IsFile(candidate)) batch = candidate;
    }
    if (!batch.empty()) found.push_back({Compiler::visualC, batch});
    // MSYS2 puts mingw-w64's gcc on PATH under its plain name; the cross
    // names come first, since they say the word size.
    std::string gcc =
        FindOnPath(arch == "x86_64" ? "x86_64-w64-mingw32-gcc.exe" : "i686-w64-mingw32-gcc.exe", places.path);
    if (gcc.empty()) gcc = FindOnPath("gcc.exe", places.path);
    // Added after Visual C++, since the position in the list expresses the preference. Both can be
    // present, one entry each.
    if (!gcc.empty()) found.push_back({Compiler::gcc, gcc});
    return found;
}

std::string NoCompilerText(const std::string& arch) {
    const bool wide = arch == "x86_64";
    return std::string("No C compiler for ") + (wide ? "64-bit" : "32-bit") +
           " programs was found, so nothing was built. Install Visual Studio's C++ tools (the workload "
           "\"Desktop development with C++\", or the Build Tools), or MSYS2's mingw-w64 gcc (" +
           (wide ? "mingw-w64-x86_64-gcc, with its mingw64\\bin folder on PATH"
                 : "mingw-w64-i686-gcc, with its mingw32\\bin folder on PATH") +
           "), then choose Debug Mod again.";
}

Debugger FindDebugger(const ToolPlaces& places) {
    Debugger debugger;
    // Only the editions with the IDE name devenv.exe; the Build Tools name
    // no debugger.
    const std::string product = AskVswhere(places, "-latest -products * -property productPath");
    // Tests the file name too, so a product path that leads to another program does not count as a
    // debugger.
    if (IsFile(product) && fw::EqualNoCase(fw::LastPathComponent(product), "devenv.exe")) {
        debugger.kind = Debugger::visualStudio;
        debugger.path = product;
        return debugger;
    }
    // If gdb is not found either, path is empty and kind keeps its default, none.
    debugger.path = FindOnPath("gdb.exe", places.path);
    if (!debugger.path.empty()) debugger.kind = Debugger::gdb;
    return debugger;
}

// For gcc the path is left out and only the switch "gcc" is passed. For Visual C++ a result looks
// like /native x86_64 plain cl "<path>\vcvars64.bat", quoted because the folder can contain
// spaces.
std::string NativeBuildArguments(const std::string& arch, const std::string& nameForm,
                                 const Compiler& compiler) {
    std::string arguments = "/native " + arch + " " + nameForm + " " + compiler.Switch();
    if (compiler.kind == Compiler::visualC) arguments += " \"" + compiler.path + "\"";
    return arguments;
}

}  // namespace debug
