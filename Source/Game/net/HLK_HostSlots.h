// The host page's rules for a multiplayer save slot, apart from the window: the settings an
// empty slot starts with, the played-time texts of the slot list, the world name as it is hosted,
// the weather code the session carries, the technology modes a slot may choose and the world
// sizes offered for a planet.
#pragma once

#include "Source/Game/net/HLK_Saves.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace HLK_HostSlots
{
// An empty slot's settings: a new guid, the world named after the player ("%1`s world"), no
// password, survival on "usual_medium", 5 players, 10 dwarves, respawn 3, 50 personal resources,
// 100 mana, unlimited resources, normal weather and size, the technology tree, normal
// difficulty and wave frequency 1; the empty and name-pending marks stay as they were.
void ApplyEmptySlotDefaults(SlotSettings& slot, const std::string& personaName);
// The hours and minutes of a played time as the slot list shows them ("01" and "02" for 3725 s).
std::pair<std::string, std::string> PlayedTimeTexts(float seconds);
// The world name without its leading and trailing blanks; "<...>" when nothing is left.
std::string HostedName(const std::string& worldName);
// 0 for "low", 1 for "normal" (either in any letter case), 2 for any other weather.
int32_t WeatherCode(const std::string& weather);
// The technology modes offered: only the opened tree (3) for a creative world with unlimited
// resources, else the tree (2) and the opened tree (3).
std::vector<int32_t> TechModeChoices(int32_t gameType, bool unlimitedResources);

// One child of the data's "sizes" element.
struct SizeChoice
{
    std::string name;
    std::string local;
    std::string include;
    std::string exclude;
    bool ios = false;
};
// The sizes offered for the planet, in data order: none marked "ios"; none whose exclude list
// holds "all" or the planet; of the rest those whose include list is empty or holds "all" or
// the planet.
std::vector<SizeChoice> OfferedSizes(const std::vector<SizeChoice>& sizes, const std::string& planet);
// The index of the last offered size named so, else 0.
int32_t SizeIndex(const std::vector<SizeChoice>& offered, const std::string& size);
} // namespace HLK_HostSlots
