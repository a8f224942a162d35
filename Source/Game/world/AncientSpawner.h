// The instance of an ancient spawner block: once a dwarf comes within its radius it wakes, lets the
// creature of its type's "spawn" param out at the cell above and turns into the block type of its
// "replace" param.
#pragma once

#include "Source/Game/world/BlockInstance.h"

#include <string>

class AncientSpawner : public BlockInstance
{
public:
    // Whether one of the registered attackable objects of the dwarves' type codes (1, 0x8C22, 41)
    // lies within the radius (in cells) of the cell; the attackable objects' registry installs it.
    using NearTest = bool (*)(const CellPos& cell, float radius);
    // Makes a creature of the kind at the cell; the creatures install it.
    using CreatureMaker = void (*)(const std::string& kind, const CellPos& cell);
    // The radius of a type without "radius".
    static constexpr float kDefaultRadius = 3.0f;

    // The radius from the type's "radius" property.
    AncientSpawner(const CellPos& cell, int32_t blockType);

    static void SetNearTest(NearTest test) { s_nearTest = test; }
    static NearTest GetNearTest() { return s_nearTest; }
    static void SetCreatureMaker(CreatureMaker maker) { s_creatureMaker = maker; }
    static CreatureMaker GetCreatureMaker() { return s_creatureMaker; }

    // Once a second: nothing when dead, on a client of the second network layer that is not set up,
    // or on a hidden cell; otherwise the spawner wakes when a dwarf is near.
    void Tick(float elapsed) override;
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        return cell == m_cell;
    }
    float GetRadius() const { return m_radius; }

private:
    float m_radius = kDefaultRadius;
    static inline NearTest s_nearTest = nullptr;
    static inline CreatureMaker s_creatureMaker = nullptr;
};
