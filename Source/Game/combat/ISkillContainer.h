// Something that answers for a skill value as a dwarf does: a creature behaviour that fights or
// hunts with a skill.
#pragma once

#include <cstdint>

class ISkillContainer
{
public:
    virtual ~ISkillContainer() = default;
    // The value of the skill (a skill id); 0 for a skill it does not have.
    virtual float GetSkillValue(int32_t skill) const = 0;
};
