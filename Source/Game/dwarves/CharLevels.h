// The colony's experience level and experience.
// Stand-in: the level and the experience values with the refresh of the heads-up display's level
// view; experience grants, level-ups and the saved record come with the dwarves.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class CharLevels : public IInstance<CharLevels>
{
public:
    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }
    float GetExperience() const { return m_experience; }
    // Shows the level, the experience bar and the range to the next level on the HUD.
    void RefreshHud();

private:
    int32_t m_level = 1;
    float m_experience = 0.0f;
};
