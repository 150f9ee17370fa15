/*
 * Reads a library whole into memory and walks its PE headers to the export directory, whose name
 * table gives the names. The section table ties these steps together: the file stores addresses as
 * they are once loaded, and each must be turned into a place in the file before it is read.
 */
#include "qvmbuild/Exports.h"

#include <algorithm>

#include "qvmbuild/Paths.h"

namespace qvmbuild {

bool ReadExports(const std::string& path, uint16_t& machine, std::vector<std::string>& names,
                 std::string& why) {
    std::string b;
    DWORD error = 0;
    names.clear();
    if (!ReadWhole(path, b, error)) {
        why = path + " could not be read: " + SystemReason(error) + ".";
        return false;
    }
    // Set ahead of the header checks, so that each early return below carries it; cleared once
    // they have passed.
    why = path + " is not a library of Windows (its PE header cannot be read).";
    // Reads 0 beyond the end of the file, so a cut-off header cannot be read out of bounds.
    auto u16 = [&](size_t at) -> uint32_t {
        return at + 2 <= b.size() ? static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 : 0;
    };
    auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 64 || b.compare(0, 2, "MZ") != 0) return false;
    const size_t pe = u32(0x3c);
    if (pe + 24 > b.size() || b.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return false;
    machine = static_cast<uint16_t>(u16(pe + 4));
    const uint32_t sections = u16(pe + 6), optionalSize = u16(pe + 20);
    const size_t optional = pe + 24;
    const uint32_t magic = u16(optional);
    // The directories begin 112 bytes into a PE32+ optional header and 96 into a PE32 one; another
    // magic adds 0 and is refused below.
    const size_t directories = optional + (magic == 0x20b ? 112 : magic == 0x10b ? 96 : 0);
    if (directories == optional || directories + 8 > b.size()) return false;
    const uint32_t exportRva = u32(directories), exportSize = u32(directories + 4);
    const size_t table = optional + optionalSize;
    // With a section at address 0x2000 and raw offset 0x600, 0x2010 becomes 0x610. An address in
    // no section gives the file's size, which the callers' bounds checks turn away.
    auto offset = [&](uint32_t rva) -> size_t {
        for (uint32_t i = 0; i < sections; ++i) {
            const size_t s = table + i * 40;
            const uint32_t virtualSize = u32(s + 8), address = u32(s + 12), rawSize = u32(s + 16),
                           raw = u32(s + 20);
            const uint32_t size = std::max(virtualSize, rawSize);
            if (rva >= address && rva < address + size) return raw + (rva - address);
        }
        return b.size();
    };
    why.clear();
    // A library without exports is still a valid one: success, with no names.
    if (exportRva == 0 || exportSize == 0) return true;
    const size_t directory = offset(exportRva);
    if (directory + 40 > b.size()) return true;
    const uint32_t count = u32(directory + 24);
    const size_t nameTable = offset(u32(directory + 32));
    for (uint32_t i = 0; i < count && nameTable + 4 * i + 4 <= b.size(); ++i) {
        const size_t at = offset(u32(nameTable + 4 * i));
        if (at >= b.size()) break;
        const size_t end = b.find('\0', at);
        names.push_back(b.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return true;
}

}  // namespace qvmbuild
