// The job pool: the compiles of the plan, as many at a time as there are
// places, never two that write one object. Each job's output is printed
// whole when it ends, with a count; the first failure starts no further
// job and lets running ones end. An object is written under another name
// and moved into place when whole; the record follows.
#pragma once

#include <memory>
#include <vector>

#include "qvmbuild/Plan.h"

namespace qvmbuild {

class Report;

void RunJobs(std::vector<std::unique_ptr<Job>>& jobs, int places, Files& files, Report& report);

}  // namespace qvmbuild
