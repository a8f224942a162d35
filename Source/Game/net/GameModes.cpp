// The game-mode list and its search order.
#include "Source/Game/net/GameModes.h"

void GameModes::Init()
{
    s_modes.clear();
    s_modes.push_back({"biome", "levels/biome_pvp.xml", "levels/biome_coop.xml", 1, true});
    s_modes.push_back({"beetles", "levels/biome_beetles_pvp.xml", "levels/biome_beetles_coop.xml", 3, true});
    s_modes.push_back({"l1", "levels/l1_pvp.xml", "levels/l1_coop.xml", 0, true});
    s_modes.push_back({"l4", "levels/l4_pvp.xml", "levels/l4_coop.xml", 2, true});
    s_order.clear();
    // Runs after the modes are added, because the order takes its length from their number.
    for (int32_t p = 0; p < static_cast<int32_t>(s_modes.size()); ++p)
        s_order.push_back(p);
}

// Both indices are checked because GetOrder hands out the list for changing, so an entry may hold
// any number. The pointer leads into s_modes and is invalid after the next Init.
const GameMode* GameModes::AtOrder(int32_t position)
{
    if (position < 0 || position >= static_cast<int32_t>(s_order.size()))
        return nullptr;
    const int32_t mode = s_order[static_cast<size_t>(position)];
    return mode >= 0 && mode < static_cast<int32_t>(s_modes.size()) ? &s_modes[static_cast<size_t>(mode)] : nullptr;
}

// A negative start counts as 0. With the default order and only the mode at 1 disabled, start 1
// gives 2.
int32_t GameModes::FirstEnabledFrom(int32_t start)
{
    const int32_t length = static_cast<int32_t>(s_order.size());
    for (int32_t p = start < 0 ? 0 : start; p < length; ++p)
        if (const GameMode* mode = AtOrder(p); mode && mode->enabled)
            return p;
    return length;
}
