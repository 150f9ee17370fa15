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
// its compilers to machine code run: the module header, code, and the data,
// lit and bss segments (the engine's qfiles.h and vm_interpreted.c). The code
// is one function, vmMain at code address 0, generated for the module that
// the system calls it links make it (g_syscalls, cg_syscalls, ui_syscalls;
// else the output's name), with the real interfaces' numbers (g_public.h,
// cg_public.h, ui_public.h and the *_syscalls.asm files). Each prints, when
// it starts, each text that a C file of the module marked with
// STANDIN_PRINT("text"), which the stand-in lcc carries into the object as
// a line "; print "text"" (STANDIN_DRAW("text") as "; draw "text""):
//   server module  on GAME_INIT prints (trap_Print, -1) and hands the engine
//                  its entities and players (trap_LocateGameData), without
//                  which a client's own server crashes when the player
//                  enters; answers 0 to the rest
//   client module  on CG_INIT prints (-1), makes "maps/<map>.bsp" of the
//                  server info's mapname, loads that world, and looks at
//                  it from above the middle of its bounds; each
//                  CG_DRAW_ACTIVE_FRAME renders it and draws the "draw"
//                  texts along the bottom in gfx/2d/bigchars
//   menu module    answers UI_API_VERSION (6); on UI_INIT prints (trap_Print
//                  is -2 there); keeps the menu UI_SET_ACTIVE_MENU names
//                  and sets the key catcher as the game's menus do; while a
//                  menu is up it is full screen and UI_REFRESH draws a
//                  filled background with the "draw" texts in the middle
//   any other      on command 0 prints (-1); answers 0 to everything
// The lit segment begins with what it read: each object, the first line of
// its .asm (for a compiled object, the source it came from) and a digest of
// the whole .asm, so that a module linked from a stale object shows.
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
#include <cstring>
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

uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The engine's opcodes that the generated code uses (vm_local.h).
enum Opcode : uint8_t {
    kEnter = 3,
    kLeave = 4,
    kCall = 5,
    kPop = 7,
    kConst = 8,
    kLocal = 9,
    kEq = 11,
    kNe = 12,
    kLoad1 = 27,
    kLoad4 = 29,
    kStore1 = 30,
    kStore4 = 32,
    kArg = 33,
    kAdd = 38,
    kBand = 46,
    kAddf = 54,
    kMulf = 57,
};

// vmMain's frame: the return address and the system call's number, then
// room for the twelve arguments a system call takes at most; vmMain's own
// arguments lie beyond the frame, past the caller's return address and
// stack.
const uint32_t kFrame = 8 + 4 * 12;
// The program stack lies at the end of the image: q3asm adds it to bss.
const uint32_t kStack = 0x10000;

// A value pushed as an argument or stored.
struct Value {
    enum Kind { kConstant, kAddress, kLoad, kLoadPlus, kCommandArgument } kind;
    uint32_t a = 0, b = 0;
};
Value Constant(uint32_t v) {
    return {Value::kConstant, v};
}
// An address of the image, final only once all of it is laid out.
Value Address(uint32_t v) {
    return {Value::kAddress, v};
}
Value Float(float v) {
    return {Value::kConstant, FloatBits(v)};
}
Value Load(uint32_t address) {
    return {Value::kLoad, address};
}
// The word at `address`, plus `plus`.
Value LoadPlus(uint32_t address, uint32_t plus) {
    return {Value::kLoadPlus, address, plus};
}
// vmMain's argument `n` after the command.
Value CommandArgument(uint32_t n) {
    return {Value::kCommandArgument, n};
}

// vmMain's code: straight lines of system calls, one block per command.
// Jump targets are instruction numbers, known once the code is complete.
class Program {
public:
    std::string code;
    uint32_t instructions = 0;
    std::vector<size_t> relocations;  // where the code holds an address of the image

    void Op(Opcode opcode) {
        code += static_cast<char>(opcode);
        ++instructions;
    }
    void Op(Opcode opcode, uint32_t operand) {
        Op(opcode);
        PutInt(code, operand);
    }
    void Push(const Value& value) {
        switch (value.kind) {
            case Value::kConstant:
                Op(kConst, value.a);
                break;
            case Value::kAddress:
                AddressOf(value.a);
                break;
            case Value::kLoad:
                AddressOf(value.a);
                Op(kLoad4);
                break;
            case Value::kLoadPlus:
                AddressOf(value.a);
                Op(kLoad4);
                AddressOf(value.b);
                Op(kAdd);
                break;
            case Value::kCommandArgument:
                Op(kLocal, kFrame + 8 + 4 * (value.a + 1));
                Op(kLoad4);
                break;
        }
    }
    // Leaves the system call's answer on the stack.
    void CallValue(int32_t call, const std::vector<Value>& arguments) {
        for (size_t i = 0; i < arguments.size(); ++i) {
            Push(arguments[i]);
            Op(kArg);
            code += static_cast<char>(8 + 4 * i);
        }
        Op(kConst, static_cast<uint32_t>(call));
        Op(kCall);
    }
    void Call(int32_t call, const std::vector<Value>& arguments) {
        CallValue(call, arguments);
        Op(kPop);
    }
    // Pushes an address of the image.
    void AddressOf(uint32_t address) {
        Op(kConst);
        relocations.push_back(code.size());
        PutInt(code, address);
    }
    void Store(uint32_t address, const Value& value) {
        AddressOf(address);
        Push(value);
        Op(kStore4);
    }
    // Stores a system call's answer.
    void StoreCall(uint32_t address, int32_t call, const std::vector<Value>& arguments) {
        AddressOf(address);
        CallValue(call, arguments);
        Op(kStore4);
    }
    void Return(uint32_t value) {
        Op(kConst, value);
        Op(kLeave, kFrame);
    }
    int NewLabel() {
        m_labels.push_back(0);
        return static_cast<int>(m_labels.size() - 1);
    }
    void Place(int label) { m_labels[label] = instructions; }
    // Compares the two values and jumps to `label` when `condition` holds.
    void JumpIf(Opcode condition, const Value& left, const Value& right, int label) {
        Push(left);
        Push(right);
        Branch(condition, label);
    }
    // The same for the two values on the stack.
    void Branch(Opcode condition, int label) {
        Op(condition);
        m_fixups.push_back({code.size(), label});
        PutInt(code, 0);
    }
    void Jump(int label) { JumpIf(kEq, Constant(0), Constant(0), label); }
    void Finish() {
        for (const auto& fixup : m_fixups) {
            std::string target;
            PutInt(target, m_labels[fixup.second]);
            code.replace(fixup.first, 4, target);
        }
    }

private:
    std::vector<uint32_t> m_labels;
    std::vector<std::pair<size_t, int>> m_fixups;
};

// Which of the game's three modules it links: the one whose system calls
// it links (the game's cg_syscalls, ui_syscalls or g_syscalls object), else
// the one the output is named for, whether written in place or beside it.
enum class Kind { kOther, kGame, kClient, kMenus };

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

Kind KindOf(const std::vector<std::string>& objects, const std::string& module) {
    for (const std::string& object : objects) {
        const std::string name = BaseName(object);
        if (name == "g_syscalls") return Kind::kGame;
        if (name == "cg_syscalls") return Kind::kClient;
        if (name == "ui_syscalls") return Kind::kMenus;
    }
    // qvmbuild links to "<module>-qvmbuild-part.qvm" and moves it into place.
    std::string name = BaseName(module);
    const std::string part = "-qvmbuild-part.qvm";
    if (name.size() > part.size() && name.compare(name.size() - part.size(), part.size(), part) == 0)
        name = name.substr(0, name.size() - part.size()) + ".qvm";
    if (name == "qagame.qvm") return Kind::kGame;
    if (name == "cgame.qvm") return Kind::kClient;
    if (name == "ui.qvm") return Kind::kMenus;
    return Kind::kOther;
}

// The texts of the module's sources: printed when it starts, drawn by the
// client module under the world and by the menu module on its main menu.
struct Texts {
    std::vector<std::string> prints, draws;
};

// The module's image below the stack: data, lit, then bss. The lit segment
// begins with the link's listing (which the tests read there), then the
// texts and names the code refers to.
class Image {
public:
    explicit Image(const std::string& listing) { Lit(listing); }
    // A word of the data segment, 0 at the start.
    uint32_t Word() {
        m_data += 4;
        return m_data - 4;
    }
    // A NUL-ended text of the lit segment (its address is final once the
    // data segment is: see Finish).
    uint32_t Lit(const std::string& text) {
        const uint32_t at = static_cast<uint32_t>(m_lit.size());
        m_lit += text + std::string(1, '\0');
        return kLitMark | at;
    }
    uint32_t LitWords(const std::vector<uint32_t>& words) {
        m_lit.resize((m_lit.size() + 3) & ~static_cast<size_t>(3), '\0');
        const uint32_t at = static_cast<uint32_t>(m_lit.size());
        for (uint32_t word : words) PutInt(m_lit, word);
        return kLitMark | at;
    }
    // Zeroed room in bss.
    uint32_t Bss(uint32_t size) {
        const uint32_t at = m_bss;
        m_bss += (size + 3) & ~3u;
        return kBssMark | at;
    }
    // The image's addresses are known once every segment is; until then
    // the code's addresses are marked with their segment.
    static const uint32_t kLitMark = 0x40000000, kBssMark = 0x20000000;

    uint32_t dataLength() const { return m_data; }
    uint32_t litLength() const { return static_cast<uint32_t>((m_lit.size() + 3) & ~static_cast<size_t>(3)); }
    uint32_t bssLength() const { return m_bss + kStack; }
    std::string lit() const {
        std::string lit = m_lit;
        lit.resize(litLength(), '\0');
        return lit;
    }
    uint32_t Resolve(uint32_t value) const {
        if ((value & 0xf0000000u) == kLitMark) return m_data + (value & ~kLitMark);
        if ((value & 0xf0000000u) == kBssMark) return m_data + litLength() + (value & ~kBssMark);
        return value;
    }

private:
    // One word first, so that no text lies at address 0.
    uint32_t m_data = 4;
    std::string m_lit;
    uint32_t m_bss = 0;
};

// The code's addresses of the image, made final.
void Relocate(std::string& code, const std::vector<size_t>& relocations, const Image& image) {
    for (size_t at : relocations) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(code[at + i])) << (8 * i);
        std::string resolved;
        PutInt(resolved, image.Resolve(value));
        code.replace(at, 4, resolved);
    }
}

// The system calls the generated code makes, as the game's
// *_syscalls.asm number them.
namespace game {
const int32_t kPrint = -1, kLocateGameData = -16;
const uint32_t kEntitySize = 516, kPlayerStateSize = 468, kClients = 64;
}  // namespace game
namespace client {
const int32_t kPrint = -1, kLoadWorldMap = -37, kRegisterModel = -38, kRegisterShader = -40,
              kClearScene = -41, kRenderScene = -45, kSetColor = -46, kDrawStretchPic = -47,
              kModelBounds = -48, kGetGlconfig = -50, kGetGameState = -51;
enum Command { kInit = 0, kDrawActiveFrame = 3 };
}  // namespace client
namespace menus {
const int32_t kPrint = -2, kRegisterShaderNoMip = -21, kSetColor = -27, kDrawStretchPic = -28,
              kKeyGetCatcher = -41, kKeySetCatcher = -42;
enum Command { kGetApiVersion = 0, kInit = 1, kRefresh = 5, kIsFullscreen = 6, kSetActiveMenu = 7 };
const uint32_t kApiVersion = 6, kKeyCatchUi = 2;
}  // namespace menus

// glconfig_t, gameState_t and refdef_t as the engine lays them out.
const uint32_t kGlconfigSize = 11332, kVidWidth = 11304, kVidHeight = 11308;
const uint32_t kGameStateSize = 20100, kStringData = 4 * 1024;
const uint32_t kRefdefSize = 368, kRefWidth = 8, kRefHeight = 12, kFovX = 16, kFovY = 20, kViewOrigin = 24,
               kViewAxis = 36, kRefTime = 72;

// Draws `text` in the big characters of the font picture (16 by 16 glyphs),
// each its own call, at (x, y) of a 640 by 480 screen.
void DrawText(Program& program, int32_t drawStretchPic, uint32_t shader, const std::string& text, float x,
              float y, float size) {
    for (unsigned char c : text) {
        if (c != ' ') {
            const float s = (c & 15) / 16.0f, t = (c >> 4) / 16.0f;
            program.Call(drawStretchPic, {Float(x), Float(y), Float(size), Float(size), Float(s), Float(t),
                                          Float(s + 1 / 16.0f), Float(t + 1 / 16.0f), Load(shader)});
        }
        x += size;
    }
}

// Prints `texts` with the module's print call.
void PrintAll(Program& program, Image& image, int32_t print, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) program.Call(print, {Address(image.Lit(text + "\n"))});
}

// The module of a kind the engine loads by no name here: it prints its
// texts on command 0 and answers 0 to everything.
void Plain(Program& program, Image& image, const Texts& texts) {
    const int done = program.NewLabel();
    program.JumpIf(kNe, CommandArgument(static_cast<uint32_t>(-1)), Constant(0), done);
    PrintAll(program, image, -1, texts.prints);
    program.Place(done);
    program.Return(0);
}

// The server module: prints its texts on GAME_INIT and hands the engine its
// entities and players, which the server reads when a client enters.
void GameModule(Program& program, Image& image, const Texts& texts) {
    const int done = program.NewLabel();
    program.JumpIf(kNe, CommandArgument(static_cast<uint32_t>(-1)), Constant(0), done);
    PrintAll(program, image, game::kPrint, texts.prints);
    const uint32_t entities = image.Bss(game::kClients * game::kEntitySize);
    const uint32_t players = image.Bss(game::kClients * game::kPlayerStateSize);
    program.Call(game::kLocateGameData,
                 {Address(entities), Constant(game::kClients), Constant(game::kEntitySize), Address(players),
                  Constant(game::kPlayerStateSize)});
    program.Place(done);
    program.Return(0);
}

// Code that makes "maps/<map>.bsp" of the "mapname" of the server's info
// (configuration string 0 of the game state), as the game's client module
// does; the text's address.
uint32_t MapOfServerInfo(Program& program, Image& image, uint32_t gameState) {
    const std::string key = "\\mapname\\";
    const uint32_t from = image.Word(), to = image.Word(), map = image.Bss(64 + 16);
    const uint32_t end = map + 64 - 5;  // room for ".bsp" and the NUL
    program.Store(from, LoadPlus(gameState, gameState + kStringData));
    program.Store(to, Address(map + 5));
    const auto byteAt = [&](uint32_t pointer, uint32_t offset) {
        program.Push(Load(pointer));
        if (offset != 0) {
            program.Op(kConst, offset);
            program.Op(kAdd);
        }
        program.Op(kLoad1);
    };
    const int search = program.NewLabel(), next = program.NewLabel(), found = program.NewLabel(),
              copy = program.NewLabel(), done = program.NewLabel();
    program.Place(search);
    byteAt(from, 0);
    program.Op(kConst, 0);
    program.Branch(kEq, done);
    for (uint32_t k = 0; k < key.size(); ++k) {
        byteAt(from, k);
        program.Op(kConst, static_cast<uint8_t>(key[k]));
        program.Branch(kNe, next);
    }
    program.Jump(found);
    program.Place(next);
    program.AddressOf(from);
    program.Push(Load(from));
    program.Op(kConst, 1);
    program.Op(kAdd);
    program.Op(kStore4);
    program.Jump(search);

    program.Place(found);
    program.AddressOf(from);
    program.Push(Load(from));
    program.Op(kConst, static_cast<uint32_t>(key.size()));
    program.Op(kAdd);
    program.Op(kStore4);
    program.Place(copy);
    // Up to the next key or the end of the info; a name longer than the
    // room is cut there.
    program.JumpIf(kEq, Load(to), Address(end), done);
    byteAt(from, 0);
    program.Op(kConst, 0);
    program.Branch(kEq, done);
    byteAt(from, 0);
    program.Op(kConst, '\\');
    program.Branch(kEq, done);
    program.Push(Load(to));
    byteAt(from, 0);
    program.Op(kStore1);
    for (uint32_t pointer : {from, to}) {
        program.AddressOf(pointer);
        program.Push(Load(pointer));
        program.Op(kConst, 1);
        program.Op(kAdd);
        program.Op(kStore4);
    }
    program.Jump(copy);

    program.Place(done);
    for (uint32_t i = 0; i < 5; ++i) {
        program.AddressOf(map + i);
        program.Op(kConst, static_cast<uint8_t>("maps/"[i]));
        program.Op(kStore1);
    }
    for (uint32_t i = 0; i < 5; ++i) {
        program.Push(Load(to));
        program.Op(kConst, i);
        program.Op(kAdd);
        program.Op(kConst, static_cast<uint8_t>(".bsp"[i]));
        program.Op(kStore1);
    }
    return map;
}

// The client module: on CG_INIT it prints its texts, loads the map the game
// state names and looks at it from above its middle; each frame it renders
// the world and draws its texts as a status bar.
void ClientModule(Program& program, Image& image, const Texts& texts) {
    const uint32_t charset = image.Word(), world = image.Word();
    const uint32_t glconfig = image.Bss(kGlconfigSize), gameState = image.Bss(kGameStateSize);
    const uint32_t refdef = image.Bss(kRefdefSize), bounds = image.Bss(24);
    const int init = program.NewLabel(), frame = program.NewLabel();
    program.JumpIf(kEq, CommandArgument(static_cast<uint32_t>(-1)), Constant(client::kInit), init);
    program.JumpIf(kEq, CommandArgument(static_cast<uint32_t>(-1)), Constant(client::kDrawActiveFrame),
                   frame);
    program.Return(0);

    program.Place(init);
    PrintAll(program, image, client::kPrint, texts.prints);
    program.Call(client::kGetGlconfig, {Address(glconfig)});
    program.Call(client::kGetGameState, {Address(gameState)});
    program.Call(client::kLoadWorldMap, {Address(MapOfServerInfo(program, image, gameState))});
    program.StoreCall(charset, client::kRegisterShader, {Address(image.Lit("gfx/2d/bigchars"))});
    program.StoreCall(world, client::kRegisterModel, {Address(image.Lit("*0"))});
    program.Call(client::kModelBounds, {Load(world), Address(bounds), Address(bounds + 12)});
    program.Store(refdef + kRefWidth, Load(glconfig + kVidWidth));
    program.Store(refdef + kRefHeight, Load(glconfig + kVidHeight));
    program.Store(refdef + kFovX, Float(90));
    program.Store(refdef + kFovY, Float(73.74f));
    // Above the middle of the world's bounds, looking down: the view is
    // outside the map, so the renderer draws all of it.
    for (uint32_t i = 0; i < 2; ++i) {
        program.AddressOf(refdef + kViewOrigin + 4 * i);
        program.Push(Load(bounds + 4 * i));
        program.Push(Load(bounds + 12 + 4 * i));
        program.Op(kAddf);
        program.Push(Float(0.5f));
        program.Op(kMulf);
        program.Op(kStore4);
    }
    program.Store(refdef + kViewOrigin + 8, Load(bounds + 20));
    const float axis[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (uint32_t i = 0; i < 9; ++i) program.Store(refdef + kViewAxis + 4 * i, Float(axis[i]));
    program.Return(0);

    program.Place(frame);
    program.Store(refdef + kRefTime, CommandArgument(0));
    program.Call(client::kClearScene, {});
    program.Call(client::kRenderScene, {Address(refdef)});
    program.Call(client::kSetColor, {Constant(0)});
    float y = 480 - 24.0f * texts.draws.size() - 8;
    for (const std::string& text : texts.draws) {
        DrawText(program, client::kDrawStretchPic, charset, text, 8, y, 16);
        y += 24;
    }
    program.Return(0);
}

// The menu module: answers the engine's version, keeps the menu the engine
// asks for, covers the screen while one is up (a filled background and its
// texts, centred) and takes the keys then, as the game's own menus do.
void MenuModule(Program& program, Image& image, const Texts& texts) {
    const uint32_t charset = image.Word(), white = image.Word(), menu = image.Word();
    const uint32_t background =
        image.LitWords({FloatBits(0.1f), FloatBits(0.12f), FloatBits(0.3f), FloatBits(1)});
    const int version = program.NewLabel(), init = program.NewLabel(), refresh = program.NewLabel(),
              fullscreen = program.NewLabel(), setMenu = program.NewLabel();
    const Value command = CommandArgument(static_cast<uint32_t>(-1));
    program.JumpIf(kEq, command, Constant(menus::kGetApiVersion), version);
    program.JumpIf(kEq, command, Constant(menus::kInit), init);
    program.JumpIf(kEq, command, Constant(menus::kRefresh), refresh);
    program.JumpIf(kEq, command, Constant(menus::kIsFullscreen), fullscreen);
    program.JumpIf(kEq, command, Constant(menus::kSetActiveMenu), setMenu);
    program.Return(0);

    program.Place(version);
    program.Return(menus::kApiVersion);

    program.Place(init);
    PrintAll(program, image, menus::kPrint, texts.prints);
    program.StoreCall(charset, menus::kRegisterShaderNoMip, {Address(image.Lit("gfx/2d/bigchars"))});
    program.StoreCall(white, menus::kRegisterShaderNoMip, {Address(image.Lit("*white"))});
    program.Return(0);

    program.Place(fullscreen);
    const int up = program.NewLabel();
    program.JumpIf(kNe, Load(menu), Constant(0), up);
    program.Return(0);
    program.Place(up);
    program.Return(1);

    program.Place(setMenu);
    program.Store(menu, CommandArgument(0));
    const int off = program.NewLabel();
    program.JumpIf(kEq, CommandArgument(0), Constant(0), off);
    program.Call(menus::kKeySetCatcher, {Constant(menus::kKeyCatchUi)});
    program.Return(0);
    program.Place(off);
    program.CallValue(menus::kKeyGetCatcher, {});
    program.Op(kConst, ~menus::kKeyCatchUi);
    program.Op(kBand);
    program.Op(kArg);
    program.code += static_cast<char>(8);
    program.Op(kConst, static_cast<uint32_t>(menus::kKeySetCatcher));
    program.Op(kCall);
    program.Op(kPop);
    program.Return(0);

    program.Place(refresh);
    const int draw = program.NewLabel();
    program.JumpIf(kNe, Load(menu), Constant(0), draw);
    program.Return(0);
    program.Place(draw);
    program.Call(menus::kSetColor, {Address(background)});
    program.Call(menus::kDrawStretchPic, {Float(0), Float(0), Float(640), Float(480), Float(0), Float(0),
                                          Float(1), Float(1), Load(white)});
    program.Call(menus::kSetColor, {Constant(0)});
    float y = 240 - 16.0f * texts.draws.size();
    for (const std::string& text : texts.draws) {
        DrawText(program, menus::kDrawStretchPic, charset, text, 320 - 8.0f * text.size(), y, 16);
        y += 32;
    }
    program.Return(0);
}

// The module: header (the newer one adds the jump-target length), code,
// data, lit.
std::string Module(bool newer, Kind kind, const Texts& texts, const std::string& listing) {
    Image image(listing);
    Program program;
    program.Op(kEnter, kFrame);
    switch (kind) {
        case Kind::kGame:
            GameModule(program, image, texts);
            break;
        case Kind::kClient:
            ClientModule(program, image, texts);
            break;
        case Kind::kMenus:
            MenuModule(program, image, texts);
            break;
        case Kind::kOther:
            Plain(program, image, texts);
            break;
    }
    program.Finish();
    std::string code = program.code;
    Relocate(code, program.relocations, image);
    const uint32_t codeLength = static_cast<uint32_t>(code.size());
    code.resize((code.size() + 3) & ~static_cast<size_t>(3), '\0');

    const uint32_t size = newer ? 36 : 32;
    std::string module;
    PutInt(module, newer ? 0x12721445 : 0x12721444);
    PutInt(module, program.instructions);
    PutInt(module, size);
    PutInt(module, codeLength);
    PutInt(module, size + static_cast<uint32_t>(code.size()));
    PutInt(module, image.dataLength());
    PutInt(module, image.litLength());
    PutInt(module, image.bssLength());
    if (newer) PutInt(module, 0);
    module += code;
    module += std::string(image.dataLength(), '\0');
    return module + image.lit();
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

// The texts an object's code prints or draws: its "; print "text"" or
// "; draw "text"" lines.
void TextsOf(const std::vector<std::string>& lines, const std::string& what,
             std::vector<std::string>& texts) {
    const std::string key = "; " + what + " \"";
    for (const std::string& line : lines)
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line.back() == '"')
            texts.push_back(line.substr(key.size(), line.size() - key.size() - 1));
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
    std::vector<std::string> texts;
    Texts marked;
    for (const std::string& object : objects) {
        std::string assembly;
        if (!standin::ReadFile(object + ".asm", assembly))
            return Error("Error opening " + object + ".asm: No such file or directory");
        const std::vector<std::string> asmLines = standin::Lines(assembly);
        qvm += object + "\t" + (asmLines.empty() ? std::string() : asmLines[0]) + "\t" +
               standin::Digest(assembly) + "\r\n";
        texts.push_back(assembly);
        TextsOf(asmLines, "print", marked.prints);
        TextsOf(asmLines, "draw", marked.draws);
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
    if (!standin::WriteFile(module, Module(!originalHeader, KindOf(objects, module), marked, qvm)))
        return standin::Fail(kTool, "Error opening " + module);
    if (writeMap && !standin::WriteFile(MapFile(module), map))
        return standin::Fail(kTool, "Error opening " + MapFile(module));
    return 0;
}
