// The link line that makes q3asm write the module header every game program
// loads. The engine project's q3asm writes a newer header unless given
// -vq3, which the original game refuses ("has bad header"); the original
// q3asm writes the original header and stops at -vq3 as an unknown option.
// Which one the batch's line runs is asked of q3asm itself.
#pragma once

#include <string>

namespace qvmbuild {

// The command to run in `vmDir` for the batch's link line ("q3asm -f
// ../<sub>"): with -vq3 for a q3asm that takes it, else the line as it
// stands. q3asm is asked by running "q3asm -vq3" in `vmDir` through cmd, as
// the link line itself runs, so it is the program the link will find.
// `why` says why the line was left as it stands when q3asm could not be
// asked; it is empty otherwise.
std::string LinkCommand(const std::string& batchLinkLine, const std::string& vmDir, std::string& why);

// Whether q3asm's answer to "q3asm -vq3" refuses the option.
bool RefusesVq3(const std::string& answer);

}  // namespace qvmbuild
