// A logger for tests that keeps every line it is given.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <string>
#include <vector>

namespace iotest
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
        return 0;
    }

    // Whether some line contains the text.
    bool Has(std::u16string_view part) const
    {
        for (const Line& l : lines)
            if (l.text.find(part) != std::u16string::npos)
                return true;
        return false;
    }

    std::vector<Line> lines;
};
} // namespace iotest
