// The mod's name stamped into the game version strings of its copied
// headers, each header first saved under a backup name.
#include "app/TarnwickDlg.h"

#include <algorithm>
#include <cstring>

#include "framework/File.h"
#include "framework/Strings.h"

namespace {

// Writes `in` to `out`, with the rest of the first line that holds `key`
// replaced by `replacement`: from the end of the key word up to, and
// without, the line feed that ends the line. The key word is found
// wherever it stands (the published headers open with a licence longer
// than one block). Without the key word the copy is unchanged.
//
// One pass through one buffer. The last keyLength - 1 bytes of a block in
// which the key word was not found may be the start of a key word that the
// next read completes, so they are not written yet: they are carried over
// to the front of the buffer and the next read goes in behind them.
void CopyStamped(fw::File& in, fw::File& out, const std::string& key, const std::string& replacement) {
    enum { seekingKey, droppingOldValue, copyingRest } state = seekingKey;
    char buffer[fw::kBlockSize];
    const unsigned keyLength = static_cast<unsigned>(key.size());
    unsigned carriedOver = 0;
    for (;;) {
        const unsigned wanted = fw::kBlockSize - carriedOver;
        const unsigned got = in.Read(buffer + carriedOver, wanted);
        const bool lastRead = got < wanted;
        const char* const end = buffer + carriedOver + got;
        const char* next = buffer;  // the first byte not yet written or dropped
        carriedOver = 0;

        if (state == seekingKey) {
            const char* hit = std::search(next, end, key.begin(), key.end());
            if (hit == end) {
                const unsigned have = static_cast<unsigned>(end - buffer);
                const unsigned keep = lastRead ? 0 : std::min(have, keyLength - 1);
                out.Write(buffer, have - keep);
                std::memmove(buffer, end - keep, keep);
                carriedOver = keep;
            } else {
                next = hit + keyLength;
                out.Write(buffer, static_cast<unsigned>(next - buffer));
                out.Write(replacement);
                state = droppingOldValue;
            }
        }
        if (state == droppingOldValue) {
            next = std::find(next, end, '\n');
            if (next != end) state = copyingRest;
        }
        if (state == copyingRest) out.Write(next, static_cast<unsigned>(end - next));
        if (lastRead) return;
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
