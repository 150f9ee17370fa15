// A digest of a file's content (SHA-256, as hex), by which the build record
// tells a changed file from an unchanged one whatever its time says.
#pragma once

#include <string>

namespace qvmbuild {

std::string Digest(const std::string& bytes);

}  // namespace qvmbuild
