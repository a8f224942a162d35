// Makes any game object an attackable building: an attackable behaviour whose health, type,
// hostility and clan come from its configuration, which gives its object a health bar and lets
// the object fall once its health is used up.
#pragma once

#include "Source/Game/combat/EnemyGameBehaviour.h"

#include <cstdint>

class BaseBuildingBehaviour : public EnemyGameBehaviour
{
public:
    // The health of a configuration without "healt" or with "healt" 0.
    static constexpr float kDefaultHealth = 10.0f;
    // The configuration of the health bar it adds.
    static constexpr const char* kHealthBarConfig = "EnergyUI_Construction.xml";

    BaseBuildingBehaviour();

    int32_t GetType() const override { return m_type; }
    int32_t GetHostility() const override { return m_hostility; }
    int32_t GetClan() const override { return m_clan; }

    // Reads the configuration: health and maximum health from "healt", the type from "id" (a
    // target-kind name; one without a code keeps the type), "hostility" ("neutral" 4, "harmless" 8,
    // any other text 2) and "clan" ("dwarfs" 1, "other" 4, any other text 2), compared exactly; an
    // empty text keeps the value. Marks the owner an enemy and an item (layer bits 0x8 and 0x2).
    void Awake() override;
    // Adds a health bar (an "EnergyUIBehaviour" with "EnergyUI_Construction.xml") to an object that
    // has none yet.
    void Start() override;
    // The attackable behaviour's update; a building whose health is used up destroys its object.
    void Update(float dt) override;

private:
    int32_t m_type = 0x1000;
    int32_t m_hostility = 8;
    int32_t m_clan = 4;
};
