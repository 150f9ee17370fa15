/*
 * Finds out whether a q3asm takes -vq3 by running it once with that option and searching what it
 * printed for a refusal.
 */
#include "qvmbuild/Assembler.h"

#include "qvmbuild/Paths.h"
#include "qvmbuild/Runner.h"

namespace qvmbuild {

bool RefusesVq3(const std::string& answer) {
    // The original q3asm: "Unknown option: -vq3".
    const size_t unknown = Lower(answer).find("unknown option");
    // The option must follow the phrase, so a "-vq3" printed earlier does not count alone.
    return unknown != std::string::npos && answer.find("-vq3", unknown) != std::string::npos;
}

bool TakesVq3(const std::string& program, const std::string& directory, std::string& why) {
    why.clear();
    Runner runner;
    Run probe;
    probe.program = program;
    probe.command = "\"" + program + "\" -vq3";
    probe.directory = directory;
    if (!runner.Start(probe, why)) return false;
    runner.WaitOne();
    return !RefusesVq3(probe.output);
}

}  // namespace qvmbuild
