// The sheep's wool and its row of the creature factory.
#include "Source/Game/races/Sheep.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
[[maybe_unused]] const bool s_sheepRow = MonstersManager::RegisterSpecies(
    "sheep", [](const String& kind, World* world) -> Creature* { return new Sheep(world, kind); });
} // namespace

Sheep::Sheep(World* world, const String& kindName) : Animal(kindName, world) { SetTypeCode(kTypeSheep); }

TiXmlElement* Sheep::LoadParams()
{
    TiXmlElement* definition = Animal::LoadParams();
    if (definition)
    {
        m_maxStage = XmlParam::ReadInt(definition, "params/growing_stage_max", 0);
        const float time = XmlParam::ReadFloat(definition, "params/growing_time", 100.0f);
        m_growingTime = time * (1.2f - 0.4f * Random::Float());
        m_stageElapsed = 0.0f;
    }
    return definition;
}

void Sheep::Update(float dt)
{
    UpdateGrowth(dt);
    Animal::Update(dt);
}

void Sheep::UpdateGrowth(float dt)
{
    if (m_stage >= m_maxStage)
    {
        // A definition may give fewer stages than the sheep starts with: it stays at the last one.
        m_stage = std::min(m_stage, m_maxStage);
        m_stageElapsed = 0.0f;
        return;
    }
    // A growing time of 0 or less (or one that is not a number) would grow every stage at once
    // with no end to the division: the wool stays as it is.
    if (!(m_growingTime > 0.0f) || !(dt > 0.0f))
        return;
    m_stageElapsed += dt;
    while (m_stageElapsed >= m_growingTime && m_stage < m_maxStage)
    {
        m_stageElapsed -= m_growingTime;
        ++m_stage;
    }
    if (m_stage >= m_maxStage)
        m_stageElapsed = 0.0f;
}

void Sheep::SetGrowingStage(int32_t stage)
{
    m_stage = stage;
    m_stageElapsed = 0.0f;
}
