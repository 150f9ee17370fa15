// The command line of qvmbuild, and how many jobs it runs at a time.
#pragma once

#include <string>
#include <vector>

namespace qvmbuild {

extern const char kUsage[];

struct Options {
    int jobs = 0;  // 0: not given with -j
    std::string copy;
    std::string report;
    std::vector<std::string> includeDirs;
    std::string sub;
    std::string module;
};

// False with `error` set (a sentence) when the command line is not one
// qvmbuild takes.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// A number of jobs as -j or QVMBUILD_JOBS gives it: a whole number from 1
// to kMaxJobs, decimal digits only. False for anything else.
const int kMaxJobs = 1024;
bool ParseJobs(const std::string& text, int& jobs);

// The number of jobs: -j, else QVMBUILD_JOBS, else the processors the
// machine has. False with `error` set when QVMBUILD_JOBS holds a bad value.
bool JobCount(const Options& options, int& jobs, std::string& error);

}  // namespace qvmbuild
