// The version that people read: the About box shows this line, and the
// release package is named after the number in it (cmake/Package.cmake
// reads it from here).
#pragma once

#define TARNWICK_VERSION_LINE "Tarnwick Version 2.0"
