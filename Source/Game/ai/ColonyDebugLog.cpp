// The debug log's lines on the colony's work, each written once per subject and reason.
#include "Source/Game/ai/ColonyDebugLog.h"

#include "core/CoreServices.h"

#include <map>
#include <string>
#include <utility>

namespace
{
// The last reason noted for each subject; only filled while the log is on.
std::map<std::pair<int32_t, int64_t>, uint64_t>& Reasons()
{
    static std::map<std::pair<int32_t, int64_t>, uint64_t> reasons;
    return reasons;
}
} // namespace

bool ColonyDebugLog::Changed(Subject kind, int64_t id, uint64_t reason)
{
    if (!s_enabled)
        return false;
    const auto [it, added] = Reasons().try_emplace(std::pair<int32_t, int64_t>(kind, id), reason);
    if (added)
        return true;
    if (it->second == reason)
        return false;
    it->second = reason;
    return true;
}

void ColonyDebugLog::Write(std::string_view text)
{
    std::string line("[colony] ");
    line += text;
    CoreServices::Log(CoreServices::kInfo, line);
}

void ColonyDebugLog::Clear(Subject kind, int64_t id) { Reasons().erase(std::pair<int32_t, int64_t>(kind, id)); }

void ColonyDebugLog::Reset() { Reasons().clear(); }
