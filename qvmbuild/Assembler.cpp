#include "qvmbuild/Assembler.h"

#include "qvmbuild/Paths.h"
#include "qvmbuild/Runner.h"

namespace qvmbuild {

bool RefusesVq3(const std::string& answer) {
    // The original q3asm: "Unknown option: -vq3".
    const size_t unknown = Lower(answer).find("unknown option");
    return unknown != std::string::npos && answer.find("-vq3", unknown) != std::string::npos;
}

std::string LinkCommand(const std::string& batchLinkLine, const std::string& vmDir, std::string& why) {
    why.clear();
    const std::string line = Trim(batchLinkLine);
    const size_t blank = line.find_first_of(" \t");
    const std::string program = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank);
    // Alone, the option makes the engine project's q3asm stop with "No file
    // to assemble" and the original one with "Unknown option: -vq3"; neither
    // writes anything.
    Runner runner;
    Run probe;
    probe.command = program + " -vq3";
    probe.directory = vmDir;
    if (!runner.Start(probe, why)) return batchLinkLine;
    runner.WaitOne();
    if (RefusesVq3(probe.output)) return batchLinkLine;
    return program + " -vq3" + rest;
}

}  // namespace qvmbuild
