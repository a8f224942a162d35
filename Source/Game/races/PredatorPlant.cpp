// The predator plant's skeleton, snapping and spreading, and its maker for the block manager.
#include "Source/Game/races/PredatorPlant.h"

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/CreepPlantsManager.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCell.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engDraw.h"

#include <cstdlib>
#include <string>

namespace
{
// A cell with this flag takes no plant.
constexpr uint16_t kPredatorNoPlantFlag = 0x100;

// The initialiser is a comma expression run during static initialisation: it hands over the block
// maker, the sprouting routine and the new-game reset in turn, and its last operand, true, becomes
// the value. The constructor mentions the constant only to count it as used.
const bool s_predatorMakerInstalled =
    (BlocksManager::SetPredatorPlantMaker([](World* world, const CellPos& cell, int32_t blockType) {
         return Ref<BlockInstance>(new PredatorPlant(world, cell, blockType));
     }),
     CreepPlantsManager::SetPredatorSeeder(&PredatorPlant::UpdateSpawning),
     MonstersManager::RegisterNewGameReset(&PredatorPlant::ResetSpawning), true);

// The sprouting's process-wide state: the timer, whether a chosen cell waits and which.
float s_spawnTimer = PredatorPlant::kFirstSpawnSeconds;
// Between calls this is 0: UpdateSpawning sets it when it picks a cell and clears it again before
// it returns, whether or not the placing worked.
uint8_t s_spawnPending = 0;
CellPos s_spawnCell;
// The scan's list, kept so that a scan allocates nothing once it has grown.
std::vector<CellPos> s_spawnCells;

// The list must not be empty, since the index is a remainder by its size. The result refers into
// the caller's vector, so that vector has to outlive its use.
const String& PickRandomPlantName(const std::vector<String>& names)
{
    return names[static_cast<size_t>(std::rand()) % names.size()];
}
} // namespace

PredatorPlant::PredatorPlant(World* world, const CellPos& cell, int32_t blockIndex) : BasePlant(world, cell, blockIndex)
{
    (void)s_predatorMakerInstalled;
    const std::vector<String> skeletons = BlockList(Prop_param1);
    // An empty list or an absent animator leaves m_skeleton null. The plant still works then:
    // Update does nothing and Draw falls back to the block's picture.
    if (!skeletons.empty())
        if (SpineAnimator* animator = SpineAnimator::InstanceIfExists())
            m_skeleton = animator->CreateEntity(HashString(PickRandomPlantName(skeletons)), 1);
    if (m_skeleton)
    {
        // The idle animation is started first, so that the random advance of up to 3 seconds below
        // applies to it.
        PlayAnimation(kModeIdle);
        // Neighbouring plants do not move in step.
        m_skeleton->Update(3.0f * Random::Float(), true);
    }
    // A draw of 0 leans the plant 30 degrees, 0.5 leaves it upright and values near 1 approach
    // -30.
    m_angle = 30.0f - 60.0f * Random::Float();
    m_flip = Random::Int(2) == 1 ? 1 : 0;
    m_drawsCell = 1;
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
    // Splits at each '|' and drops empty names: "a||b" gives "a" for positions 0 to 1, skips the
    // empty piece at 2, then takes "b" from 3 to the end at 4. Begin then becomes 5 and the loop
    // stops. An empty text passes once and adds nothing.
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
    // The mode is recorded before the skeleton test, so GetAnimationMode answers even for a plant
    // without one.
    m_animationMode = mode;
    if (!m_skeleton)
        return;
    // Any mode other than kModeAttack takes the idle list. With an empty list the skeleton keeps
    // the animation it has.
    const std::vector<String> names = BlockList(mode == kModeAttack ? Prop_param3 : Prop_param2);
    if (!names.empty())
        m_skeleton->SetAnimationByName(PickRandomPlantName(names), false);
}

void PredatorPlant::Update(float dt)
{
    if (!m_skeleton)
        return;
    const Scale* scale = Scale::InstanceIfExists();
    const Frustum* frustum = Frustum::InstanceIfExists();
    if (scale && scale->IsCloseZoom() && frustum && frustum->IsCellVisible(vec2i(m_cell.x, m_cell.y)))
        m_skeleton->Update(dt, false);
    // Idle animations follow one another through this test, and an attack returns to idle here
    // too. Out of sight or zoomed out the frame stands still, so an unfinished attack goes on once
    // the cell is seen again.
    if (m_skeleton->IsAnimationFinished())
        PlayAnimation(kModeIdle);
}

void PredatorPlant::Draw(float x, float y, int32_t pass)
{
    const Frustum* frustum = Frustum::InstanceIfExists();
    if (pass != kDrawPass || !frustum || !frustum->IsCellVisible(vec2i(m_cell.x, m_cell.y)))
        return;
    const IGameWorld* game = IGameWorld::Of(m_world);
    IVegetationHost* host = IVegetationHost::Get();
    const Scale* scale = Scale::InstanceIfExists();
    if (!game || !host || !m_world)
        return;
    const float cs = static_cast<float>(game->GetCellSize());
    if (m_skeleton && scale && scale->IsCloseZoom())
    {
        const Color3i light = host->GetLightAtCell(*m_world, m_cell, m_blockType);
        engDraw::Instance()->SetColorRGBA(light.r, light.g, light.b, 255);
        const float zoom = Scale::GetZoom();
        m_skeleton->SetScale(zoom);
        // The position is scaled by the zoom here, while the picture below is passed unscaled.
        // With 60-unit cells, column 10, x of -300 and zoom 2, the centre is (10.5 * 60 - 300) * 2
        // = 660.
        m_skeleton->Draw(vec2f(((static_cast<float>(m_cell.x) + 0.5f) * cs + x) * zoom,
                               ((static_cast<float>(m_cell.y) + 0.5f) * cs + y) * zoom),
                         m_flip != 0, m_angle);
        return;
    }
    if (game->GetBlockType(m_blockType))
    {
        const Color3i light = host->GetLightAtCell(*m_world, m_cell, m_blockType);
        engDraw::Instance()->SetColorRGBA(light.r, light.g, light.b, 255);
        host->DrawCellPicture(*m_world, m_cell, m_blockType, static_cast<float>(m_cell.x) * cs + x,
                              static_cast<float>(m_cell.y) * cs + y, cs, cs);
    }
}

void PredatorPlant::OnAttack(IEnemyBase* attacker)
{
    // The cast also yields null for a null attacker, so that case ends here as well.
    auto* dwarf = dynamic_cast<Worker*>(attacker);
    if (!dwarf)
        return;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // The setting is cut to a whole number: 5.9 counts as 5. A base attack of 10 then gives 10 *
    // 0.03 * 5 = 1.5 damage. Without a level the strength is 0, but the plant still snaps.
    const auto strength = static_cast<int32_t>(level ? level->GetFloat("params/plantPredatorAttack") : 0.0f);
    const float damage = dwarf->GetBaseAttack() * kAttackShare * static_cast<float>(strength);
    // A blow that would leave too little health is dropped whole, not reduced: 1.5 damage needs
    // more than 1.7 health.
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
        // The horizon row itself is refused here, whereas CollectSpawnCells starts on it.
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

bool PredatorPlant::PlacePredatorAt(const CellPos& cell)
{
    IVegetationHost* host = IVegetationHost::Get();
    // Being static, this has no plant to take a world from and works on the current one.
    World* world = CurrentWorld;
    if (!host || !world)
        return false;
    const int32_t predator = host->FindBlockTypeIndex(*world, kSpawnBlock);
    if (predator < 0)
        return false;
    // The block goes into the grid before OnBlockPlaced is told about it.
    host->SetFrontBlock(*world, cell, predator, true);
    host->OnBlockPlaced(*world, cell, predator);
    return true;
}

void PredatorPlant::CollectSpawnCells(std::vector<CellPos>& out)
{
    out.clear();
    World* world = CurrentWorld;
    const IGameWorld* game = IGameWorld::Of(world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!game || !host)
        return;
    // The lower bound guards against a negative horizon. With the horizon at 20 and a height of
    // 100, rows 20 to 98 are scanned.
    for (int32_t y = std::max(game->GetHorizonRow(), 0); y < game->GetHeight() - 1; ++y)
        for (int32_t x = 0; x < game->GetWidth(); ++x)
        {
            const WorldCell* cell = game->GetCell(x, y);
            if (!cell || cell->back < 0 || cell->front >= 0 || (cell->flags & kSpawnRefusedFlags) != 0)
                continue;
            const CellPos c{x, y};
            const vec2i at(x, y);
            // The light, room and boost tests come after the plain cell tests, so they run only
            // for cells that could hold a block.
            if (!GroundShaping::IsCompletelyDark(*world, at) || GroundShaping::IsHouseCell(*world, at) ||
                host->IsNearBoost(*world, c, kBoostDistanceSq))
                continue;
            out.push_back(c);
        }
}

void PredatorPlant::UpdateSpawning(float dt)
{
    s_spawnTimer -= dt;
    CreepPlantsManager* plants = CreepPlantsManager::InstanceIfExists();
    if (s_spawnTimer <= 0.0f)
    {
        s_spawnPending = 0;
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        // The timer is set anew, not added to, so an overshoot below 0 is not carried into the
        // next interval.
        s_spawnTimer = static_cast<float>(level ? level->GetInt("params/plantPredatorSpawnTime") : 100);
        std::vector<CellPos>& cells = s_spawnCells;
        CollectSpawnCells(cells);
        // Draws cells at random and erases each refused one, so no cell is tried twice and the
        // loop ends even when every cell is cooling down.
        while (!cells.empty())
        {
            const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(cells.size())));
            if (!plants || !plants->IsNearCooldown(cells[pick]))
            {
                s_spawnCell = cells[pick];
                s_spawnPending = 1;
                break;
            }
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
    if (!s_spawnPending)
        return;
    // The tests run left to right, so nothing is placed unless the manager exists and accepts the
    // cell. A refusal shortens the wait to 2 seconds, after which a fresh scan picks again. When
    // the scan found no cell at all, the full interval stands.
    if (!plants || !plants->CanPlaceAt(s_spawnCell) || !PlacePredatorAt(s_spawnCell))
        s_spawnTimer = kSpawnRetrySeconds;
    s_spawnPending = 0;
}

float PredatorPlant::GetSpawnTimer() { return s_spawnTimer; }

void PredatorPlant::SetSpawnTimer(float seconds)
{
    // Negative or zero seconds make the next UpdateSpawning scan at once.
    s_spawnTimer = seconds;
    s_spawnPending = 0;
}

void PredatorPlant::ResetSpawning()
{
    s_spawnTimer = kFirstSpawnSeconds;
    s_spawnPending = 0;
    s_spawnCell = CellPos{};
}
