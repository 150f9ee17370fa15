// The messages of setup as the person reads them, for the tests of setup in
// process and through the real window.
#pragma once

namespace tarnwick_test {

// Holds the setup messages as whole strings, which ExpectMessage would compare character for
// character, so spacing and punctuation count.
inline constexpr char kNoGame[] =
    "Warning: Quake III Arena not detected on system! You must have game installed in order to use this "
    "application!";
inline constexpr char kNoSource[] =
    "Warning: Quake III Source not detected on system! You must have the source installed in order to use "
    "this application!";
// Has two spaces after the first full stop and one before the colon; both are part of the text.
inline constexpr char kNotice[] =
    "Tarnwick will be altering your Autoexec.bat file.  A backup file will be created : Autoexec.cps";
inline constexpr char kReboot[] =
    "Your machine now needs to be rebooted manually in order for Tarnwick to work properly";
inline constexpr char kNoVcVars[] =
    "Specified VcVars32.bat file does not exist. Tarnwick will not work properly without the correct path to "
    "the file";
// Adjacent literals are joined with nothing between them, so the space that ends the first piece
// is needed.
inline constexpr char kNoMsvcDir[] =
    "Specified VcVars32.bat file does not set MSVCDir= in its first 1024 bytes. Tarnwick will not work "
    "properly without the correct path to the file";
// inline gives the constant one definition even when several test files include this header.
inline constexpr char kNoGameDirectory[] =
    "Give the directory where Quake III Arena is installed: Tarnwick writes each mod's launcher and its "
    "compiled modules there.";

}  // namespace tarnwick_test
