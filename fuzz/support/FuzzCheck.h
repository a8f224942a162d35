// What every fuzz target shares: the abort on a broken rule and a log that stays quiet.
#pragma once

#include <cstdlib>
#include <string_view>

namespace fuzzsupport
{
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

inline void QuietLog(int, std::string_view) {}
} // namespace fuzzsupport
