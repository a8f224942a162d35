// The predator plant's skeleton, snapping and spreading, and its maker for the block manager.
#include "Source/Game/races/PredatorPlant.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCell.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <cstdlib>
#include <string>

namespace
{
// A cell with this flag takes no plant.
constexpr uint16_t kPredatorNoPlantFlag = 0x100;

const bool s_predatorMakerInstalled =
    (BlocksManager::SetPredatorPlantMaker([](World* world, const CellPos& cell, int32_t blockType) {
         return Ref<BlockInstance>(new PredatorPlant(world, cell, blockType));
     }),
     true);

const String& PickRandomPlantName(const std::vector<String>& names)
{
    return names[static_cast<size_t>(std::rand()) % names.size()];
}
} // namespace

PredatorPlant::PredatorPlant(World* world, const CellPos& cell, int32_t blockIndex) : BasePlant(world, cell, blockIndex)
{
    (void)s_predatorMakerInstalled;
    const std::vector<String> skeletons = BlockList(Prop_param1);
    if (!skeletons.empty())
        if (SpineAnimator* animator = SpineAnimator::InstanceIfExists())
            m_skeleton = animator->CreateEntity(HashString(PickRandomPlantName(skeletons)), 1);
    if (m_skeleton)
    {
        PlayAnimation(kModeIdle);
        // Neighbouring plants do not move in step.
        m_skeleton->Update(3.0f * Random::Float(), true);
    }
    m_angle = 30.0f - 60.0f * Random::Float();
    m_flip = Random::Int(2) == 1 ? 1 : 0;
}

PredatorPlant::~PredatorPlant() = default;

std::vector<String> PredatorPlant::BlockList(int32_t property) const
{
    std::vector<String> names;
    const IGameWorld* world = IGameWorld::Of(m_world);
    const BlockType* type = world ? world->GetBlockType(m_blockType) : nullptr;
    if (!type)
        return names;
    const std::string text = type->properties.GetString(static_cast<PropertyEnum>(property)).c_str();
    size_t begin = 0;
    while (begin <= text.size())
    {
        const size_t end = std::min(text.find('|', begin), text.size());
        if (end > begin)
            names.emplace_back(text.substr(begin, end - begin).c_str());
        begin = end + 1;
    }
    return names;
}

void PredatorPlant::PlayAnimation(int32_t mode)
{
    m_animationMode = mode;
    if (!m_skeleton)
        return;
    const std::vector<String> names = BlockList(mode == kModeAttack ? Prop_param3 : Prop_param2);
    if (!names.empty())
        m_skeleton->SetAnimationByName(PickRandomPlantName(names), false);
}

void PredatorPlant::Update(float dt)
{
    if (!m_skeleton)
        return;
    m_skeleton->Update(dt, false);
    if (m_skeleton->IsAnimationFinished())
        PlayAnimation(kModeIdle);
}

void PredatorPlant::OnAttack(IEnemyBase* attacker)
{
    auto* dwarf = dynamic_cast<Worker*>(attacker);
    if (!dwarf)
        return;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const auto strength = static_cast<int32_t>(level ? level->GetFloat("params/plantPredatorAttack") : 0.0f);
    const float damage = dwarf->GetBaseAttack() * kAttackShare * static_cast<float>(strength);
    if (dwarf->GetHealth() > damage + kHealthFloor)
        dwarf->ApplyDamage(nullptr, damage, 0);
    PlayAnimation(kModeAttack);
}

void PredatorPlant::GrowthCandidates(std::vector<CellPos>& out) const
{
    out.clear();
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (!world)
        return;
    for (const vec2i& offset : kNeighbourOffsets)
    {
        const CellPos n{m_cell.x + offset.x, m_cell.y + offset.y};
        if (n.y <= world->GetHorizonRow())
            continue;
        const WorldCell* cell = world->GetCell(n);
        if (!cell || cell->back < 0 || cell->front >= 0)
            continue;
        if (Water::GetWaterLevel(*m_world, n) != 0 || world->TestCellFlags(n.x, n.y, kPredatorNoPlantFlag))
            continue;
        out.push_back(n);
    }
}
