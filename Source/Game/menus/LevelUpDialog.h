// The window that announces a new colony level, on the layout "level_up". It gives the colony the
// level's rewards: the initial-equipment entries of the level on the current planet type.
// Stand-in: keeps the rewards it gave for display; showing them comes with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class LevelUpDialog : public Dialog
{
public:
    struct Reward
    {
        std::string name;
        int32_t resource = -1;
        // Each given resource is listed once, with amount 1.
        int32_t amount = 1;
    };

    // Gives the level's rewards (GiveLevelRewards).
    explicit LevelUpDialog(int32_t level);

    int32_t GetLevel() const { return m_level; }
    const std::vector<Reward>& GetRewards() const { return m_rewards; }

    // For every entry of the level: an entry naming no resource of the world is skipped; the
    // recipe is opened when the entry says so, its count goes into the stock, and a quick slot
    // from 0 to 17 holds the resource. The given resources, in table order.
    static std::vector<Reward> GiveLevelRewards(int32_t level);

private:
    int32_t m_level;
    std::vector<Reward> m_rewards;
};
