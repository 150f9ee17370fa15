// Stand-in q3asm: "q3asm -f <name>" reads <name>.q3asm relative to the
// current directory with the game's tokenizer, as the real one does: a token
// ends at a blank and at any of : ( ) ' { }, each of which is a token by
// itself, unless the token is in double quotes; // starts a comment. "-o"
// takes the next token as the output; every other token names an object,
// read as <object>.asm relative to the current directory. So an unquoted
// path with a drive or a blank falls apart here as it does there.
// The output's name is made as both builds of the real one make it (the
// facts page on the game source, "Two real toolchains"): cut at its last
// ".", looking back only as far as the last "/" (a "\" does not stop it),
// then ".qvm" added; so a dot in a folder name cuts the path there unless
// the name ends in its own extension. Like the real ones it makes the
// output's folders that are missing before it writes the module (their
// CreatePath), and stops on a folder it cannot make. An object that cannot
// be read stops it before it links, with "Error opening <object>.asm: <the
// C library's reason>", the module of before left as it was.
// The original build also writes a map of the module's symbols beside it,
// named as the module is but ending in ".map", after the module and even
// when errors kept the module from being written; the engine project's
// writes it the same way, but only when given -m.
// The .qvm it writes is a real module, which the engine's interpreter and
// its compilers to machine code run: the module header, code, and the data
// and lit segments (the engine's qfiles.h and vm_interpreted.c). The code is
// one function, vmMain at code address 0, which answers every command with
// 0; on command 0 (GAME_INIT of the server module, the start of the others)
// it first prints, through system call -1 (trap_Print), each text that a
// C file of the module marked with STANDIN_PRINT("text"), which the
// stand-in lcc carries into the object as a line "; print "text"". The lit
// segment ends with what it read: each object, the first line of its .asm
// (for a compiled object, the source it came from) and a digest of the whole
// .asm, so that a module linked from a stale object shows.
//
// Its options and module header play either build of the real one, chosen
// by STANDIN_Q3ASM_BUILD (the form of its errors follows STANDIN_LCC_BUILD,
// below):
//   original (the default)  of the options takes -f only (the real one also
//                           -o); any other stops it with "Unknown option:
//                           <option>"; writes the original module header
//                           (VM_MAGIC, 32 bytes)
//   engine                  also takes -vq3 (and -v, -m); writes the newer
//                           header (VM_MAGIC_VER2, 36 bytes) unless given
//                           -vq3, then the original one; the map only with
//                           -m
// Both stop at a command line as the real ones do, on standard output, exit
// code 1; such a run reads no file and is not logged, so the log holds the
// assemblies. Like the real ones, both read only -o from the list: any
// other token there is an object ("-vq3.asm").
//
// It resolves symbols as the real one does: "proc", "LABELV" and "equ"
// define one ("$" names within their object only), ADDRGP4 and "address"
// refer to one. A second definition is "<entry>:<line> Multiple definitions
// for <name>", a reference to nothing "<entry>:<line> ERROR: symbol <name>
// undefined" (<line> a line of the entry's .asm). The original build
// (STANDIN_LCC_BUILD unset or "original") prints them on standard output
// among its progress lines, exits 0 and writes no module (a link without
// errors prints nothing here, though the real one prints its progress
// always: the batch tests count the lines a build prints); the engine
// project's ("engine") prints them on standard error with "error:" in place
// of "ERROR:", and exits with the number of errors.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "StandinLog.h"

namespace {

const char kTool[] = "q3asm";

bool Separate(char c) {
    return c == ':' || c == '(' || c == ')' || c == '\'' || c == '{' || c == '}';
}

std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ') {
            ++i;
        } else if (text.compare(i, 2, "//") == 0) {
            const size_t end = text.find('\n', i);
            i = end == std::string::npos ? text.size() : end;
        } else if (c == '"') {
            const size_t end = text.find('"', i + 1);
            tokens.push_back(text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (Separate(text[i])) {
            tokens.push_back(std::string(1, text[i++]));
        } else {
            std::string token;
            while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ' && !Separate(text[i]) &&
                   text[i] != '"')
                token += text[i++];
            tokens.push_back(token);
        }
    }
    return tokens;
}

// The file the real q3asm writes for the output named `output`.
std::string ModuleFile(const std::string& output) {
    const size_t slash = output.rfind('/');
    const size_t dot = output.rfind('.');
    const bool cut = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (cut ? output.substr(0, dot) : output) + ".qvm";
}

// The map the original build writes beside the module.
std::string MapFile(const std::string& module) {
    return module.substr(0, module.size() - 4) + ".map";
}

// ---- Symbol errors in the real tools' forms ----

std::string Variable(const char* name) {
    char value[32] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    std::string text = n > 0 && n < sizeof value ? value : "";
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EngineBuild() {
    return Variable("STANDIN_LCC_BUILD") == "engine";
}

// The build whose options and header it plays.
bool EngineOptions() {
    return Variable("STANDIN_Q3ASM_BUILD") == "engine";
}

// The blank-separated words of an .asm line.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && static_cast<unsigned char>(line[i]) <= ' ') ++i;
        const size_t start = i;
        while (i < line.size() && static_cast<unsigned char>(line[i]) > ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The messages of both passes over the objects (`entries` as the list names
// them, `texts` their .asm), in the real one's order and form.
std::vector<std::string> SymbolErrors(const std::vector<std::string>& entries,
                                      const std::vector<std::string>& texts, bool engine) {
    std::vector<std::string> messages;
    std::set<std::string> defined;
    const auto key = [](const std::string& name, size_t object) {
        return name[0] == '$' ? name + "_" + std::to_string(object) : name;
    };
    for (int pass = 0; pass < 2; ++pass) {
        std::set<std::string> reported;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!engine) messages.push_back("pass " + std::to_string(pass) + ": " + entries[i]);
            int number = 0;
            for (const std::string& line : standin::Lines(texts[i])) {
                ++number;
                const std::vector<std::string> words = Words(line);
                if (words.size() < 2) continue;
                const std::string where = entries[i] + ":" + std::to_string(number) + " ";
                if (pass == 0 && (words[0] == "proc" || words[0] == "LABELV" || words[0] == "equ")) {
                    if (!defined.insert(key(words[1], i)).second)
                        messages.push_back(where + "Multiple definitions for " + words[1]);
                } else if (pass == 1 && (words[0] == "ADDRGP4" || words[0] == "address")) {
                    const std::string name = words[1].substr(0, words[1].find_first_of("+-", 1));
                    if (defined.count(key(name, i)) == 0 && reported.insert(key(name, i)).second)
                        messages.push_back(where + (engine ? "error" : "ERROR") + ": symbol " + name +
                                           " undefined");
                }
            }
        }
    }
    return messages;
}

// Prints the messages where the build prints them; how many were errors.
int ReportSymbolErrors(const std::vector<std::string>& entries, const std::vector<std::string>& texts,
                       const std::string& output) {
    const bool engine = EngineBuild();
    const std::vector<std::string> messages = SymbolErrors(entries, texts, engine);
    int errors = 0;
    for (const std::string& message : messages) errors += message.compare(0, 5, "pass ") != 0;
    if (errors == 0) return 0;
    if (!engine) std::printf("outputFilename: %s\n", output.c_str());
    for (const std::string& message : messages)
        std::fprintf(engine ? stderr : stdout, "%s\n", message.c_str());
    if (!engine) {
        std::printf("%i total errors\n", errors);
        if (errors > 0) std::printf("Not writing a file due to errors\n");
    }
    std::fflush(stdout);
    return errors;
}

// The real tools' Error(): a banner, the message, and exit code 1.
int Error(const std::string& message) {
    std::printf("\n************ ERROR ************\n%s\r\n", message.c_str());
    std::fflush(stdout);
    return 1;
}

// ---- end of the real tools' forms ----

void PutInt(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The engine's opcodes that vmMain uses (vm_local.h).
enum Opcode : uint8_t {
    kEnter = 3,
    kLeave = 4,
    kCall = 5,
    kPop = 7,
    kConst = 8,
    kLocal = 9,
    kNe = 12,
    kLoad4 = 29,
    kArg = 33,
};

// vmMain's frame: the return address and the system call's number, then
// the one argument it passes; its own arguments lie beyond the frame, past
// the caller's return address and stack.
const uint32_t kFrame = 16;
// The program stack lies at the end of the image: q3asm adds it to bss.
const uint32_t kStack = 0x10000;

// The code of vmMain and its instruction count, for texts that lie at
// `addresses` of the image.
std::string Code(const std::vector<uint32_t>& addresses, uint32_t& instructions) {
    std::string code;
    instructions = 0;
    const auto op = [&](Opcode opcode) {
        code += static_cast<char>(opcode);
        ++instructions;
    };
    const auto opInt = [&](Opcode opcode, uint32_t operand) {
        op(opcode);
        PutInt(code, operand);
    };
    opInt(kEnter, kFrame);
    opInt(kLocal, kFrame + 8);  // the command
    op(kLoad4);
    opInt(kConst, 0);
    // Past the prints, to the return: the instruction after them.
    opInt(kNe, 4 + 1 + 5 * static_cast<uint32_t>(addresses.size()));
    for (uint32_t address : addresses) {
        opInt(kConst, address);
        op(kArg);
        code += static_cast<char>(8);
        opInt(kConst, 0xffffffffu);  // trap_Print
        op(kCall);
        op(kPop);
    }
    opInt(kConst, 0);
    opInt(kLeave, kFrame);
    return code;
}

// The module: header (the newer one adds the jump-target length), code,
// data (one word, so that no text lies at address 0), lit: each text to
// print, then `listing`, each ending in a NUL.
std::string Module(bool newer, const std::vector<std::string>& prints, const std::string& listing) {
    const uint32_t dataLength = 4;
    std::string lit;
    std::vector<uint32_t> addresses;
    for (const std::string& text : prints) {
        addresses.push_back(dataLength + static_cast<uint32_t>(lit.size()));
        lit += text + "\n" + std::string(1, '\0');
    }
    lit += listing + std::string(1, '\0');
    uint32_t instructions = 0;
    std::string code = Code(addresses, instructions);
    const uint32_t codeLength = static_cast<uint32_t>(code.size());
    code.resize((code.size() + 3) & ~static_cast<size_t>(3), '\0');

    const uint32_t size = newer ? 36 : 32;
    std::string module;
    PutInt(module, newer ? 0x12721445 : 0x12721444);
    PutInt(module, instructions);
    PutInt(module, size);
    PutInt(module, codeLength);
    PutInt(module, size + static_cast<uint32_t>(code.size()));
    PutInt(module, dataLength);
    PutInt(module, static_cast<uint32_t>(lit.size()));
    PutInt(module, kStack);
    if (newer) PutInt(module, 0);
    module += code;
    PutInt(module, 0);
    return module + lit;
}

// Makes each missing folder above `path`, as the real ones' CreatePath does
// before they write the module; false when one cannot be made.
bool MakeFolders(const std::string& path) {
    for (size_t at = path.find_first_of("\\/", 1); at != std::string::npos;
         at = path.find_first_of("\\/", at + 1)) {
        const std::string folder = path.substr(0, at);
        if (folder.empty() || folder.back() == ':' || standin::IsDirectory(folder)) continue;
        if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

// The texts an object's code prints: its "; print "text"" lines.
void PrintsOf(const std::vector<std::string>& lines, std::vector<std::string>& prints) {
    const std::string key = "; print \"";
    for (const std::string& line : lines)
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line.back() == '"')
            prints.push_back(line.substr(key.size(), line.size() - key.size() - 1));
}

}  // namespace

int main(int argc, char** argv) {
    const bool engine = EngineOptions();
    if (argc < 2) return Error("usage: q3asm [-o output] <files> or q3asm -f <listfile>");
    std::string project;
    bool originalHeader = !engine, writeMap = !engine;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-f" && i + 1 < argc)
            project = argv[++i];
        else if (engine && arg == "-vq3")
            originalHeader = true;
        else if (engine && arg == "-m")
            writeMap = true;
        else if (engine && arg == "-v")
            continue;
        else if (arg[0] == '-')
            return Error("Unknown option: " + arg);
        else
            return standin::Fail(kTool, "the stand-in takes its objects from -f only, not " + arg);
    }
    if (project.empty()) return Error("No file to assemble");
    standin::LogInvocation(kTool, argc, argv);

    std::string bytes;
    if (!standin::ReadFile(project + ".q3asm", bytes))
        return standin::Fail(kTool, "cannot open " + project + ".q3asm");

    std::string output;
    std::vector<std::string> objects;
    const std::vector<std::string> tokens = Tokens(bytes);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "-o" && i + 1 < tokens.size())
            output = tokens[++i];
        else
            objects.push_back(tokens[i]);
    }
    if (output.empty()) return standin::Fail(kTool, "no output named in " + project + ".q3asm");

    std::string qvm = "; stand-in qvm\r\n";
    std::vector<std::string> texts, prints;
    for (const std::string& object : objects) {
        std::string assembly;
        if (!standin::ReadFile(object + ".asm", assembly))
            return Error("Error opening " + object + ".asm: No such file or directory");
        const std::vector<std::string> asmLines = standin::Lines(assembly);
        qvm += object + "\t" + (asmLines.empty() ? std::string() : asmLines[0]) + "\t" +
               standin::Digest(assembly) + "\r\n";
        texts.push_back(assembly);
        PrintsOf(asmLines, prints);
    }

    const std::string module = ModuleFile(output);
    // Like the real one, it removes the module it would write either way.
    const std::string map = "; stand-in map\r\n" + qvm.substr(qvm.find('\n') + 1);
    if (const int errors = ReportSymbolErrors(objects, texts, output)) {
        DeleteFileA(module.c_str());
        if (writeMap) standin::WriteFile(MapFile(module), map);
        return EngineBuild() ? errors : 0;
    }
    if (!MakeFolders(module))
        return Error("mkdir " + standin::DirectoryOf(module) + ": No such file or directory");
    if (!standin::WriteFile(module, Module(!originalHeader, prints, qvm)))
        return standin::Fail(kTool, "Error opening " + module);
    if (writeMap && !standin::WriteFile(MapFile(module), map))
        return standin::Fail(kTool, "Error opening " + MapFile(module));
    return 0;
}
