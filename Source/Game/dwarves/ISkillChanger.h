// Something attached to a dwarf (or below it) that changes its skill values: the factor of the
// stored value that it adds for a skill.
#pragma once

#include <cstdint>

class ISkillChanger
{
public:
    virtual ~ISkillChanger() = default;
    // The factor for the skill id; 0 when it changes nothing of that skill.
    virtual float GetValue(int32_t id) const = 0;
};
