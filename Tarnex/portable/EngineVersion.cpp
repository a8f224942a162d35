// Text forms of the engine version.
#include "Tarnex/portable/EngineVersion.h"

#include <fmt/format.h>

namespace Tarnex
{
// Formats the version bytes as text, in hexadecimal for the full form and in decimal for the short
// one.
std::string EngineVersion::FullText() const { return fmt::format("{:x}.{:x}.{:x}.{:x}", major, minor, patch, build); }

std::string EngineVersion::ShortText() const
{
    std::string s = fmt::format("{}.{}", major, minor);
    if (patch || build)
        s += fmt::format(".{}", patch);
    if (build)
        s += fmt::format(".{}", build);
    return s;
}
} // namespace Tarnex
