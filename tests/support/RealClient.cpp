/*
 * Makes a game folder in which a Windows test can run the Linux ioquake3 client through Wine, then
 * drives that client and measures what it draws. The shell scripts written into the folder work
 * together: the starting one leaves its process id in client.pid and holds the console FIFO as
 * descriptor 3, and the console script finds that descriptor through the id. Screenshot sends its
 * command that way, then watches the client's output and the picture file until ReadPicture
 * accepts the file. The folder must therefore be made before a client is started in it.
 */
#include "support/RealClient.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <string>

#include "support/Processes.h"
#include "support/TempDir.h"

namespace tarnwick_test {

namespace {

const char kClient[] = "Z:\\usr\\lib\\ioquake3\\ioquake3";
// Ends in a backslash, so that a pak's name can be appended as it is.
const char kFreeGame[] = "Z:\\usr\\share\\games\\openarena\\baseoa\\";
// Without the textures the map is a grey grid; without misc, the bots'
// files are missing.
const char* const kFreePaks[] = {"pak0.pk3", "pak1-maps.pk3", "pak4-textures.pk3", "pak6-misc.pk3"};
const char kStopScript[] = "server-stop.exe";
const char kConsoleScript[] = "client-console.exe";
const DWORD kScreenshotLimitMs = 20000;

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The final exec keeps the shell's process id, so the id written to client.pid is the client's
// own. Opening the FIFO for reading and writing does not wait for another side, and with
// descriptor 3 open, neither does opening it as standard input.
std::string ClientScript() {
    // The console reads a FIFO that the client itself holds open for
    // writing as well (descriptor 3), so that it never reads an end between
    // two commands; the console script writes into that descriptor, and the
    // FIFO's name is gone before the client starts: nothing is left behind.
    return std::string("#!/bin/sh\n") +
           "echo $$ >client.pid\n"
           "con=$(mktemp -u /tmp/tarnwick-console.XXXXXX) && mkfifo \"$con\" || exit 1\n"
           "exec 3<>\"$con\" <\"$con\"\n"
           "rm -f \"$con\"\n"
           "export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy\n"
           "exec /usr/lib/ioquake3/ioquake3 +set s_initsound 0 +set r_mode -1 +set r_customwidth 640 "
           "+set r_customheight 480 +set r_fullscreen 0 +set cl_renderer opengl1 +set fs_basepath \"$PWD\" "
           "+set fs_homepath \"$PWD\" +set com_basegame " +
           kFreeBaseGame + " +set logfile 2 \"$@\" >>client.log 2>&1\n";
}

// The names in a folder, for a message.
std::string Listing(const std::string& folder) {
    std::string names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return " (cannot be read)";
    do names += std::string(" ") + found.cFileName;
    while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// Reads a little-endian number: the bytes 80 02 give 0x0280, which is 640. The casts keep a byte
// of 0x80 or more from being extended as a negative char. The caller makes sure that at + 1 is
// inside the string.
uint32_t Word16(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

}  // namespace

bool RealClientInstalled(std::string& why) {
    if (!Exists(kClient)) {
        why = std::string(kClient) + " is not here: the test command installs ioquake3 and openarena-data.";
        return false;
    }
    for (const char* pak : kFreePaks)
        if (!Exists(kFreeGame + std::string(pak))) {
            why = kFreeGame + std::string(pak) + " is not here: the test command installs openarena-data.";
            return false;
        }
    return true;
}

// May be called again on the same folder: the base directory and the paks already there are kept,
// while default.cfg and the scripts are written anew.
bool MakeRealClientFolder(const std::string& gameFolder, std::string& why) {
    if (!RealClientInstalled(why)) return false;
    const std::string base = gameFolder + "\\" + kFreeBaseGame;
    if (!CreateDirectoryA(base.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        why = base + " could not be made: " + SystemReason(GetLastError());
        return false;
    }
    for (const char* pak : kFreePaks) {
        const std::string from = kFreeGame + std::string(pak), to = base + "\\" + pak;
        if (Exists(to)) continue;
        if (!CreateHardLinkA(to.c_str(), from.c_str(), nullptr) &&
            !CopyFileA(from.c_str(), to.c_str(), TRUE)) {
            why = from + " could not be put into " + base + ": " + SystemReason(GetLastError());
            return false;
        }
    }
    // The engine stops without a default.cfg, and an empty one counts as
    // none.
    WriteBytes(base + "\\default.cfg", "// The free base game of the tests.\n");
    WriteBytes(gameFolder + "\\ioquake3.x86_64.exe", ClientScript());
    WriteBytes(gameFolder + "\\" + kStopScript, "#!/bin/sh\nkill \"$@\" 2>/dev/null\n");
    // The arguments are joined into one line, and the newline ends the command for the console.
    // client.pid is a relative name, so the script has to run in the game folder.
    WriteBytes(gameFolder + "\\" + kConsoleScript,
               "#!/bin/sh\nprintf '%s\\n' \"$*\" >\"/proc/$(cat client.pid)/fd/3\"\n");
    return true;
}

// After a failure `picture` may already hold the new size without matching pixels, so it is for
// use only when this returns true.
bool ReadPicture(const std::string& path, Picture& picture, std::string& why) {
    std::string bytes;
    try {
        bytes = ReadBytes(path);
    } catch (const std::exception&) {
        why = path + " cannot be read";
        return false;
    }
    // The game writes type 2 (true colour, not compressed), 24 bits.
    if (bytes.size() < 18 || bytes[2] != 2 || bytes[16] != 24) {
        why = path + " is not an uncompressed 24-bit TGA";
        return false;
    }
    picture.width = static_cast<int>(Word16(bytes, 12));
    picture.height = static_cast<int>(Word16(bytes, 14));
    // Byte 0 is the length of an id field between the 18-byte header and the pixels.
    const size_t start = 18 + static_cast<uint8_t>(bytes[0]);
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    // A picture of 640 by 480 without an id field needs 18 + 3 * 307200 = 921618 bytes. Screenshot
    // relies on this refusal while the file is still being written. Refusing zero pixels also
    // keeps the division for `commonest` below valid.
    if (pixels == 0 || bytes.size() < start + 3 * pixels) {
        why = path + " is cut short";
        return false;
    }
    // Rows run from the bottom unless bit 5 of the descriptor is set.
    const bool fromTop = (static_cast<uint8_t>(bytes[17]) & 0x20) != 0;
    picture.pixels.assign(pixels, 0);
    for (size_t i = 0; i < pixels; ++i) {
        const size_t at = start + 3 * i;
        // The file holds blue, green, red, so the bytes 10 20 30 become 0x302010.
        const uint32_t colour = static_cast<uint8_t>(bytes[at]) |
                                static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16;
        const size_t row = i / picture.width, column = i % picture.width;
        // In a picture stored from the bottom with 480 rows, the file's row 0 lands in row 479.
        picture.pixels[(fromTop ? row : picture.height - 1 - row) * picture.width + column] = colour;
    }
    // Sorting a copy brings equal colours together, so each run is one colour. The pixels 5, 7, 5,
    // 5 become 5, 5, 5, 7: two colours, a longest run of 3, and a commonest share of 0.75.
    std::vector<uint32_t> all = picture.pixels;
    std::sort(all.begin(), all.end());
    size_t longest = 0;
    picture.colours = 0;
    for (size_t i = 0, j = 0; i < all.size(); i = j, ++picture.colours) {
        while (j < all.size() && all[j] == all[i]) ++j;
        longest = std::max(longest, j - i);
    }
    picture.commonest = static_cast<double>(longest) / static_cast<double>(pixels);
    return true;
}

size_t Picture::Count(uint32_t colour, int top, int bottom) const {
    size_t n = 0;
    // Rows outside the picture are cut off: from -5 to 1000 in a picture of 480 rows counts rows 0
    // to 479. An empty range gives 0.
    for (int row = std::max(top, 0); row < std::min(bottom, height); ++row)
        for (int column = 0; column < width; ++column) n += pixels[row * width + column] == colour;
    return n;
}

bool RealClient::Console(const std::string& command, std::string& why) {
    return StartScript(m_folder + "\\" + kConsoleScript, command, m_folder, why);
}

bool RealClient::Screenshot(const std::string& gameDirectory, const std::string& name, std::string& path,
                            std::string& why) {
    path = m_folder + "\\" + gameDirectory + "\\screenshots\\" + name + ".tga";
    // A picture left by an earlier call under this name would otherwise end the wait below too
    // early.
    DeleteFileA(path.c_str());
    // Noted before the command is sent, so that a "Wrote" line of an earlier screenshot with the
    // same name is not taken for this one.
    const size_t from = Output().size();
    if (!Console("screenshot " + name, why)) return false;
    // "Wrote" is printed when the command is taken; the picture is written
    // at the end of that frame.
    const std::string wrote = "Wrote screenshots/" + name + ".tga";
    const ULONGLONG until = GetTickCount64() + kScreenshotLimitMs;
    Picture picture;
    std::string unread;
    // The file is tried only once the line has appeared, so `unread` is still empty in the message
    // below when the line never came.
    while (Output().find(wrote, from) == std::string::npos || !ReadPicture(path, picture, unread)) {
        // A client that has ended will write nothing more, so the rest of the 20 seconds is not
        // waited out.
        if (GetTickCount64() >= until || !Running()) {
            why = "the client did not write " + path + " (" + unread + "); " + m_folder + "\\" +
                  gameDirectory + " holds:" + Listing(m_folder + "\\" + gameDirectory) + "\n" +
                  Output().substr(from);
            return false;
        }
        Sleep(20);
    }
    return true;
}

size_t RealClient::MemoryKb() const {
    if (!Running()) return 0;
    // This is Linux's own status file for the process, reached through Wine's drive Z:.
    const std::string status = ReadShared("Z:\\proc\\" + std::to_string(ProcessId()) + "\\status");
    const size_t at = status.find("VmRSS:");
    // The 6 skips "VmRSS:"; strtoul passes over the blanks and stops at the unit, so "VmRSS:
    // 123456 kB" gives 123456. A status without that line gives 0.
    return at == std::string::npos ? 0 : std::strtoul(status.c_str() + at + 6, nullptr, 10);
}

}  // namespace tarnwick_test
