# The release package: a ZIP with Tarnwick.exe and, beside it, qvmbuild.exe
# and compile.bat (setup installs them from the program's own folder, and
# writes the other templates from the game code's own lists), for each
# target in a folder of its own, and the user README at the top.
#
# A build packages its own Tarnwick.exe and qvmbuild.exe;
# TARNWICK_PACKAGE_OTHER_EXE names the other target's Tarnwick.exe, built
# separately (scripts/package.sh does both), with its qvmbuild.exe beside it.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(TARNWICK_PACKAGE_DIR x64)
  set(TARNWICK_PACKAGE_OTHER_DIR x86)
else()
  set(TARNWICK_PACKAGE_DIR x86)
  set(TARNWICK_PACKAGE_OTHER_DIR x64)
endif()
set(TARNWICK_PACKAGE_OTHER_EXE "" CACHE FILEPATH
  "Tarnwick.exe of the other target, packaged in ${TARNWICK_PACKAGE_OTHER_DIR}/")

set(TARNWICK_TEMPLATES)
list(APPEND TARNWICK_TEMPLATES ${CMAKE_CURRENT_SOURCE_DIR}/templates/compile.bat)

install(TARGETS Tarnwick qvmbuild RUNTIME DESTINATION ${TARNWICK_PACKAGE_DIR})
install(FILES ${TARNWICK_TEMPLATES} DESTINATION ${TARNWICK_PACKAGE_DIR})
if(TARNWICK_PACKAGE_OTHER_EXE)
  get_filename_component(TARNWICK_PACKAGE_OTHER_BIN ${TARNWICK_PACKAGE_OTHER_EXE} DIRECTORY)
  install(PROGRAMS ${TARNWICK_PACKAGE_OTHER_EXE} ${TARNWICK_PACKAGE_OTHER_BIN}/qvmbuild.exe
    DESTINATION ${TARNWICK_PACKAGE_OTHER_DIR})
  install(FILES ${TARNWICK_TEMPLATES} DESTINATION ${TARNWICK_PACKAGE_OTHER_DIR})
endif()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/USER-README.txt DESTINATION . RENAME README.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tarnwick)
set(CPACK_PACKAGE_VENDOR Pellory)
# The version people read is the About box's, taken from its one home; the
# version resource keeps the file version of the program.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/version.h)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/res/version.h TARNWICK_VERSION_LINE
  REGEX "^#define TARNWICK_VERSION_LINE \"Tarnwick Version [0-9.]+\"$")
string(REGEX REPLACE ".*Version ([0-9.]+)\"$" "\\1" TARNWICK_RELEASE_VERSION "${TARNWICK_VERSION_LINE}")
if(NOT TARNWICK_RELEASE_VERSION MATCHES "^[0-9.]+$")
  message(FATAL_ERROR "res/version.h: no \"Tarnwick Version <number>\" line")
endif()
set(CPACK_PACKAGE_VERSION ${TARNWICK_RELEASE_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tarnwick-${TARNWICK_RELEASE_VERSION}-windows)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarnwick: Quake III Arena mods from the game's published source")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
