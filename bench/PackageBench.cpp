// The release pk3 of a mod of the published source's size with its assets,
// against the least the same work can cost: zlib deflating the same bytes,
// read the same way, in one stream. The mod lies in the game's folder, as
// usual: its source files, which the release leaves out, beside a few
// hundred assets of some tens of megabytes (textures and maps that deflate
// well, images and sounds that do not) and the three modules. The build is
// left out: the modules are there already.
//
// Both sides take turns over several rounds; the figure is the ratio of the
// medians of wall time. Memory: the packing runs again in a process of its
// own, which reads its working set at rest, packs, and reads the system's
// high-water mark of it; the figure is the difference, the most of three.
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/File.h"
#include "release/PackageMod.h"
#include "release/Zip.h"
#include "support/TempDir.h"

using bench::Median;
using bench::Now;
using bench::Quartile;

namespace {

const char kPackSwitch[] = "--pack";
const std::vector<std::string> kSubprojects = {"ui", "cgame", "game"};
const unsigned kChunk = 64 * 1024;

// A file written in blocks, so that making tens of megabytes costs no more
// memory than a block.
class Writer {
public:
    explicit Writer(const std::string& path) : m_file(path, fw::File::modeCreateWrite) {}
    void Write(const std::string& bytes) { m_file.Write(bytes); }

private:
    fw::File m_file;
};

void MakeFolders(const std::string& root, const std::string& relative) {
    std::string path = root;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('\\', start);
        if (end == std::string::npos) break;
        path = root + "\\" + relative.substr(0, end);
        CreateDirectoryA(path.c_str(), nullptr);
        start = end + 1;
    }
}

struct Assets {
    size_t files = 0;
    unsigned long long bytes = 0;
};

// Bytes that deflate cannot shrink: a JPEG or an Ogg is compressed already.
void Noise(bench::Generator& gen, Writer& out, size_t size) {
    std::string block;
    while (size > 0) {
        const size_t n = size < kChunk ? size : kChunk;
        block.resize(n);
        for (size_t i = 0; i < n; i += 4) {
            const uint32_t v = gen.Next();
            std::memcpy(&block[i], &v, n - i < 4 ? n - i : 4);
        }
        out.Write(block);
        size -= n;
    }
}

// An uncompressed image: runs of a few colours with some grain, which
// deflate shrinks to a third or so.
void Image(bench::Generator& gen, Writer& out, size_t size) {
    std::string block;
    while (size > 0) {
        const size_t n = size < kChunk ? size : kChunk;
        block.resize(n);
        uint32_t colour = gen.Next();
        for (size_t i = 0; i < n; ++i) {
            if (i % 64 == 0) colour = gen.Next();
            block[i] = static_cast<char>((colour >> (8 * (i % 3))) + (i % 7 == 0 ? gen.Next() % 8 : 0));
        }
        out.Write(block);
        size -= n;
    }
}

bool AddAsset(const std::string& mod, const std::string& relative, size_t size, bench::Generator& gen,
              int kind, Assets& assets) {
    MakeFolders(mod, relative);
    try {
        Writer out(mod + "\\" + relative);
        if (kind == 0)
            Noise(gen, out, size);
        else if (kind == 1)
            Image(gen, out, size);
        else
            out.Write(gen.Text(size));
    } catch (const fw::FileException& e) {
        std::fprintf(stderr, "%s\n", e.ReportText().c_str());
        return false;
    }
    ++assets.files;
    assets.bytes += size;
    return true;
}

// The mod: the game source's tree (the project's own files), the modules,
// and the assets.
bool MakeMod(const std::string& mod, Assets& assets) {
    bench::Tree tree;
    if (!bench::MakeTree(mod, tree)) return false;
    bench::Generator gen;
    for (const char* module : kReleaseModules)
        if (!AddAsset(mod, std::string("vm\\") + module, gen.Size(300 * 1024, 900 * 1024), gen, 2, assets))
            return false;
    const struct {
        const char* folder;
        const char* extension;
        int count, kind;
        size_t low, high;
    } kinds[] = {
        {"textures\\mymod", ".tga", 120, 1, 16 * 1024, 512 * 1024},
        {"textures\\mymod_sky", ".jpg", 60, 0, 20 * 1024, 300 * 1024},
        {"models\\players\\mymod", ".md3", 40, 1, 30 * 1024, 400 * 1024},
        {"sound\\mymod", ".wav", 50, 1, 10 * 1024, 300 * 1024},
        {"music", ".ogg", 4, 0, 1024 * 1024, 3 * 1024 * 1024},
        {"maps", ".bsp", 6, 1, 500 * 1024, 2 * 1024 * 1024},
        {"scripts", ".shader", 20, 2, 2 * 1024, 30 * 1024},
        {"ui", ".menu", 20, 2, 2 * 1024, 20 * 1024},
    };
    for (const auto& k : kinds)
        for (int i = 0; i < k.count; ++i)
            if (!AddAsset(mod,
                          std::string(k.folder) + "\\" + std::to_string(i) + "_" + k.folder[0] + k.extension,
                          gen.Size(k.low, k.high), gen, k.kind, assets))
                return false;
    return true;
}

std::vector<ZipSource> Entries(const std::string& mod) {
    std::vector<ZipSource> entries = ReleaseEntries(mod, "mymod", mod + "\\release", kSubprojects);
    ZipEntriesProblem(entries, "bench.pk3");
    return entries;
}

// The packing as Package Mod does it after the build: the walk, the names
// and every file's readability checked, then the pk3.
bool Pack(const std::string& mod, const std::string& pk3) {
    try {
        const std::vector<ZipSource> entries = Entries(mod);
        const std::string unreadable = ZipSourcesUnreadable(entries);
        if (!unreadable.empty()) {
            std::fprintf(stderr, "%s\n", unreadable.c_str());
            return false;
        }
        WriteZip(pk3, entries);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

// The bare side: the same files, read in the same order in the same blocks,
// deflated at the same level in one stream into one file.
bool DeflateInOneStream(const std::vector<ZipSource>& entries, const std::string& out) {
    std::vector<char> in(kChunk), packed(kChunk);
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    try {
        fw::File file(out, fw::File::modeCreateWrite);
        auto pump = [&](unsigned n, int flush) {
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = n;
            int status;
            do {
                z.next_out = reinterpret_cast<Bytef*>(packed.data());
                z.avail_out = kChunk;
                status = deflate(&z, flush);
                file.Write(packed.data(), kChunk - z.avail_out);
            } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        };
        for (const ZipSource& entry : entries) {
            fw::File source(entry.path, fw::File::modeRead);
            for (unsigned got; (got = source.Read(in.data(), kChunk)) > 0;) pump(got, Z_NO_FLUSH);
        }
        pump(0, Z_FINISH);
        file.Close();
    } catch (const fw::FileException& e) {
        deflateEnd(&z);
        std::fprintf(stderr, "%s\n", e.ReportText().c_str());
        return false;
    }
    deflateEnd(&z);
    return true;
}

double MegaBytes(SIZE_T bytes) {
    return bytes / (1024.0 * 1024.0);
}

// The child: at rest, then packing; prints "<rest MB> <peak MB>".
int PackInThisProcess(const std::string& mod, const std::string& pk3) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    const SIZE_T rest = counters.WorkingSetSize;
    if (!Pack(mod, pk3)) return 1;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::printf("%.2f %.2f\n", MegaBytes(rest), MegaBytes(counters.PeakWorkingSetSize));
    return 0;
}

bool MeasureChild(const std::string& mod, const std::string& pk3, double& rest, double& peak) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string output = bench::RunDirectory("pkbench-out") + ".txt";
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE out =
        CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string command = "\"" + std::string(self) + "\" " + kPackSwitch + " \"" + mod + "\" \"" + pk3 + "\"";
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessA(self, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(out);
    if (!started) return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    const std::string text = tarnwick_test::ReadBytes(output);
    DeleteFileA(output.c_str());
    return code == 0 && std::sscanf(text.c_str(), "%lf %lf", &rest, &peak) == 2;
}

unsigned long long SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kPackSwitch) == 0) return PackInThisProcess(argv[2], argv[3]);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;

    const std::string root = bench::RunDirectory("pkbench");
    const std::string mod = root + "\\mymod";
    CreateDirectoryA(root.c_str(), nullptr);
    Assets assets;
    if (!MakeMod(mod, assets)) {
        std::fprintf(stderr, "package bench: the mod could not be made in %s\n", mod.c_str());
        tarnwick_test::RemoveTree(root);
        return 1;
    }
    const std::vector<ZipSource> entries = Entries(mod);
    unsigned long long packedBytes = 0;
    for (const ZipSource& e : entries) packedBytes += SizeOf(e.path);

    const std::string pk3 = root + "\\zz-mymod-1.pk3", stream = root + "\\stream.bin";
    // One round of each untimed, so that both find the files in the cache.
    bool ok = Pack(mod, pk3) && DeflateInOneStream(entries, stream);
    std::vector<double> packTimes, streamTimes;
    for (int r = 0; ok && r < rounds; ++r) {
        double t = Now();
        ok = Pack(mod, pk3);
        packTimes.push_back(Now() - t);
        t = Now();
        ok = ok && DeflateInOneStream(entries, stream);
        streamTimes.push_back(Now() - t);
    }
    double worst = 0, rest = 0, peak = 0;
    for (int r = 0; ok && r < 3; ++r) {
        ok = MeasureChild(mod, root + "\\child.pk3", rest, peak);
        if (peak - rest > worst) worst = peak - rest;
    }
    if (!ok) {
        std::fprintf(stderr, "package bench: a round failed\n");
        tarnwick_test::RemoveTree(root);
        return 1;
    }
    const double ratio = Median(packTimes) / Median(streamTimes);
    std::printf(
        "package: %zu entries of %zu files in the mod folder (%.1f MB packed of the assets' %.1f MB), pk3 "
        "%.1f MB, "
        "one stream %.1f MB; pack %.3f s [%.3f-%.3f], one zlib stream %.3f s [%.3f-%.3f], ratio %.2f (goal "
        "<= 1.3); "
        "peak over rest %.2f MB (goal <= 16), rest %.1f MB\n",
        entries.size(), bench::CountFiles(mod), packedBytes / 1048576.0, assets.bytes / 1048576.0,
        SizeOf(pk3) / 1048576.0, SizeOf(stream) / 1048576.0, Median(packTimes), Quartile(packTimes, 1),
        Quartile(packTimes, 3), Median(streamTimes), Quartile(streamTimes, 1), Quartile(streamTimes, 3),
        ratio, worst, rest);
    tarnwick_test::RemoveTree(root);
    return ratio <= 1.3 && worst <= 16 ? 0 : 1;
}
