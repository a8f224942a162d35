// A hero power: the hero plants a tree where it stands, again and again.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class World;

class HeroGirlNatureBehaviour : public GameBehaviour
{
public:
    // Seconds before a failed planting is tried again; the least water in fifths that refuses a
    // tree.
    static constexpr float kRetrySeconds = 5.0f;
    static constexpr int32_t kWaterFifths = 2;

    HeroGirlNatureBehaviour();
    ~HeroGirlNatureBehaviour() override;

    void Awake() override;
    // A tree every "tree_interval" seconds (the first at once); a failed try is made again 5
    // seconds later.
    void Update(float dt) override;

    // Plants a tree at the cell when the rules allow one; whether one was planted.
    static bool PlantTree(World& world, int32_t cx, int32_t cy);

    float GetTimer() const { return m_treeTimer; }
    float GetInterval() const { return m_treeInterval; }

private:
    float m_treeInterval = 40.0f;
    float m_treeTimer = 0.0f;
};
