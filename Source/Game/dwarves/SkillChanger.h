// A behaviour that changes the skill values of the dwarf it is attached to (or an object above
// it): per skill a factor of the stored value that is added on top.
#pragma once

#include "Source/Game/dwarves/ISkillChanger.h"
#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>
#include <utility>
#include <vector>

class TiXmlElement;

class SkillChanger : public GameBehaviour, public ISkillChanger
{
public:
    // Reads the configuration (Load of its root element).
    void Awake() override;
    // Appends one pair per child element of "skills", in order: the element's name as a skill
    // name (0 for a name that is none) and its "value" (default 0). So
    // <skills><miner value="0.5"/></skills> adds half the stored miner value. Nothing for null.
    void Load(const TiXmlElement* node);
    // The factor of the first pair of the id, else 0.
    float GetValue(int32_t id) const override;

    const std::vector<std::pair<int32_t, float>>& GetPairs() const { return m_pairs; }

private:
    std::vector<std::pair<int32_t, float>> m_pairs;
};
