// The module header every game program loads. The engine project's q3asm
// writes a newer header unless given -vq3, and the original game refuses
// that one ("has bad header"); the original q3asm writes the original
// header and stops at -vq3 as an unknown option. Which one links is asked
// of q3asm itself.
#pragma once

#include <string>

namespace qvmbuild {

// Whether the q3asm at `program` takes -vq3: it is run with that option
// alone in `directory`, where neither build writes anything (the engine
// project's stops with "No file to assemble", the original one with
// "Unknown option: -vq3"). Any answer but a refusal counts as taking it: a
// wrong guess then fails the link aloud, where the other one would leave a
// module the original game refuses. False with `why` when it could not be
// started.
bool TakesVq3(const std::string& program, const std::string& directory, std::string& why);

// Whether q3asm's answer to "q3asm -vq3" refuses the option.
bool RefusesVq3(const std::string& answer);

}  // namespace qvmbuild
