// mingw-w64's gcc as a Windows program under Wine. Debian builds the
// compiler as a Linux program; Wine starts a Linux program (a script too)
// from CreateProcess, but does not wait for it: cmd and qvmbuild would see
// it end at once with exit code 0, before it has written anything. This
// program stands where a Windows gcc.exe would: it spells each Windows path
// of its command line (C:\..., alone or glued after -o, -I or -L) as the
// Linux path Wine maps it to (what `winepath -u` prints), starts
// gcc-under-wine.sh beside it with them, which runs the real compiler and
// leaves what it printed and its exit code in files; those it waits for,
// prints (the Linux paths in it spelled as Windows paths again) and ends
// with. Its name chooses the compiler: as
// i686-w64-mingw32-gcc.exe the 32-bit one, under any other name the 64-bit
// one.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

typedef char*(CDECL* UnixFileName)(const WCHAR*);

std::wstring Wide(const std::string& text) {
    std::wstring wide(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.pop_back();
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    std::string text(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0], static_cast<int>(text.size()), nullptr,
                        nullptr);
    text.pop_back();
    return text;
}

bool IsWindowsPath(const std::wstring& text) {
    return text.size() >= 3 && iswalpha(text[0]) && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
}

// The argument with a Windows path in it spelled for Linux; as it is when
// Wine cannot say.
std::string ToUnix(UnixFileName unixName, const std::wstring& argument) {
    std::wstring prefix, path = argument;
    if (argument.size() > 2 && argument[0] == L'-' &&
        (argument[1] == L'o' || argument[1] == L'I' || argument[1] == L'L') &&
        IsWindowsPath(argument.substr(2))) {
        prefix = argument.substr(0, 2);
        path = argument.substr(2);
    }
    if (!unixName || !IsWindowsPath(path)) return Narrow(argument);
    char* converted = unixName(path.c_str());
    if (!converted) return Narrow(argument);
    const std::string result = Narrow(prefix) + converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

// Quoted for the command line that Wine splits into the script's arguments.
std::string Quote(const std::string& text) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
        } else if (c == '"') {
            quoted.append(backslashes + 1, '\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, '\\');
    return quoted + "\"";
}

std::string Slurp(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// What the compiler printed with the Linux paths of the drives spelled as
// Windows paths again, as a Windows gcc names the files it was given.
std::string ToWindows(UnixFileName unixName, std::string text) {
    for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
        const wchar_t root[] = {drive, L':', L'\\', 0};
        char* converted = unixName(root);
        if (!converted) continue;
        std::string prefix = converted;
        HeapFree(GetProcessHeap(), 0, converted);
        if (prefix.empty() || prefix == "/") continue;
        if (prefix.back() != '/') prefix += '/';
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
            const std::string windows = std::string(1, static_cast<char>(drive)) + ":\\";
            text.replace(at, prefix.size(), windows);
            at += windows.size();
            for (; at < text.size() && std::string(":\r\n\t '\"()").find(text[at]) == std::string::npos; ++at)
                if (text[at] == '/') text[at] = '\\';
        }
    }
    return text;
}

}  // namespace

int main() {
    const UnixFileName unixName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) {
        std::fprintf(stderr, "gcc: this gcc.exe runs the Linux compiler under Wine only\n");
        return 1;
    }
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir = self, name = self;
    dir = dir.substr(0, dir.find_last_of('\\'));
    name = name.substr(name.find_last_of('\\') + 1);
    const bool i686 = _strnicmp(name.c_str(), "i686-", 5) == 0;

    // Where the script leaves the output and then the exit code: a folder
    // of this run's own.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string work = std::string(temp) + "gcc-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount());
    CreateDirectoryA(work.c_str(), nullptr);
    const std::string status = work + "\\status", output = work + "\\output";

    std::string command = Quote(dir + "\\gcc-under-wine.sh") + " " + Quote(ToUnix(unixName, Wide(work))) +
                          " " + (i686 ? "i686" : "x86_64");
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; i < argc; ++i) command += " " + Quote(ToUnix(unixName, argv[i]));
    LocalFree(argv);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const std::string script = dir + "\\gcc-under-wine.sh";
    if (!CreateProcessA(script.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "gcc: %s could not be started (error %lu)\n", script.c_str(), GetLastError());
        RemoveDirectoryA(work.c_str());
        return 1;
    }
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    // Ten minutes at most: the script always writes the status.
    for (int waited = 0; GetFileAttributesA(status.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 10) {
        if (waited > 600000) {
            std::fprintf(stderr, "gcc: the compiler did not end\n");
            return 1;
        }
        Sleep(10);
    }
    const std::string printed = ToWindows(unixName, Slurp(output));
    std::fwrite(printed.data(), 1, printed.size(), stdout);
    std::fflush(stdout);
    const int code = std::atoi(Slurp(status).c_str());
    DeleteFileA(output.c_str());
    DeleteFileA(status.c_str());
    RemoveDirectoryA(work.c_str());
    return code;
}
