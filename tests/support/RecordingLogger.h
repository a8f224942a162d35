// A logger for tests that keeps every line it is given with its level.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <string>
#include <vector>

namespace testsupport
{
class RecordingLogger : public Tarnex::AbstractLogger
{
public:
    struct Line
    {
        int level;
        std::u16string text;
    };

    int Log(int level, std::u16string_view text) override
    {
        lines.push_back({level, std::u16string(text)});
        return static_cast<int>(lines.size());
    }

    std::vector<Line> lines;
};
} // namespace testsupport
