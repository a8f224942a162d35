// The host page's slot rules.
#include "Source/Game/net/HLK_HostSlots.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace HLK_HostSlots
{
namespace
{
// Changes only A-Z; all other bytes, including those of UTF-8 letters, stay as they are.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Compares whole parts of a comma-separated list exactly: case counts and spaces are not trimmed,
// so "a, b" holds " b" but not "b". An empty list holds nothing.
bool ListHolds(const std::string& list, const std::string& name)
{
    std::stringstream parts(list);
    std::string part;
    while (std::getline(parts, part, ','))
        if (part == name)
            return true;
    return false;
}
} // namespace

// Gives the slot a new guid on each call and overwrites the listed settings; fields not named here
// keep their values.
void ApplyEmptySlotDefaults(SlotSettings& slot, const std::string& personaName)
{
    slot.guid = HLK_Saves::MakeGuid();
    slot.hidden = false;
    slot.worldName = personaName + "`s world";
    slot.password.clear();
    slot.gameType = 0;
    slot.manaNerf = 1;
    slot.planet = "usual_medium";
    slot.playedTime = 0.0f;
    slot.maxPlayers = 5;
    slot.maxDwarfs = 10;
    slot.respawnTime = 3;
    slot.personalResourceCount = 50;
    slot.manaCount = 100;
    slot.unlimitedResources = true;
    slot.weather = "normal";
    slot.size = "normal";
    slot.techMode = 2;
    slot.difficulty = 2;
    slot.waveFrequency = 1;
}

std::pair<std::string, std::string> PlayedTimeTexts(float seconds)
{
    // A whole number of seconds; a time no clock could have run reads as none.
    const double whole =
        std::isfinite(seconds) ? std::clamp(std::floor(static_cast<double>(seconds)), 0.0, 2.0e9) : 0.0;
    const auto total = static_cast<int64_t>(whole);
    // Seconds left over are dropped: 35999 gives 9 hours with 3599 left, which is 59 minutes, so
    // "09" and "59".
    const int64_t hours = total / 3600;
    const int64_t rest = total % 3600;
    const int64_t minutes = rest / 60;
    // The limits are the last seconds that still give one digit: 35999 ends hour 9 and 599 ends
    // minute 9. At 36000 the hours read "10" without a zero.
    return {(total <= 35999 ? "0" : "") + std::to_string(hours), (rest <= 599 ? "0" : "") + std::to_string(minutes)};
}

// Trims spaces at both ends; a blank name gets a placeholder so that it is never shown empty.
std::string HostedName(const std::string& worldName)
{
    const size_t first = worldName.find_first_not_of(' ');
    if (first == std::string::npos)
        return "<...>";
    const size_t last = worldName.find_last_not_of(' ');
    return worldName.substr(first, last - first + 1);
}

int32_t WeatherCode(const std::string& weather)
{
    const std::string lower = Lower(weather);
    // Case is ignored, and any other text, an empty one too, counts as 2.
    return lower == "low" ? 0 : lower == "normal" ? 1 : 2;
}

std::vector<int32_t> TechModeChoices(int32_t gameType, bool unlimitedResources)
{
    if (gameType == 1 && unlimitedResources)
        return {3};
    return {2, 3};
}

std::vector<SizeChoice> OfferedSizes(const std::vector<SizeChoice>& sizes, const std::string& planet)
{
    std::vector<SizeChoice> offered;
    for (const SizeChoice& size : sizes)
    {
        // Exclusion is tested first, so a planet named in both lists is not offered the size.
        if (size.ios || ListHolds(size.exclude, "all") || ListHolds(size.exclude, planet))
            continue;
        // An empty include list means every planet that was not excluded.
        if (size.include.empty() || ListHolds(size.include, "all") || ListHolds(size.include, planet))
            offered.push_back(size);
    }
    return offered;
}

// Falls back to 0 when the name is not offered, and also when the list is empty, so a caller must
// check for entries before using the index. Of equal names the last one wins.
int32_t SizeIndex(const std::vector<SizeChoice>& offered, const std::string& size)
{
    int32_t index = 0;
    for (size_t i = 0; i < offered.size(); ++i)
        if (offered[i].name == size)
            index = static_cast<int32_t>(i);
    return index;
}
} // namespace HLK_HostSlots
