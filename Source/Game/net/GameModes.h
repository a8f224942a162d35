// The biome worlds a match of the older lobby can go to, each with a level for a war match and
// one for a friend or single match, and the order in which the lobby's search tries them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameMode
{
    // The lobby's "map" value.
    std::string name;
    std::string pvpLevel;
    std::string coopLevel;
    // The settings window's "example" tile that shows the mode.
    int32_t iconIndex = 0;
    // Whether the search tries the mode.
    bool enabled = true;
};

class GameModes
{
public:
    // Fills the list with the four modes in their fixed order and the order list with 0 to 3;
    // the settings window's changes are undone.
    static void Init();
    static std::vector<GameMode>& GetModes() { return s_modes; }
    // Positions into the mode list, in the order the search tries them.
    static std::vector<int32_t>& GetOrder() { return s_order; }
    // The first position p with start <= p < the order list's length whose mode is enabled; the
    // order list's length when there is none. An order entry naming no mode counts as disabled.
    static int32_t FirstEnabledFrom(int32_t start);
    // The mode at an order position; null outside the order list or for an entry naming no mode.
    static const GameMode* AtOrder(int32_t position);

private:
    static inline std::vector<GameMode> s_modes;
    static inline std::vector<int32_t> s_order;
};
