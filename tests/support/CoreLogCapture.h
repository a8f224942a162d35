// Collects the lines logged through the core's log service while alive, for tests that check what
// was reported.
#pragma once

#include "core/CoreServices.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport
{
class CoreLogCapture
{
public:
    // The sink in place before (the engine's log, an outer capture) is put back when the capture
    // ends, so that the lines logged after it still reach it.
    CoreLogCapture() : m_previousLog(CoreServices::GetLog()), m_previous(s_current)
    {
        s_current = this;
        CoreServices::SetLog(&Record);
    }
    ~CoreLogCapture()
    {
        CoreServices::SetLog(m_previousLog);
        s_current = m_previous;
    }
    CoreLogCapture(const CoreLogCapture&) = delete;
    CoreLogCapture& operator=(const CoreLogCapture&) = delete;

    // Forgets the lines logged so far.
    void Clear()
    {
        lines.clear();
        levels.clear();
    }
    // How many lines of the level were logged.
    int Count(int level) const { return static_cast<int>(std::count(levels.begin(), levels.end(), level)); }
    // The lines that contain the text, each after its level, in the order logged.
    std::vector<std::pair<int, std::string>> Containing(std::string_view text) const
    {
        std::vector<std::pair<int, std::string>> found;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                found.emplace_back(levels[i], lines[i]);
        return found;
    }

    // The lines in the order logged, and the level of each.
    std::vector<std::string> lines;
    std::vector<int> levels;

private:
    static void Record(int level, std::string_view text)
    {
        if (!s_current)
            return;
        s_current->lines.emplace_back(text);
        s_current->levels.push_back(level);
    }

    CoreServices::LogFn m_previousLog;
    CoreLogCapture* m_previous;
    static inline CoreLogCapture* s_current = nullptr;
};
} // namespace testsupport
