/*
 * Turns the command line into an Options value and settles how many jobs run at once. ParseOptions
 * sorts the arguments into switches and positional words in one pass, then checks what can be
 * judged only once they are all read: that the native switches go together and that the words fall
 * into threes. It stops at the first error, by which time options may be partly filled. JobCount
 * is meant to come after it, since it reads the jobs field that -j sets. Both use ParseJobs, so
 * the same limits hold wherever the number was given.
 */
#include "qvmbuild/Options.h"

#include <windows.h>

namespace qvmbuild {

const char kUsage[] =
    "usage: qvmbuild [-j N] [-c <copy of the game module>] [-r <report file>] [-l <log file>]\r\n"
    "                [-a \"<q3asm options>\"] [-t] [-R] [-n x86_64|x86 -k gcc|cl [-p]]\r\n"
    "                <sub> \"<module path>\" \"<compile rule>\" [<sub> \"<module path>\" \"<compile "
    "rule>\"]...\r\n";

namespace {

std::string BadJobs(const std::string& where, const std::string& text) {
    return where + " takes a number of jobs from 1 to " + std::to_string(kMaxJobs) + ", not \"" + text +
           "\".";
}

}  // namespace

bool ParseJobs(const std::string& text, int& jobs) {
    // Nine digits at most, so the largest value, 999999999, fits a 32-bit int and the loop below
    // cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxJobs) return false;
    // Written only on success: a refused text leaves the caller's value as it was.
    jobs = value;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Matched by prefix, so that both "-j4" and "-j 4" are taken.
        if (arg.compare(0, 2, "-j") == 0) {
            std::string value;
            if (arg.size() > 2) {
                value = arg.substr(2);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                error = "-j needs a number of jobs.";
                return false;
            }
            if (!ParseJobs(value, options.jobs)) {
                error = BadJobs("-j", value);
                return false;
            }
        } else if (arg == "-c" || arg == "-r") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = arg +
                        (arg == "-c" ? " needs the path of the copy." : " needs the name of a report file.");
                return false;
            }
            (arg == "-c" ? options.copy : options.report) = argv[++i];
        } else if (arg == "-l") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "-l needs the name of a log file.";
                return false;
            }
            options.log = argv[++i];
        } else if (arg == "-a") {
            // Only a missing value is refused here; an empty one is stored.
            if (i + 1 >= argc) {
                error = "-a needs the options of q3asm.";
                return false;
            }
            options.linkOptions = argv[++i];
        } else if (arg == "-t") {
            options.templates = true;
        } else if (arg == "-R") {
            options.noReload = true;
        } else if (arg == "-n" || arg == "-k") {
            const bool arch = arg == "-n";
            // A missing value becomes an empty string, which the check below refuses like any
            // wrong one.
            const std::string value = i + 1 < argc ? argv[++i] : "";
            if (arch ? value != "x86_64" && value != "x86" : value != "gcc" && value != "cl") {
                error =
                    arch ? "-n takes the word size of the game program, x86_64 or x86, not \"" + value + "\"."
                         : "-k takes the compiler, gcc or cl, not \"" + value + "\".";
                return false;
            }
            (arch ? options.native : options.compiler) = value;
        } else if (arg == "-p") {
            options.plainNames = true;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg + ".";
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    // The first test is true when exactly one of -n and -k was given; the second catches -p
    // without them.
    if (options.native.empty() != options.compiler.empty() ||
        (options.plainNames && options.native.empty())) {
        error = "a native build needs both -n and -k (and -p goes with them).";
        return false;
    }
    if (positional.empty() || positional.size() % 3 != 0) {
        error = "each module needs its subproject, its path and its compile rule.";
        return false;
    }
    // Six words make two modules, kept in the order given. An empty argument can get this far,
    // because the switch test above lets it through as a positional word.
    for (size_t i = 0; i < positional.size(); i += 3) {
        ModuleArguments given{positional[i], positional[i + 1], positional[i + 2]};
        if (given.sub.empty() || given.module.empty() || given.rule.empty()) {
            error = "a module's subproject, path or compile rule is empty.";
            return false;
        }
        options.modules.push_back(given);
    }
    return true;
}

bool JobCount(const Options& options, int& jobs, std::string& error) {
    if (options.jobs > 0) {
        jobs = options.jobs;
        return true;
    }
    char value[64] = {};
    const DWORD n = GetEnvironmentVariableA("QVMBUILD_JOBS", value, sizeof value);
    // The call returns the length without the terminator when the value fits, else the size it
    // needs. So 64 or more means the buffer does not hold the value, and the message cannot quote
    // it.
    if (n >= sizeof value) {
        error = "QVMBUILD_JOBS takes a number of jobs from 1 to " + std::to_string(kMaxJobs) + ".";
        return false;
    }
    // Zero means unset or empty, and both go on to the processor count.
    if (n > 0) {
        if (!ParseJobs(value, jobs)) {
            error = BadJobs("QVMBUILD_JOBS", value);
            return false;
        }
        return true;
    }
    DWORD processors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (processors == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        processors = info.dwNumberOfProcessors;
    }
    // Compared as DWORD before the cast: 2000 processors give 1024 jobs, 8 give 8.
    jobs = processors < 1                              ? 1
           : processors > static_cast<DWORD>(kMaxJobs) ? kMaxJobs
                                                       : static_cast<int>(processors);
    return true;
}

}  // namespace qvmbuild
