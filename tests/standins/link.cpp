// Stand-in link (Visual C++'s linker), for the native build's tests:
//   link /nologo /DLL /DEBUG [/INCREMENTAL:NO] /PDB:<pdb> [/IMPLIB:<lib>]
//        /DEF:<def> /OUT:<library> <objects>
// It insists on every object being one the stand-in cl wrote, all for one
// machine, on the .def file, and on each name the .def exports being a
// function an object defines ("LNK2001: unresolved external symbol", as the
// real one stops). It writes a real PE library for that machine whose export
// table holds the names of the .def, so that what reads a library's exports
// reads these; beside the exports it carries what it read (each object's
// source and digest). A program database that a program holds open (a
// debugger keeps the one of a loaded library) cannot be written: the real
// one stops with LNK1201, so each link needs a new /PDB: name.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "StandinLog.h"

namespace {

const char kTool[] = "link";

void Put16(std::string& out, size_t at, uint32_t value) {
    out[at] = static_cast<char>(value & 0xff);
    out[at + 1] = static_cast<char>((value >> 8) & 0xff);
}
void Put32(std::string& out, size_t at, uint32_t value) {
    Put16(out, at, value & 0xffff);
    Put16(out, at + 2, value >> 16);
}

// A library with one section, its export table and then `carried`.
std::string Library(bool x64, const std::string& dllName, std::vector<std::string> names,
                    const std::string& carried) {
    std::sort(names.begin(), names.end());  // the loader looks names up by halves
    const uint32_t sectionRva = 0x1000, raw = 0x200;
    std::string section(40, '\0');
    const uint32_t n = static_cast<uint32_t>(names.size());
    const uint32_t functions = 40, nameTable = functions + 4 * n, ordinals = nameTable + 4 * n;
    section.resize(ordinals + 2 * n, '\0');
    const uint32_t dllNameAt = static_cast<uint32_t>(section.size());
    section += dllName + std::string(1, '\0');
    Put32(section, 12, sectionRva + dllNameAt);
    Put32(section, 16, 1);
    Put32(section, 20, n);
    Put32(section, 24, n);
    Put32(section, 28, sectionRva + functions);
    Put32(section, 32, sectionRva + nameTable);
    Put32(section, 36, sectionRva + ordinals);
    for (uint32_t i = 0; i < n; ++i) {
        Put32(section, functions + 4 * i, sectionRva + dllNameAt);
        Put32(section, nameTable + 4 * i, sectionRva + static_cast<uint32_t>(section.size()));
        Put16(section, ordinals + 2 * i, i);
        section += names[i] + std::string(1, '\0');
    }
    const uint32_t exportSize = static_cast<uint32_t>(section.size());
    section += carried;
    const uint32_t virtualSize = static_cast<uint32_t>(section.size());
    section.resize((section.size() + 0x1ff) & ~static_cast<size_t>(0x1ff), '\0');

    std::string image(raw, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3c, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    const size_t file = 0x44, optional = file + 20;
    const uint32_t optionalSize = x64 ? 240 : 224;
    Put16(image, file, x64 ? 0x8664 : 0x14c);
    Put16(image, file + 2, 1);
    Put16(image, file + 16, optionalSize);
    Put16(image, file + 18, x64 ? 0x2022 : 0x2102);
    Put16(image, optional, x64 ? 0x20b : 0x10b);
    if (x64) {
        Put32(image, optional + 24, 0x10000000);  // image base, low half
    } else {
        Put32(image, optional + 28, 0x10000000);
    }
    Put32(image, optional + 32, 0x1000);                                          // section alignment
    Put32(image, optional + 36, 0x200);                                           // file alignment
    Put16(image, optional + 40, 6);                                               // operating system version
    Put16(image, optional + 48, 6);                                               // subsystem version
    Put32(image, optional + 56, sectionRva + ((virtualSize + 0xfff) & ~0xfffu));  // size of image
    Put32(image, optional + 60, raw);                                             // size of headers
    Put16(image, optional + 68, 2);                                               // subsystem
    const size_t counts = optional + (x64 ? 108 : 92);
    Put32(image, counts, 16);
    Put32(image, counts + 4, sectionRva);  // the export directory
    Put32(image, counts + 8, exportSize);
    const size_t header = optional + optionalSize;
    image.replace(header, 6, ".edata");
    Put32(image, header + 8, virtualSize);
    Put32(image, header + 12, sectionRva);
    Put32(image, header + 16, static_cast<uint32_t>(section.size()));
    Put32(image, header + 20, raw);
    Put32(image, header + 36, 0x40000040);
    return image + section;
}

std::string Value(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& line : lines)
        if (line.compare(0, key.size() + 1, key + " ") == 0) return line.substr(key.size() + 1);
    return "";
}

// The names the EXPORTS section of a .def file lists.
std::vector<std::string> Exports(const std::string& text) {
    std::vector<std::string> names;
    bool inExports = false;
    for (const std::string& raw : standin::Lines(text)) {
        std::string line = raw.substr(0, raw.find(';'));
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line = line.substr(start, line.find_last_not_of(" \t") - start + 1);
        if (line == "EXPORTS") {
            inExports = true;
        } else if (line.compare(0, 8, "EXPORTS ") == 0) {
            inExports = true;
            names.push_back(line.substr(8));
        } else if (inExports) {
            names.push_back(line.substr(0, line.find_first_of(" \t=@")));
        }
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    standin::LogInvocation(kTool, argc, argv);
    std::string out, def, pdb, implib;
    bool dll = false;
    std::vector<std::string> objects;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto option = [&](const char* name, std::string& value) {
            const std::string prefix = std::string(name) + ":";
            if (arg.compare(0, prefix.size(), prefix) != 0) return false;
            value = arg.substr(prefix.size());
            return true;
        };
        if (arg == "/DLL") {
            dll = true;
        } else if (option("/OUT", out) || option("/DEF", def) || option("/PDB", pdb) ||
                   option("/IMPLIB", implib)) {
            continue;
        } else if (arg == "/nologo" || arg == "/DEBUG" || arg == "/INCREMENTAL:NO") {
            continue;
        } else if (arg[0] == '/') {
            std::printf("LINK : warning LNK4044: unrecognized option '%s'; ignored\n", arg.c_str());
        } else {
            objects.push_back(arg);
        }
    }
    if (!dll || out.empty() || def.empty() || objects.empty())
        return standin::Fail(kTool, "the stand-in takes /DLL, /DEF:, /OUT: and the objects");
    std::string machine, carried;
    std::set<std::string> functions;
    for (const std::string& object : objects) {
        std::string text;
        if (!standin::ReadFile(object, text)) {
            std::printf("LINK : fatal error LNK1181: cannot open input file '%s'\n", object.c_str());
            return 1181;
        }
        const std::vector<std::string> lines = standin::Lines(text);
        if (lines.empty() || lines[0] != "stand-in obj") {
            std::printf("%s : fatal error LNK1107: invalid or corrupt file: cannot read at 0x0\n",
                        object.c_str());
            return 1107;
        }
        const std::string its = Value(lines, "machine");
        if (!machine.empty() && its != machine) {
            std::printf(
                "%s : fatal error LNK1112: module machine type '%s' conflicts with target machine type "
                "'%s'\n",
                object.c_str(), its.c_str(), machine.c_str());
            return 1112;
        }
        machine = its;
        for (const std::string& line : lines)
            if (line.compare(0, 9, "function ") == 0) functions.insert(line.substr(9));
        carried += Value(lines, "source") + "\t" + Value(lines, "digest") + "\n";
    }
    std::string defText;
    if (!standin::ReadFile(def, defText)) {
        std::printf("LINK : fatal error LNK1104: cannot open file '%s'\n", def.c_str());
        return 1104;
    }
    const std::vector<std::string> names = Exports(defText);
    int unresolved = 0;
    for (const std::string& name : names)
        if (functions.count(name) == 0) {
            std::printf("%s : error LNK2001: unresolved external symbol %s\n", def.c_str(), name.c_str());
            ++unresolved;
        }
    if (unresolved > 0) {
        std::printf("%s : fatal error LNK1120: %d unresolved externals\n", out.c_str(), unresolved);
        return 1120;
    }
    if (!pdb.empty()) {
        HANDLE file = CreateFileA(pdb.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::printf(
                "LINK : fatal error LNK1201: error writing to program database '%s'; check for insufficient "
                "disk space, invalid path, or insufficient privilege\n",
                pdb.c_str());
            return 1201;
        }
        DWORD written = 0;
        const std::string text = "stand-in pdb\r\n" + out + "\r\n";
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    const std::string name = out.substr(out.find_last_of("\\/") + 1);
    if (!implib.empty() && !standin::WriteFile(implib, "stand-in lib\r\n"))
        return standin::Fail(kTool, "cannot write " + implib);
    if (!standin::WriteFile(out, Library(machine != "x86", name, names, carried))) {
        std::printf("LINK : fatal error LNK1104: cannot open file '%s'\n", out.c_str());
        return 1104;
    }
    return 0;
}
