// A stand-in for the game, for the tests only: it records how it was
// started in quake3.log of its working directory: the command line after
// the program's own name, the working directory and the program's own file,
// one to a line. It runs under any of the game programs' file names
// (quake3.exe, ioquake3.x86_64.exe, quake3e.x64.exe, ...), so that a test
// sees which of them a launcher started.
//
// It also plays the engine's module loader, so that a native build can be
// run for real: told `+set vm_ui 0` (at start) or `+set vm_game 0` /
// `+set vm_cgame 0` (with `+map`/`+devmap`), it looks for the libraries by
// the names and in the folders the engine its file name stands for looks in,
// loads one, gives `dllEntry` its system calls and calls the module's INIT,
// and prints the lines that engine prints. It cannot run bytecode: a module
// left to the .qvm is only reported. The libraries stay loaded while
// quake3.wait exists, as a running game holds them.
//
// It writes its environment into quake3.env, a variable to a line. While it
// waits with a map, it is a server on the network as the engines are: it
// takes net_port (27960 when not set) or, when another program holds it,
// the next free one of the following nine, answers "getinfo" with fs_game
// and the map, and takes "rcon <password> devmap <map>" when the password
// is rconPassword, answering as the engine's console does; each remote
// command it took goes into quake3.rcon.
#include <winsock2.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <cctype>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Which engine the program's file name stands for.
enum class Engine { Id, IoQuake3, Quake3e };

struct Program {
    Engine engine = Engine::Id;
    // The word in the library names: x86, x86_64, arm64.
    std::string arch = "x86";
    // ioquake3's builds of 2025 on try `<module>.dll` first.
    bool plainNames = false;
    bool dedicated = false;
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

Program ProgramOf(const std::string& fileName) {
    const std::string name = Lower(fileName);
    Program p;
    if (name.compare(0, 4, "ioq3") == 0 || name.compare(0, 8, "ioquake3") == 0) {
        p.engine = Engine::IoQuake3;
        p.dedicated = Contains(name, "ded");
        p.plainNames = name == "ioquake3.exe" || name == "ioq3ded.exe";
        p.arch = p.plainNames || Contains(name, "x86_64") ? "x86_64"
                 : Contains(name, "arm64")                ? "arm64"
                                                          : "x86";
    } else if (name.compare(0, 7, "quake3e") == 0) {
        p.engine = Engine::Quake3e;
        p.dedicated = Contains(name, ".ded");
        p.arch = Contains(name, "x64") ? "x86_64" : Contains(name, "arm64") ? "arm64" : "x86";
    }
    return p;
}

// ---- the console ----

FILE* g_log = nullptr;

void Print(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
    if (g_log) {
        fputs(text, g_log);
        fflush(g_log);
    }
}

void Printf(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Print(text);
}

// ---- the settings ----

std::map<std::string, std::string> g_cvars;

std::string Cvar(const char* name, const char* fallback = "") {
    const auto it = g_cvars.find(Lower(name));
    return it == g_cvars.end() ? fallback : it->second;
}

int CvarInt(const char* name, int fallback = 0) {
    const auto it = g_cvars.find(Lower(name));
    return it == g_cvars.end() ? fallback : atoi(it->second.c_str());
}

// vmCvar_t of the game code.
struct ModuleCvar {
    int handle;
    int modificationCount;
    float value;
    int integer;
    char string[256];
};

void FillCvar(ModuleCvar* cvar, const std::string& value) {
    if (!cvar) return;
    cvar->handle = 1;
    cvar->value = static_cast<float>(atof(value.c_str()));
    cvar->integer = atoi(value.c_str());
    snprintf(cvar->string, sizeof cvar->string, "%s", value.c_str());
}

void CopyOut(char* buffer, intptr_t size, const std::string& value) {
    if (buffer && size > 0)
        snprintf(buffer, static_cast<size_t>(static_cast<int>(size)), "%s", value.c_str());
}

int FloatBits(float f) {
    int bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

float BitsFloat(intptr_t bits) {
    const int32_t i = static_cast<int32_t>(bits);
    float f;
    memcpy(&f, &i, sizeof f);
    return f;
}

// ---- the modules ----

enum ModuleIndex { kUi, kCgame, kGame, kModules };
const char* const kModuleNames[kModules] = {"ui", "cgame", "qagame"};
const char* const kVmSettings[kModules] = {"vm_ui", "vm_cgame", "vm_game"};

typedef intptr_t (*VmMain)(int, int, int, int, int, int, int, int, int, int, int, int, int);
typedef intptr_t (*SystemCall)(intptr_t, ...);
typedef void (*DllEntry)(SystemCall);

struct Module {
    HMODULE library = nullptr;
    VmMain vmMain = nullptr;
    std::set<intptr_t> unanswered;
};
Module g_modules[kModules];
// Where a module's error call returns to: the engine drops the module.
jmp_buf* g_errorJump = nullptr;
std::string g_engineError;

// What each module's system-call numbers ask (the numbers differ by module).
enum class Call {
    Print,
    Error,
    Milliseconds,
    Register,
    Update,
    Set,
    Integer,
    Value,
    SetValue,
    Buffer,
    Argc,
    Argv,
    Args,
    Other
};

Call CallOf(int module, intptr_t number) {
    static const Call game[] = {Call::Print, Call::Error,   Call::Milliseconds, Call::Register, Call::Update,
                                Call::Set,   Call::Integer, Call::Buffer,       Call::Argc,     Call::Argv};
    static const Call cgame[] = {Call::Print, Call::Error,  Call::Milliseconds, Call::Register, Call::Update,
                                 Call::Set,   Call::Buffer, Call::Argc,         Call::Argv,     Call::Args};
    static const Call ui[] = {Call::Error,    Call::Print,  Call::Milliseconds, Call::Set,
                              Call::Value,    Call::Buffer, Call::SetValue,     Call::Other,
                              Call::Register, Call::Other,  Call::Argc,         Call::Argv};
    const Call* table = module == kGame ? game : module == kCgame ? cgame : ui;
    const size_t count = module == kGame    ? sizeof game / sizeof *game
                         : module == kCgame ? sizeof cgame / sizeof *cgame
                                            : sizeof ui / sizeof *ui;
    return number >= 0 && static_cast<size_t>(number) < count ? table[number] : Call::Other;
}

intptr_t Answer(int module, const intptr_t* args) {
    const char* text = reinterpret_cast<const char*>(args[1]);
    switch (CallOf(module, args[0])) {
        case Call::Print:
            Print(text ? text : "");
            return 0;
        case Call::Error:
            g_engineError = text ? text : "";
            if (g_errorJump) longjmp(*g_errorJump, 1);
            return 0;
        case Call::Milliseconds:
            return static_cast<intptr_t>(GetTickCount());
        case Call::Register: {
            // game and cgame: (vmCvar_t*, name, default, flags); ui's create: (name, default, flags).
            const bool create = module == kUi;
            const char* name = reinterpret_cast<const char*>(args[create ? 1 : 2]);
            const char* fallback = reinterpret_cast<const char*>(args[create ? 2 : 3]);
            if (!name) return 0;
            if (!g_cvars.count(Lower(name))) g_cvars[Lower(name)] = fallback ? fallback : "";
            if (!create) FillCvar(reinterpret_cast<ModuleCvar*>(args[1]), g_cvars[Lower(name)]);
            return 0;
        }
        case Call::Update:
            return 0;
        case Call::Set:
            if (text) g_cvars[Lower(text)] = args[2] ? reinterpret_cast<const char*>(args[2]) : "";
            return 0;
        case Call::SetValue: {
            char value[64];
            snprintf(value, sizeof value, "%g", BitsFloat(args[2]));
            if (text) g_cvars[Lower(text)] = value;
            return 0;
        }
        case Call::Integer:
            return text ? CvarInt(text) : 0;
        case Call::Value:
            return FloatBits(text ? static_cast<float>(atof(Cvar(text).c_str())) : 0.0f);
        case Call::Buffer:
            CopyOut(reinterpret_cast<char*>(args[2]), args[3], text ? Cvar(text) : std::string());
            return 0;
        case Call::Argc:
            return 0;
        case Call::Argv:
            CopyOut(reinterpret_cast<char*>(args[2]), args[3], std::string());
            return 0;
        case Call::Args:
            CopyOut(reinterpret_cast<char*>(args[1]), args[2], std::string());
            return 0;
        case Call::Other:
            break;
    }
    // The stand-in knows only the calls a module's start makes; the rest
    // get 0, each named once so that a test sees what was left out.
    if (g_modules[module].unanswered.insert(args[0]).second)
        Printf("(stand-in) %s system call %d answered with 0\n", kModuleNames[module],
               static_cast<int>(args[0]));
    return 0;
}

// The engines read up to this many arguments of every call, whatever the
// call takes (ioquake3's MAX_VMSYSCALL_ARGS).
const int kCallArgs = 16;

template <int M>
intptr_t SystemCallOf(intptr_t number, ...) {
    intptr_t args[kCallArgs] = {number};
    va_list list;
    va_start(list, number);
    for (int i = 1; i < kCallArgs; ++i) args[i] = va_arg(list, intptr_t);
    va_end(list);
    return Answer(M, args);
}

const SystemCall kSystemCalls[kModules] = {SystemCallOf<kUi>, SystemCallOf<kCgame>, SystemCallOf<kGame>};

bool Exists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string g_lastError;

std::string LastError() {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                   text, sizeof text, nullptr);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Finds both exports of a loaded library and hands dllEntry the system
// calls; `found` runs between the two, where each engine prints its line.
// Without the exports the library is let go.
template <typename Found>
bool Bind(int module, HMODULE library, Found found) {
    const DllEntry dllEntry =
        reinterpret_cast<DllEntry>(reinterpret_cast<void*>(GetProcAddress(library, "dllEntry")));
    const VmMain vmMain =
        reinterpret_cast<VmMain>(reinterpret_cast<void*>(GetProcAddress(library, "vmMain")));
    if (!dllEntry || !vmMain) {
        g_lastError = LastError();
        FreeLibrary(library);
        return false;
    }
    found(reinterpret_cast<void*>(vmMain));
    g_modules[module].library = library;
    g_modules[module].vmMain = vmMain;
    dllEntry(kSystemCalls[module]);
    return true;
}

struct Folders {
    std::string base, home, mod;
};

// ioquake3 (vm.c VM_Create, files.c FS_FindVM, sys_main.c Sys_LoadGameDll):
// folder by folder in search order, the library before the bytecode; a
// library that fails moves the search on to the next folder.
void LoadIoQuake3(int module, bool native, const Program& program, const Folders& f) {
    const std::string name = kModuleNames[module];
    std::vector<std::string> dirs = {f.home + "\\" + f.mod, f.base + "\\" + f.mod};
    if (Lower(f.mod) != "baseq3") {
        dirs.push_back(f.home + "\\baseq3");
        dirs.push_back(f.base + "\\baseq3");
    }
    std::vector<std::string> libraries;
    if (program.plainNames) libraries.push_back(name + ".dll");
    libraries.push_back(name + program.arch + ".dll");
    for (const std::string& dir : dirs) {
        if (native) {
            std::string path;
            for (const std::string& library : libraries)
                if (path.empty() && Exists(dir + "\\" + library)) path = dir + "\\" + library;
            if (!path.empty()) {
                Printf("Try loading dll file %s\n", path.c_str());
                Printf("Loading DLL file: %s\n", path.c_str());
                HMODULE library = LoadLibraryA(path.c_str());
                if (!library) {
                    Printf("Sys_LoadGameDll(%s) failed:\n\"%s\"\n", path.c_str(), LastError().c_str());
                } else {
                    if (Bind(module, library, [&](void* vmMain) {
                            Printf("Sys_LoadGameDll(%s) found vmMain function at %p\n", path.c_str(), vmMain);
                        }))
                        return;
                    Printf("Sys_LoadGameDll(%s) failed to find vmMain function:\n\"%s\" !\n", path.c_str(),
                           g_lastError.c_str());
                }
                Printf("Failed loading dll, trying next\n");
                continue;
            }
        }
        const std::string qvm = "vm/" + name + ".qvm";
        if (Exists(dir + "\\vm\\" + name + ".qvm")) {
            Printf("Loading vm file %s...\n", qvm.c_str());
            Printf("File \"%s\" found at \"%s\"\n", qvm.c_str(), dir.c_str());
            return;
        }
    }
    // What no plain folder holds comes from the base game's paks.
    Printf("Loading vm file vm/%s.qvm...\n", name.c_str());
}

// Quake3e (vm.c VM_Create, VM_LoadDll; files.c FS_LoadLibrary): one name,
// tried in every plain folder, then the bytecode.
void LoadQuake3e(int module, bool native, const Program& program, const Folders& f) {
    const std::string name = kModuleNames[module];
    if (native && !CvarInt("fs_restrict")) {
        Printf("Loading dll file %s.\n", name.c_str());
        const std::string libraryName = name + program.arch + ".dll";
        std::vector<std::string> dirs = {f.base + "\\" + f.mod};
        if (Lower(f.mod) != "baseq3") dirs.push_back(f.base + "\\baseq3");
        HMODULE library = nullptr;
        for (size_t i = 0; i < dirs.size() && !library; ++i)
            library = LoadLibraryA((dirs[i] + "\\" + libraryName).c_str());
        if (!library) {
            Printf("VM_LoadDLL '%s' failed\n", libraryName.c_str());
        } else {
            Printf("VM_LoadDLL '%s' ok\n", libraryName.c_str());
            if (Bind(module, library, [&](void* vmMain) {
                    Printf("VM_LoadDll(%s) found **vmMain** at %p\n", name.c_str(), vmMain);
                })) {
                Printf("VM_LoadDll(%s) succeeded!\n", name.c_str());
                return;
            }
        }
        Printf("Failed to load dll, looking for qvm.\n");
    }
    Printf("Loading vm file vm/%s.qvm...\n", name.c_str());
}

// id's 1.32 (vm.c VM_Create, win_main.c Sys_LoadDll, release build): only
// <fs_basepath>\<fs_game>\<module>x86.dll, after a warning dialog whose
// default answer is No unless com_blindlyLoadDLLs is set.
void LoadId(int module, bool native, const Program& program, const Folders& f) {
    const std::string name = kModuleNames[module];
    if (native && !CvarInt("fs_restrict")) {
        Printf("Loading dll file %s.\n", name.c_str());
        const std::string path = f.base + "\\" + f.mod + "\\" + name + program.arch + ".dll";
        const bool refused =
            Exists(path) && !program.dedicated && !CvarInt("dedicated") && !CvarInt("com_blindlyLoadDLLs");
        HMODULE library = refused ? nullptr : LoadLibraryA(path.c_str());
        if (library && Bind(module, library, [](void*) {})) return;
        Printf("Failed to load dll, looking for qvm.\n");
    }
    Printf("Loading vm file vm/%s.qvm.\n", name.c_str());
}

// Runs one of the module's commands; an error call drops the module, as
// the engine's ERR_DROP does.
bool Call(int module, int command, int a0 = 0, int a1 = 0, int a2 = 0, intptr_t* result = nullptr) {
    Module& m = g_modules[module];
    if (!m.vmMain) return true;
    jmp_buf jump;
    jmp_buf* outer = g_errorJump;
    g_errorJump = &jump;
    if (setjmp(jump) == 0) {
        const intptr_t r = m.vmMain(command, a0, a1, a2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        g_errorJump = outer;
        if (result) *result = r;
        return true;
    }
    g_errorJump = outer;
    Printf("********************\nERROR: %s\n********************\n", g_engineError.c_str());
    FreeLibrary(m.library);
    m = Module();
    return false;
}

bool StartModule(int module, const Program& program, const Folders& folders) {
    // A client on a pure server (sv_pure defaults to 1) takes its client
    // module from the server's paks, as bytecode.
    const bool pure = module == kCgame && CvarInt("sv_pure", 1) != 0;
    const bool native = !pure && CvarInt(kVmSettings[module], 2) == 0;
    if (program.engine == Engine::IoQuake3 && pure)
        Printf("Loading vm file vm/%s.qvm...\n", kModuleNames[module]);
    else if (program.engine == Engine::IoQuake3)
        LoadIoQuake3(module, native, program, folders);
    else if (program.engine == Engine::Quake3e)
        LoadQuake3e(module, native, program, folders);
    else
        LoadId(module, native, program, folders);
    if (!g_modules[module].vmMain) return true;
    switch (module) {
        case kUi: {
            intptr_t version = 0;
            if (!Call(kUi, 0 /* UI_GETAPIVERSION */, 0, 0, 0, &version)) return false;
            if (static_cast<int>(version) != 6 &&
                !(program.engine == Engine::IoQuake3 && static_cast<int>(version) == 4)) {
                Printf(
                    "********************\nERROR: User Interface is version %d, expected "
                    "%d\n********************\n",
                    static_cast<int>(version), 6);
                return false;
            }
            return Call(kUi, 1 /* UI_INIT */, 0);
        }
        case kGame:
            return Call(kGame, 0 /* GAME_INIT */, 0, static_cast<int>(GetTickCount()), 0);
        default:
            return Call(kCgame, 0 /* CG_INIT */, 0, 0, 0);
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH] = {};
    return GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr) ? full : path;
}

// `+set name value`, `+map name`: each word with a leading + starts a
// command, the words after it are its arguments.
std::vector<std::vector<std::string>> Commands(int argc, char** argv) {
    std::vector<std::vector<std::string>> commands;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '+')
            commands.push_back({argv[i] + 1});
        else if (!commands.empty())
            commands.back().push_back(argv[i]);
    }
    return commands;
}

void CreateFolders(const std::string& path) {
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

// ---- the network ----

const std::string kMark("\xff\xff\xff\xff", 4);

void Append(const char* path, const std::string& line) {
    FILE* file = fopen(path, "ab");
    if (!file) return;
    fputs(line.c_str(), file);
    fclose(file);
}

// The engine's server socket: the port asked for, else the next free one of
// nine (ioquake3's NET_OpenIP).
SOCKET OpenServerSocket() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return INVALID_SOCKET;
    const int first = CvarInt("net_port", 27960);
    for (int i = 0; i < 10; ++i) {
        const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s == INVALID_SOCKET) return s;
        BOOL exclusive = TRUE;
        setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive);
        sockaddr_in any = {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        any.sin_port = htons(static_cast<u_short>(first + i));
        if (bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0) {
            Printf("Opening IP socket: 0.0.0.0:%d\n", first + i);
            return s;
        }
        closesocket(s);
    }
    Printf("WARNING: Couldn't allocate IP port\n");
    return INVALID_SOCKET;
}

void Answer(SOCKET s, const sockaddr_in& to, const std::string& text) {
    const std::string packet = kMark + text;
    sendto(s, packet.data(), static_cast<int>(packet.size()), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

// One packet from `from`: what the engine's connectionless handler does
// with the two that a build sends.
void Serve(SOCKET s, const sockaddr_in& from, const std::string& packet, std::string& map) {
    if (packet.compare(0, 4, kMark) != 0) return;
    const std::string text = packet.substr(4);
    if (text.compare(0, 8, "getinfo ") == 0) {
        Answer(s, from,
               "infoResponse\n\\challenge\\" + text.substr(8) + "\\game\\" + Cvar("fs_game") + "\\mapname\\" +
                   map + "\\hostname\\stand-in");
    } else if (text.compare(0, 5, "rcon ") == 0) {
        const size_t blank = text.find(' ', 5);
        const std::string password =
            text.substr(5, blank == std::string::npos ? std::string::npos : blank - 5);
        const std::string command = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        if (Cvar("rconpassword").empty()) {
            Answer(s, from, "print\nNo rconpassword set on the server.\n");
        } else if (password != Cvar("rconpassword")) {
            Answer(s, from, "print\nBad rconpassword.\n");
        } else {
            Append("quake3.rcon", command + "\n");
            if (command.compare(0, 7, "devmap ") == 0) map = command.substr(7);
            Answer(s, from, "print\n------ Server Initialization ------\nServer: " + map + "\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments: the command line after the program's own name.
    const char* line = GetCommandLineA();
    if (*line == '"') {
        line = strchr(line + 1, '"');
        line = line ? line + 1 : "";
    } else {
        while (*line && *line != ' ') ++line;
    }
    while (*line == ' ') ++line;
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    char programFile[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, programFile, MAX_PATH);
    FILE* record = fopen("quake3.log", "wb");
    if (!record) return 1;
    fprintf(record, "%s\n%s\n%s\n", line, cwd, programFile);
    fclose(record);
    FILE* environment = fopen("quake3.env", "wb");
    if (environment) {
        char* block = GetEnvironmentStringsA();
        for (const char* entry = block; entry && *entry; entry += strlen(entry) + 1)
            fprintf(environment, "%s\n", entry);
        FreeEnvironmentStringsA(block);
        fclose(environment);
    }

    // The console's lines as the log has them, line ends included.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string programPath = programFile;
    const Program program = ProgramOf(programPath.substr(programPath.find_last_of("\\/") + 1));
    std::string map;
    for (const std::vector<std::string>& command : Commands(argc, argv)) {
        const std::string verb = Lower(command[0]);
        if (verb == "set" && command.size() >= 2) {
            std::string value;
            for (size_t i = 2; i < command.size(); ++i) value += (i > 2 ? " " : "") + command[i];
            g_cvars[Lower(command[1])] = value;
        } else if ((verb == "map" || verb == "devmap") && command.size() >= 2) {
            map = command[1];
        }
    }

    // The game folder: id's program takes the working directory, ioquake3
    // the folder of the name it was started by, Quake3e its own file's.
    Folders folders;
    std::string base = cwd;
    if (program.engine == Engine::Quake3e) base = FolderOf(programFile);
    if (program.engine == Engine::IoQuake3 && !FolderOf(argv[0]).empty()) base = FolderOf(FullPath(argv[0]));
    folders.base = Cvar("fs_basepath", base.c_str());
    folders.mod = Cvar("fs_game", "baseq3");
    if (folders.mod.empty()) folders.mod = "baseq3";
    char appData[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
    folders.home = program.engine == Engine::IoQuake3
                       ? Cvar("fs_homepath", (std::string(appData) + "\\Quake3").c_str())
                       : folders.base;

    if (CvarInt("logfile")) {
        const std::string folder = folders.home + "\\" + folders.mod;
        CreateFolders(folder);
        g_log = fopen((folder + "\\qconsole.log").c_str(), "wb");
        const time_t now = time(nullptr);
        if (g_log) Printf("logfile opened on %s\n", asctime(localtime(&now)));
    }

    const bool dedicated = program.dedicated || CvarInt("dedicated");
    if (!dedicated) StartModule(kUi, program, folders);
    if (!map.empty()) {
        Printf("------ Server Initialization ------\n");
        Printf("Server: %s\n", map.c_str());
        if (StartModule(kGame, program, folders) && !dedicated) StartModule(kCgame, program, folders);
    }

    const bool waits = GetFileAttributesA("quake3.wait") != INVALID_FILE_ATTRIBUTES;
    const SOCKET server = waits && !map.empty() ? OpenServerSocket() : INVALID_SOCKET;
    for (int i = 0; i < 600 && GetFileAttributesA("quake3.wait") != INVALID_FILE_ATTRIBUTES; ++i) {
        if (server == INVALID_SOCKET) {
            Sleep(100);
            continue;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(server, &readable);
        timeval wait = {0, 100000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
        char buffer[2048];
        sockaddr_in from = {};
        int size = sizeof from;
        const int n = recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n > 0) Serve(server, from, std::string(buffer, n), map);
    }
    if (server != INVALID_SOCKET) closesocket(server);

    // Shut down as the engine does on quit: client, server, menus.
    Call(kCgame, 1 /* CG_SHUTDOWN */);
    Call(kGame, 1 /* GAME_SHUTDOWN */);
    Call(kUi, 2 /* UI_SHUTDOWN */);
    for (Module& m : g_modules)
        if (m.library) FreeLibrary(m.library);
    if (g_log) fclose(g_log);
    return 0;
}
