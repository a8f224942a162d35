// The colony's experience level and experience.
// Stand-in: the level and the experience values with the refresh of the heads-up display's level
// view; experience grants, level-ups and the saved record come with the dwarves.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class IByteStream;

class CharLevels : public IInstance<CharLevels>
{
public:
    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }
    // A new colony: level 1, no experience, and the HUD's level view refreshed.
    void Reset()
    {
        m_level = 1;
        m_experience = 0.0f;
        RefreshHud();
    }
    float GetExperience() const { return m_experience; }
    void SetExperience(float experience) { m_experience = experience; }
    // Shows the level, the experience bar and the range to the next level on the HUD.
    void RefreshHud();
    // The saved record: level, experience (whole points), the experience rules' first-time flags
    // and the achievement rules' flags and counters (no rules are loaded yet: both counts 0),
    // then the end marker 0x7FFFFFFF. False when a write failed.
    bool SaveState(IByteStream& stream) const;

private:
    int32_t m_level = 1;
    float m_experience = 0.0f;
};
