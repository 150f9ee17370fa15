#include "qvmbuild/Project.h"

#include "qvmbuild/Hold.h"
#include "qvmbuild/Report.h"

namespace qvmbuild {

std::string FindProgram(const std::string& name, const std::string& directory) {
    std::string file = name;
    const size_t slash = file.find_last_of("\\/");
    if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) file += ".exe";
    if (slash != std::string::npos || file.find(':') != std::string::npos) {
        const std::string path = FullPath(directory, file);
        return StateOf(path).exists ? path : std::string();
    }
    std::vector<std::string> dirs;
    if (!directory.empty()) dirs.push_back(directory);
    const std::string path = Environment("PATH");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = Trim(path.substr(start, end - start));
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
        if (!dir.empty()) dirs.push_back(dir);
        start = end + 1;
    }
    for (const std::string& dir : dirs) {
        const std::string candidate = FullPath(dir, file);
        const FileState state = StateOf(candidate);
        if (state.exists && !state.directory) return candidate;
    }
    return std::string();
}

std::string FindAssembler(const std::string& projectDir) {
    const std::string onPath = FindProgram("q3asm", std::string());
    if (!onPath.empty()) return onPath;
    const std::string beside = FullPath(projectDir, "..\\bin_nt\\q3asm.exe");
    const FileState state = StateOf(beside);
    return state.exists && !state.directory ? beside : std::string();
}

std::string ToolSignature(const std::string& name, const std::string& path) {
    if (path.empty()) return name + " not found";
    const FileState state = StateOf(path);
    if (!state.exists) return path + " missing";
    return path + " " + std::to_string(state.size) + " " + std::to_string(state.time);
}

std::vector<std::string> FolderList(const std::string& value) {
    std::vector<std::string> folders;
    const char separator = value.find(';') != std::string::npos ? ';' : ':';
    size_t start = 0;
    while (start < value.size()) {
        size_t end = value.find(separator, start);
        if (end == std::string::npos) end = value.size();
        const std::string folder = value.substr(start, end - start);
        bool seen = folder.empty();
        for (const std::string& f : folders) seen = seen || f == folder;
        if (!seen) folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

namespace {

// The parts lcc runs, whichever build it is: the original one finds
// q3cpp and q3rcc as cmd would (with LCCDIR: <LCCDIR>\cpp.exe and
// rcc.exe); the engine project's, started by its path as qvmbuild starts
// it, the ones beside itself (with LCCDIR: those in LCCDIR). The same
// parts serve lcc under its other name, q3lcc.
std::string CompilerSignature(const std::string& name, const std::string& lcc, const std::string& vmDir) {
    std::string signature = ToolSignature(name, lcc);
    std::vector<std::string> seen;
    auto add = [&](const std::string& name, const std::string& path) {
        const std::string key = Lower(path.empty() ? name : path);
        for (const std::string& s : seen)
            if (s == key) return;
        seen.push_back(key);
        signature += "; " + ToolSignature(name, path);
    };
    const std::string lccDir = Environment("LCCDIR");
    for (const std::string part : {"q3cpp", "q3rcc"}) {
        add(part, FindProgram(part, vmDir));
        if (!lcc.empty()) add(part, FullPath(DirectoryOf(lcc), part + ".exe"));
        if (!lccDir.empty()) add(part, FullPath(lccDir, part + ".exe"));
    }
    if (!lccDir.empty())
        for (const std::string part : {"cpp", "rcc"}) add(part, FullPath(lccDir, part + ".exe"));
    return signature + "; LCCDIR=" + lccDir + "; INCLUDE=" + Environment("INCLUDE");
}

// Where lcc's driver adds folders after the rule's -I ones: the original
// build "include" (with LCCDIR, <LCCDIR>\include) and the folders of
// INCLUDE; the engine project's <LCCDIR>/include. Both drivers overwrite
// LCCINPUTS' value before they split it, so it adds none. Which build runs
// cannot be told from outside: the folders of both count.
std::vector<std::string> DriverIncludes() {
    std::vector<std::string> dirs;
    const std::string lccDir = Environment("LCCDIR");
    dirs.push_back(lccDir.empty() ? std::string("include") : FullPath(lccDir, "include"));
    for (const std::string& dir : FolderList(Environment("INCLUDE"))) dirs.push_back(dir);
    return dirs;
}

// The module as q3asm names it: from the list's output line, which it reads
// in the ANSI code page, as qvmbuild does. compile.bat, which reads that
// line in the console's, passes it on, and a name that the two code pages
// spell differently would come here as another folder; its copy beside it
// moves with it.
void FollowOutputLine(const std::string& listText, Module& module) {
    for (const std::string& raw : Lines(listText)) {
        const std::string line = Trim(raw);
        if (line.compare(0, 2, "-o") != 0 || line.size() < 3 || (line[2] != ' ' && line[2] != '\t')) continue;
        std::string name = Trim(line.substr(2));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        if (name.empty()) return;
        if (Lower(name.size() >= 4 ? name.substr(name.size() - 4) : name) != ".qvm") name += ".qvm";
        const std::string named = FullPath(module.vmDir, name);
        if (Lower(named) != Lower(module.path)) module.path = named;
        return;
    }
}

void ReadModule(const Options& options, const std::string& projectDir, const ModuleArguments& given,
                Module& module, Report& report) {
    module.given = given;
    module.subDir = FullPath(projectDir, given.sub);
    module.vmDir = FullPath(module.subDir, "vm");
    module.path = FullPath(projectDir, given.module);
    const std::vector<std::string> rule = Words(given.rule);
    for (size_t i = 1; i < rule.size(); ++i) {
        module.arguments.push_back(rule[i]);
        if (rule[i].compare(0, 2, "-I") == 0 && rule[i].size() > 2)
            module.includeDirs.push_back(rule[i].substr(2));
    }
    for (const std::string& dir : DriverIncludes()) module.includeDirs.push_back(dir);
    module.batchName = options.templates ? given.sub + ".dat" : given.sub + "\\" + given.sub + ".bat";
    module.listName =
        options.templates ? "build" + given.sub + ".dat" : given.sub + "\\" + given.sub + ".q3asm";
    if (rule.empty() || given.rule.find('"') != std::string::npos) {
        report.Failed(given.sub, "the compile rule is not one qvmbuild can run: " + given.rule);
        return;
    }
    module.compiler = FindProgram(rule[0], module.vmDir);
    module.tools = CompilerSignature(rule[0], module.compiler, module.vmDir);
    module.linkOptions = Words(options.linkOptions);

    std::string batchText, listText;
    DWORD error = 0;
    const std::string batchPath = FullPath(projectDir, module.batchName);
    const std::string listPath = FullPath(projectDir, module.listName);
    if (!ReadWhole(batchPath, batchText, error) || !ReadWhole(listPath, listText, error)) {
        report.Failed(given.sub, (StateOf(batchPath).exists ? listPath : batchPath) +
                                     " could not be read: " + SystemReason(error) + ".");
        return;
    }
    // A template is the batch without its link, which the project's batch
    // adds.
    if (options.templates) batchText += "\r\nq3asm -f ../" + given.sub + "\r\n:quit\r\ncd ..";
    module.objects = ListEntries(listText);
    if (!options.templates) FollowOutputLine(listText, module);
    if (!ReadBatch(batchText, given.sub, module.batch, module.ownLine)) {
        if (options.templates) {
            report.Failed(given.sub, module.batchName +
                                         " has lines that only a batch of its own can run (line " +
                                         std::to_string(module.ownLine) + ").");
            return;
        }
        module.ownLines = true;
        module.batchText = batchText;
    }
}

}  // namespace

void Module::SaveRecord(bool now) {
    if (!now) unsaved = true;
    if (!unsaved) return;
    const unsigned long long tick = GetTickCount64();
    if (!now && tick - savedAt < 1000) return;
    std::string why;
    if (!record.Save(why)) Print(why + "\r\n");
    savedAt = tick;
    unsaved = false;
}

std::vector<FolderOutcome> Outcomes(const Project& project) {
    std::vector<FolderOutcome> outcomes;
    for (const Module& module : project.modules) {
        const std::string folder = module.Folder();
        FolderOutcome* outcome = nullptr;
        for (FolderOutcome& o : outcomes)
            if (FolderHold::Identity(o.folder) == FolderHold::Identity(folder)) outcome = &o;
        if (!outcome) {
            const std::string modDir = DirectoryOf(folder);
            const std::string game = DirectoryOf(modDir);
            outcomes.push_back({folder, game, modDir.substr(game.size() + (game.back() == '\\' ? 0 : 1))});
            outcome = &outcomes.back();
        }
        outcome->linked = outcome->linked || module.linked;
        outcome->removed = outcome->removed || module.removed;
    }
    return outcomes;
}

bool ReadProject(const Options& options, Project& project, Report& report, std::string& why) {
    project.modules.resize(options.modules.size());
    for (size_t i = 0; i < options.modules.size(); ++i)
        ReadModule(options, project.dir, options.modules[i], project.modules[i], report);
    if (options.copy.empty()) return true;
    // The module that -c copies: game's, or the one module there is.
    Module* game = project.modules.size() == 1 ? &project.modules[0] : nullptr;
    for (Module& module : project.modules)
        if (Lower(module.given.sub) == "game") game = &module;
    if (!game) {
        why = "-c names the copy of the game module, and no module is game's.";
        return false;
    }
    std::string copy = FullPath(project.dir, options.copy);
    const std::string given = FullPath(project.dir, game->given.module);
    if (Lower(DirectoryOf(copy)) == Lower(DirectoryOf(given)) && Lower(given) != Lower(game->path))
        copy = FullPath(game->Folder(), copy.substr(DirectoryOf(copy).size() + 1));
    if (Lower(copy) != Lower(game->path)) game->copy = copy;
    return true;
}

}  // namespace qvmbuild
