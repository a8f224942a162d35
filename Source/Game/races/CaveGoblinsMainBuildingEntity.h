// The main building of a cave goblin village: the village lives while it stands. It shows the
// village's skin, and when destroyed the village's store falls out at the village centre.
#pragma once

#include "Source/Game/races/CaveGoblinsBuildingEntity.h"

#include <cstdint>

class CaveGoblinsMainBuildingEntity : public CaveGoblinsBuildingEntity
{
public:
    // The building's frame; then, until it has a skin, it takes its village's (drawing one from
    // the template's "skins_count" when the village has none) and shows the skeleton skin of
    // that number plus one.
    void Update(float dt) override;
    // The village store falls out at the village centre, then the building's own contents.
    bool OnCrash() override;

    int32_t GetSkinIndex() const { return m_skin; }

private:
    // Not saved.
    int32_t m_skin = -1;
};
