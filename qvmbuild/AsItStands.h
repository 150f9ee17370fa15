// A subproject batch with lines of its own (a person edited it) runs as it
// stands, in cmd, one line after another, with its output as it comes. Its
// compile lines call compile.bat once a file, which names each file that
// fails in the marker that this build gives it: a file that failed fails
// the build even where the batch goes on to link the objects of before.
#pragma once

#include "qvmbuild/Project.h"

namespace qvmbuild {

class Report;

void RunAsItStands(Module& module, Report& report);

}  // namespace qvmbuild
