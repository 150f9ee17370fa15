// The mod's name stamped into the game version strings of its copied
// headers, each header first saved under a backup name.
#include "app/TarnwickDlg.h"

#include <algorithm>
#include <cstring>

#include "framework/File.h"
#include "framework/Strings.h"

namespace {

// Writes `in` to `out`, with the value of the first "#define <key>" line
// replaced: from the end of the key word up to, and without, the line feed
// that ends the line, the line gets `replacement`. Blanks and tabs may stand
// around "#" and must stand after "define" and after the key word. The key
// word in a comment or inside a longer name (CS_GAME_VERSION) is not a
// define of it; a header without such a line comes out unchanged.
//
// One pass through one buffer, byte by byte: the state says how much of a
// define line the current line has shown so far, so a line split between
// two reads needs nothing carried over.
void CopyStamped(fw::File& in, fw::File& out, const std::string& key, const std::string& replacement) {
    static const std::string kDefine = "define";
    enum {
        beforeHash,
        beforeDefine,
        inDefine,
        beforeKey,
        inKey,
        otherLine,
        droppingOldValue
    } state = beforeHash;
    size_t matched = 0;  // characters of "define" or of the key word seen so far
    char buffer[fw::kBlockSize];
    for (;;) {
        const unsigned got = in.Read(buffer, sizeof buffer);
        unsigned unwritten = 0;  // the first byte of the buffer not yet written or dropped
        for (unsigned i = 0; i < got; ++i) {
            const char c = buffer[i];
            const bool blank = c == ' ' || c == '\t';
            switch (state) {
                case beforeHash:
                    if (!blank) state = c == '#' ? beforeDefine : otherLine;
                    break;
                case beforeDefine:
                    if (!blank) state = c == kDefine[0] ? inDefine : otherLine;
                    matched = 1;
                    break;
                case inDefine:
                    if (matched == kDefine.size())
                        state = blank ? beforeKey : otherLine;
                    else if (c == kDefine[matched])
                        ++matched;
                    else
                        state = otherLine;
                    break;
                case beforeKey:
                    if (!blank) state = c == key[0] ? inKey : otherLine;
                    matched = 1;
                    break;
                case inKey:
                    if (matched < key.size()) {
                        if (c == key[matched])
                            ++matched;
                        else
                            state = otherLine;
                    } else if (blank || c == '\r' || c == '\n') {
                        out.Write(buffer + unwritten, i - unwritten);
                        out.Write(replacement);
                        state = droppingOldValue;
                    } else {
                        state = otherLine;
                    }
                    break;
                case otherLine:
                case droppingOldValue:
                    break;
            }
            if (state == droppingOldValue) {
                if (c != '\n') {
                    unwritten = i + 1;
                    continue;
                }
                // The line feed stays, and so does everything after it.
                out.Write(buffer + i, got - i);
                if (got == sizeof buffer) fw::CopyBlocks(in, out);
                return;
            }
            if (c == '\n') state = beforeHash;
        }
        if (got < sizeof buffer) {
            out.Write(buffer + unwritten, got - unwritten);
            // A header that ends right after the key word.
            if (state == inKey && matched == key.size()) out.Write(replacement);
            return;
        }
        out.Write(buffer + unwritten, got - unwritten);
    }
}

// Stamps one header; false when it stopped with a report.
bool StampHeader(const std::string& header, const std::string& backup, const std::string& key,
                 const std::string& replacement) {
    // The backup becomes the header as it is now, replacing any older one
    // (a mod made from a stamped mod brings its parent's backups along).
    // The header itself stays where it is until it is rewritten, so a header
    // that cannot be written is still there, whole, under its own name.
    {
        fw::File current;
        fw::FileException error;
        if (current.Open(header, fw::File::modeRead, &error)) {
            fw::File saved;
            if (!fw::OpenOrReport(saved, backup, fw::File::modeCreateWrite)) return false;
            fw::CopyBlocks(current, saved);
            saved.Flush();
            saved.Close();
            current.Close();
        } else if (error.m_cause != fw::FileException::fileNotFound) {
            error.ReportError();
            return false;
        }
        // A missing header: the backup's open below reports what is missing.
    }

    fw::File in;
    if (!fw::OpenOrReport(in, backup, fw::File::modeRead)) return false;
    fw::File out;
    if (!fw::OpenOrReport(out, header, fw::File::modeCreateWrite)) return false;
    try {
        CopyStamped(in, out, key, replacement);
        out.Flush();
        out.Close();
        in.Close();
    } catch (...) {
        // A header left half written is put back from its backup; the
        // failure itself goes on to the command's report.
        out.Abort();
        in.Abort();
        CopyFileA(backup.c_str(), header.c_str(), FALSE);
        throw;
    }
    return true;
}

}  // namespace

void CTarnwickDlg::StampGameVersion(std::string directory) {
    const std::string mod = ModName(directory);
    const std::string game = directory + "\\game\\";
    if (!StampHeader(game + "g_local.h", game + "g_local.bak", "GAMEVERSION", " \"" + mod + "\"")) return;
    StampHeader(game + "bg_public.h", game + "bg_public.bak", "GAME_VERSION", "\t\t\"" + mod + "-1\"");
}
