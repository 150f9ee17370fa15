/*
 * Keeps what a build made, and from which files, as a tab-separated text in the module's vm
 * folder. Save collects the facts in a table and writes them ahead of the object and module lines,
 * which name them by position; Parse looks each number up among the facts read so far, so that
 * order is part of the format. Load sets the path that Save writes to and therefore comes first.
 * Settle works on the record in memory: it waits until recent file times are old enough and then
 * reads those files again.
 */
#include "qvmbuild/Record.h"

#include <cstdlib>

#include "qvmbuild/Batch.h"

namespace qvmbuild {

const char BuildRecord::kFileName[] = "qvmbuild.rec";

namespace {

// Parse turns down a file with any other first line, so changing this text makes existing records
// count as empty.
const char kHeading[] = "qvmbuild record 1";

// Gives at least one field, even for an empty line, so Parse may look at f[0] unchecked. Tabs side
// by side give an empty field: "O\t\t3" becomes "O", "" and "3".
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Decimal digits only, with no sign or blank; 20 is the length of the largest 64-bit value. After
// a false result `value` is not to be used: "12x" leaves 12 in it.
bool Number(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// The facts of a record are written once each, and named by number.
class FactTable {
public:
    size_t Add(const Fact& fact) {
        // The time of reading is part of the key, so one file observed at two moments makes two
        // facts. Paths differing in case alone share one, under the spelling added first.
        const std::string key = Lower(fact.path) + "\t" + (fact.exists ? fact.digest : "-") + "\t" +
                                std::to_string(fact.size) + "\t" + std::to_string(fact.time) + "\t" +
                                std::to_string(fact.read);
        auto it = m_index.find(key);
        if (it != m_index.end()) return it->second;
        m_index.emplace(key, m_facts.size());
        m_facts.push_back(fact);
        return m_facts.size() - 1;
    }
    // Written in the order of m_facts, because a fact's number is simply its place among the F
    // lines. A missing file gets "-" for its digest, which Parse turns back into an empty one.
    std::string Text() const {
        std::string text;
        for (const Fact& f : m_facts)
            text += "F\t" + std::string(f.exists ? "1" : "0") + "\t" + std::to_string(f.size) + "\t" +
                    std::to_string(f.time) + "\t" + std::to_string(f.read) + "\t" +
                    (f.exists ? f.digest : "-") + "\t" + f.path + "\r\n";
        return text;
    }

private:
    std::vector<Fact> m_facts;
    std::map<std::string, size_t> m_index;
};

// Adds the facts to the table as a side effect; facts 0 and 3 give "0,3", and no facts give an
// empty field.
std::string Indices(FactTable& table, const std::vector<Fact>& facts) {
    std::string text;
    for (const Fact& fact : facts) text += (text.empty() ? "" : ",") + std::to_string(table.Add(fact));
    return text;
}

// The reverse of Indices. An empty text is an empty list, but an empty item, as in "0,,3" or "0,",
// fails, and so does a number with no fact read before it.
bool FactsOf(const std::string& text, const std::vector<Fact>& facts, std::vector<Fact>& out) {
    out.clear();
    if (text.empty()) return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        uint64_t n = 0;
        if (!Number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), n) ||
            n >= facts.size())
            return false;
        out.push_back(facts[static_cast<size_t>(n)]);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

bool FactOf(const std::string& text, const std::vector<Fact>& facts, Fact& fact) {
    std::vector<Fact> one;
    if (!FactsOf(text, facts, one) || one.size() != 1) return false;
    fact = one[0];
    return true;
}

// One line of unknown kind, wrong field count or bad number rejects the whole text. By then
// `record` may be partly filled, and clearing it is left to Load.
bool Parse(const std::string& text, BuildRecord& record) {
    const std::vector<std::string> lines = Lines(text);
    if (lines.empty() || lines[0] != kHeading) return false;
    std::vector<Fact> facts;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        if (f[0] == "F" && f.size() == 7) {
            Fact fact;
            fact.exists = f[1] == "1";
            fact.digest = fact.exists ? f[5] : std::string();
            fact.path = f[6];
            if (!Number(f[2], fact.size) || !Number(f[3], fact.time) || !Number(f[4], fact.read))
                return false;
            facts.push_back(fact);
        } else if (f[0] == "O" && f.size() == 5) {
            ObjectEntry entry;
            entry.tools = f[2];
            entry.line = f[3];
            if (!FactOf(f[1], facts, entry.output) || !FactsOf(f[4], facts, entry.inputs)) return false;
            record.objects[Lower(entry.output.path)] = entry;
        } else if (f[0] == "M" && f.size() == 6) {
            ModuleEntry& module = record.module;
            module.hasCopy = f[2] != "-";
            module.tools = f[3];
            module.link = f[4];
            if (!FactOf(f[1], facts, module.module) ||
                (module.hasCopy && !FactOf(f[2], facts, module.copy)) ||
                !FactsOf(f[5], facts, module.objects))
                return false;
            record.hasModule = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// Reports no error: a record that is absent or unreadable ends up empty, which makes its objects
// and module out of date. The path stays set even then, so that Save can write a new one.
void BuildRecord::Load(const std::string& vmDir) {
    path = FullPath(vmDir, kFileName);
    objects.clear();
    hasModule = false;
    module = ModuleEntry();
    std::string text;
    DWORD error = 0;
    if (!ReadWhole(path, text, error) || !Parse(text, *this)) {
        // Cleared a second time because Parse may have stored entries before it met the bad line.
        objects.clear();
        hasModule = false;
        module = ModuleEntry();
    }
}

bool BuildRecord::Save(std::string& why) const {
    // Building the body is what fills the table, so table.Text() can be taken only after the last
    // Add, although it is written first.
    FactTable table;
    std::string body;
    for (const auto& object : objects) {
        const ObjectEntry& e = object.second;
        body += "O\t" + std::to_string(table.Add(e.output)) + "\t" + e.tools + "\t" + e.line + "\t" +
                Indices(table, e.inputs) + "\r\n";
    }
    if (hasModule)
        body += "M\t" + std::to_string(table.Add(module.module)) + "\t" +
                (module.hasCopy ? std::to_string(table.Add(module.copy)) : std::string("-")) + "\t" +
                module.tools + "\t" + module.link + "\t" + Indices(table, module.objects) + "\r\n";
    DWORD error = 0;
    if (ReplaceWhole(path, std::string(kHeading) + "\r\n" + table.Text() + body, error)) return true;
    why = path + " could not be written: " + SystemReason(error) + ".";
    return false;
}

// True when a fact was replaced, so the record differs from what was last saved. Covers outputs,
// the module, its copy and the linked objects, not the inputs of compiles; facts read before
// `since` are left alone.
bool Settle(BuildRecord& record, Files& files, uint64_t since) {
    std::vector<Fact*> facts;
    for (auto& object : record.objects) facts.push_back(&object.second.output);
    if (record.hasModule) {
        facts.push_back(&record.module.module);
        if (record.module.hasCopy) facts.push_back(&record.module.copy);
        for (Fact& fact : record.module.objects) facts.push_back(&fact);
    }
    // A file dated ahead is not waited for: it is read again next time.
    const uint64_t now = Now(), limit = now + 3ull * 10000000ull;
    uint64_t until = 0;
    std::vector<Fact*> racy;
    // One file can stand behind several facts, as an object's output and as a part of the link;
    // the map has it forgotten once.
    std::map<std::string, std::string> paths;
    for (Fact* fact : facts) {
        const uint64_t settled = fact->time + RacyWindow(fact->time);
        if (!fact->exists || fact->read < since || Settled(*fact) || settled > limit) continue;
        racy.push_back(fact);
        paths.emplace(Lower(fact->path), fact->path);
        if (settled > until) until = settled;
    }
    if (racy.empty()) return false;
    // File time steps are 100 ns, so 10000 make a millisecond, and the 1 rounds up: 25000 steps
    // sleep 3 ms. The limit above keeps the wait to about three seconds.
    if (until >= now) Sleep(static_cast<DWORD>((until - now) / 10000 + 1));
    // Has to come before the Observe below, which is meant to see the files as they are after the
    // wait.
    for (const auto& path : paths) files.Forget(path.second);
    bool changed = false;
    for (Fact* fact : racy) {
        const Fact& again = files.Observe(fact->path);
        // A file whose content has changed meanwhile keeps its old fact; taking the new one would
        // record something this build did not make.
        if (!again.exists || again.digest != fact->digest || !Settled(again)) continue;
        *fact = again;
        changed = true;
    }
    return changed;
}

}  // namespace qvmbuild
