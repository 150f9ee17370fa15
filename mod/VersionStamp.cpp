// The mod's name stamped into the game version strings of its copied
// headers, each header first saved under a backup name.
#include "app/TarnwickDlg.h"

#include <algorithm>
#include <cstring>

#include "framework/File.h"
#include "framework/Strings.h"

namespace {

const unsigned kBlock = 1024;
const unsigned kCreate = fw::File::modeCreate | fw::File::modeWrite;

bool OpenOrReport(fw::File& file, const std::string& name, unsigned flags) {
    fw::FileException error;
    if (file.Open(name, flags, &error)) return true;
    error.ReportError();
    return false;
}

// Copies the rest of `in` in blocks until a read comes back short; `more`
// says whether the last read filled the buffer.
void CopyRest(fw::File& in, fw::File& out, char* buffer, bool more) {
    while (more) {
        const unsigned got = in.Read(buffer, kBlock);
        out.Write(buffer, got);
        more = got == kBlock;
    }
}

// Writes `in` to `out` with the rest of the first line that holds `key`
// replaced by `replacement`: up to and without its line feed. The key word
// is found wherever it stands (the published headers open with a licence
// longer than one block); the last bytes of each block are held back so a
// key word split between two reads is found too. Without the key word the
// copy is unchanged.
void CopyStamped(fw::File& in, fw::File& out, const std::string& key, const std::string& replacement,
                 char* buffer) {
    const unsigned keyLength = static_cast<unsigned>(key.size());
    unsigned have = 0;
    bool more = true;
    for (;;) {
        if (more) {
            const unsigned want = kBlock - have;
            const unsigned got = in.Read(buffer + have, want);
            more = got == want;
            have += got;
        }
        const char* end = buffer + have;
        const char* hit = std::search(static_cast<const char*>(buffer), end, key.begin(), key.end());
        if (hit != end) {
            const unsigned afterKey = static_cast<unsigned>(hit - buffer) + keyLength;
            out.Write(buffer, afterKey);
            // Drop the old value, up to the line feed that ends its line.
            unsigned from = afterKey;
            const char* lineFeed;
            for (;;) {
                lineFeed = std::find(static_cast<const char*>(buffer) + from, end, '\n');
                if (lineFeed != end || !more) break;
                have = in.Read(buffer, kBlock);
                more = have == kBlock;
                from = 0;
                end = buffer + have;
            }
            out.Write(replacement);
            out.Write(lineFeed, static_cast<unsigned>(end - lineFeed));
            CopyRest(in, out, buffer, more);
            return;
        }
        if (!more) {
            out.Write(buffer, have);
            return;
        }
        const unsigned keep = std::min(have, keyLength - 1);
        out.Write(buffer, have - keep);
        std::memmove(buffer, buffer + have - keep, keep);
        have = keep;
    }
}

// Stamps one header; false when it stopped with a report.
bool StampHeader(const std::string& header, const std::string& backup, const std::string& key,
                 const std::string& replacement) {
    char buffer[kBlock];

    // The backup becomes the header as it is now, replacing any older one
    // (a mod made from a stamped mod brings its parent's backups along).
    // The header itself stays where it is until it is rewritten, so a header
    // that cannot be written is still there, whole, under its own name.
    {
        fw::File current;
        fw::FileException error;
        if (current.Open(header, fw::File::modeRead, &error)) {
            fw::File saved;
            if (!OpenOrReport(saved, backup, kCreate)) return false;
            CopyRest(current, saved, buffer, true);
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
    if (!OpenOrReport(in, backup, fw::File::modeRead)) return false;
    fw::File out;
    if (!OpenOrReport(out, header, kCreate)) return false;
    try {
        CopyStamped(in, out, key, replacement, buffer);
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
    const std::string mod = fw::Mid(directory, fw::ReverseFind(directory, '\\') + 1);
    const std::string game = directory + "\\game\\";
    if (!StampHeader(game + "g_local.h", game + "g_local.bak", "GAMEVERSION", " \"" + mod + "\"")) return;
    StampHeader(game + "bg_public.h", game + "bg_public.bak", "GAME_VERSION", "\t\t\"" + mod + "-1\"");
}
