// Narrow printf-style formatting of short texts (file names with a number, labels) into one
// buffer shared by every caller, returned as a string of its own.
#pragma once

#include <string>

// The formatted text, cut to 4095 bytes; main thread only, as the buffer is shared.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
