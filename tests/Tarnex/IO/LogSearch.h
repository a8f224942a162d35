// Looks for a piece of text in the lines a test logger kept.
#pragma once

#include "tests/support/RecordingLogger.h"

#include <string_view>

namespace iotest
{
inline bool Has(const testsupport::RecordingLogger& log, std::u16string_view part)
{
    for (const auto& line : log.lines)
        if (line.text.find(part) != std::u16string::npos)
            return true;
    return false;
}
} // namespace iotest
