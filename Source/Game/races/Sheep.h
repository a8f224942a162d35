// The sheep: a grazing animal whose wool grows in stages over time and which the dwarves shear.
// Stand-in: an animal built with its world, with its wool stages, their growth and the shearing
// answers; its grazing walks, stage skins, network stage and own record come with the species
// (until then a loaded sheep starts again at stage 1).
#pragma once

#include "Source/Game/creatures/Animal.h"

class Sheep : public Animal
{
public:
    static constexpr int32_t kTypeSheep = 0x4C05;

    Sheep(World* world, const String& kindName);

    // The animal's keys, then "params/growing_stage_max" (0) and "params/growing_time" (100 s,
    // drawn between 80% and 120% of it for each sheep).
    TiXmlElement* LoadParams() override;
    // The wool grows, then the animal's frame.
    void Update(float dt) override;

    // The wool grows one stage per growing time up to the last stage; a partial stage carries
    // over.
    void UpdateGrowth(float dt);
    // Shearing sets 0: the wool is gone and grows again from there.
    void SetGrowingStage(int32_t stage);
    int32_t GetGrowingStage() const { return m_stage; }
    int32_t GetMaxStage() const { return m_maxStage; }
    float GetGrowingTime() const { return m_growingTime; }
    // The kind may be cut and the wool is at its last stage.
    bool CanBeShorn() const { return CanBeCut() && m_stage == m_maxStage; }

private:
    int32_t m_stage = 1;
    int32_t m_maxStage = 1;
    float m_growingTime = 1.0f;
    // Seconds grown into the current stage.
    float m_stageElapsed = 0.0f;
};
