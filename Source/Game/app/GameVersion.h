// The program's version text, which the crash report, the main menu and the multiplayer lobby
// show and compare.
#pragma once

#include <string>

// "1.8.003": major, minor and the build number padded to three digits. Built on first use and
// kept for the life of the process.
const std::string& FormatVersionString();
// The same text as wide text.
std::u16string FormatVersionStringW();
