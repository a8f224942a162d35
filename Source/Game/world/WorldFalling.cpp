// Blocks that lose their support: the fall checks that start a fall or a slide, the falling
// blocks that drop one cell at a time and land, the blocks shown moving between two cells, and
// the host's falling-block message that keeps the peers in step.
#include "Source/Game/world/World.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldLighting.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace
{
constexpr uint8_t kFallingMessage = 48;
constexpr size_t kFallingMessageSize = 25;
// Cells a second a block falls.
constexpr float kFallSpeed = 6.0f;
// The waits of a fall: sand and snow after a dig nearby, any block otherwise, and a snow block
// over a creature.
constexpr float kSlowWait = 10.0f;
constexpr float kQuickWait = 0.1f;
constexpr float kCreatureWait = 5.0f;
// A chain of falls reaches this many rows from the row where it started, less one.
constexpr int32_t kChainRows = 4;
constexpr int32_t kWarningLayer = 13;
constexpr int32_t kSteamLayer = 97;
constexpr float kSteamLife = 2.0f;
constexpr int32_t kFadeExtraSeconds = 3;
// A block lands in water this deep (in fifths) puts its light out.
constexpr int32_t kDrowningWater = 2;
constexpr uint32_t kAllJobs = 0x6ffff;

void StopEffect(int32_t effect)
{
    if (effect >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(effect);
}

void FadeEffect(int32_t effect)
{
    if (effect >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->StopWithFade(effect, 0, kFadeExtraSeconds);
}

int32_t StartEffect(const char* name, const vec2f& position, float lifeTime, int32_t layer)
{
    return Effecter::Instance()->Play(name, &position, true, false, lifeTime, layer, 0.0f, false, true, 0.0f, 0.0f);
}

void PutInt(std::array<uint8_t, kFallingMessageSize>& buffer, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        buffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t ReadWord(const uint8_t* data, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return v;
}

void SendFallingMessage(const WorldFallingBlock& block)
{
    std::array<uint8_t, kFallingMessageSize> message{};
    message[0] = kFallingMessage;
    PutInt(message, 1, static_cast<uint32_t>(block.source.x));
    PutInt(message, 5, static_cast<uint32_t>(block.source.y));
    PutInt(message, 9, static_cast<uint32_t>(block.target.x));
    PutInt(message, 13, static_cast<uint32_t>(block.target.y));
    PutInt(message, 17, std::bit_cast<uint32_t>(block.timer));
    PutInt(message, 21, static_cast<uint32_t>(block.blockIndex));
    NetworkHelper::SendMessage(message.data(), message.size(), false);
}

bool IsIceOrSnow(const BlockType& type) { return type.HasProperty(Prop_ice) || type.HasProperty(Prop_snow); }
} // namespace

bool World::IsFreeForFall(int32_t x, int32_t y) const
{
    const CellPos below{x, y + 1};
    if (!IsInside(below))
        return false;
    for (const WorldFallingBlock& block : m_edits.fallingBlocks)
        if (!block.dropped && block.source == below)
            return true;
    // Lava is no floor: a block falls into it and is lost there.
    if (GetFrontBlock(below.x, below.y) && !Water::IsLavaCell(*this, below))
        return false;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && !entity->IsDestroyed() && entity->GetCellPos() == vec2i(below.x, below.y) &&
            !entity->IsFalling() && !entity->HasProperty(Prop_magic_portal))
            return false;
    return true;
}

const WorldFallingBlock* World::FindFallingBlockFrom(const CellPos& source) const
{
    for (const WorldFallingBlock& block : m_edits.fallingBlocks)
        if (!block.dropped && block.source == source)
            return &block;
    return nullptr;
}

void World::RemoveFallingBlocksFrom(const CellPos& source)
{
    std::vector<WorldFallingBlock>& list = m_edits.fallingBlocks;
    for (size_t i = 0; i < list.size();)
    {
        WorldFallingBlock& block = list[i];
        if (block.dropped || !(block.source == source))
        {
            ++i;
            continue;
        }
        FadeEffect(block.effect);
        block.effect = -1;
        // The falling step is walking the list: it drops the record itself.
        if (m_edits.fallingStep)
        {
            block.dropped = 1;
            ++i;
            continue;
        }
        block = list.back();
        list.pop_back();
    }
}

void World::UpdateFallingBlocks(float dt)
{
    std::vector<WorldFallingBlock>& list = m_edits.fallingBlocks;
    const bool peer = GameSession::IsNetworkGame() && !GameSession::IsNetworkPeerWithLobby();
    // Nothing appends to the list while it is walked (only the fall checks below do), so the
    // record stays where it is during its step; a destruction on the way only marks records.
    m_edits.fallingStep = 1;
    for (size_t i = 0; i < list.size();)
    {
        const bool done =
            list[i].dropped || (peer ? StepFallingBlockOnPeer(list[i], dt) : StepFallingBlock(list[i], dt));
        if (done || list[i].dropped)
        {
            // The last record takes its place and is examined next.
            list[i] = list.back();
            list.pop_back();
            continue;
        }
        ++i;
    }
    m_edits.fallingStep = 0;
    UpdateMovingBlocks(dt);
    RunFallChecks();
}

bool World::StepFallingBlock(WorldFallingBlock& block, float dt)
{
    // A fall whose way down is taken again is called off; the block is examined anew. A slide is
    // tested against its own target (the cell straight below it is taken, which is why it slides).
    if (!IsFreeForFall(block.target.x, block.target.y - 1))
    {
        AddCellEffect(CellToIndex(block.source.x, block.source.y), 0, 0, 0);
        StopEffect(block.effect);
        return true;
    }
    if (block.timer > 0.0f)
    {
        block.timer -= dt;
        if (GetFrontBlockIndex(block.source.x, block.source.y) != block.blockIndex)
        {
            StopEffect(block.effect);
            return true;
        }
        return false;
    }
    if (block.timer != WorldFallingBlock::kFalling)
        return StartFallingBlock(block);

    const float size = static_cast<float>(m_grid.cellSize);
    if (static_cast<float>(block.target.y) > block.y / size)
    {
        block.y = std::min(block.y + size * dt * kFallSpeed, static_cast<float>(block.target.y) * size);
        return false;
    }
    LandFallingBlock(block, false);
    return true;
}

bool World::StartFallingBlock(WorldFallingBlock& block)
{
    const BlockType* type = GetBlockType(block.blockIndex);
    if (type && type->HasProperty(Prop_snow))
        if (AIManager* jobs = AIManager::InstanceIfExists(); jobs && jobs->FindEnemiesAtCell(block.target) > 0)
        {
            block.timer = kCreatureWait;
            return false;
        }
    block.timer = WorldFallingBlock::kFalling;
    if (GameSession::IsNetworkPeerWithLobby())
        SendFallingMessage(block);
    AddCellEffect(CellToIndex(block.source.x, block.source.y), 0, 0, block.chainRow);
    if (type && type->HasProperty(Prop_table))
        for (const Ref<DynamicEntity>& entity : m_entities->droppedEntities)
            if (entity->GetRestState() == 1 && PointToCell(entity->GetTransform()->GetPosition()) == block.source)
            {
                entity->SetRestState(0);
                entity->SetLanded(false);
                entity->SetRandomSpeed();
            }
    if (!Water::IsLavaCell(*this, block.target))
        return false;
    // Lost in the lava: the block leaves its cell and nothing is left of it.
    const int32_t size = m_grid.cellSize;
    if (type && IsIceOrSnow(*type))
        StartEffect("steam",
                    vec2f(static_cast<float>(block.target.x * size + size / 2),
                          static_cast<float>(block.target.y * size + size / 2)),
                    kSteamLife, kSteamLayer);
    UnownedChangeSwitch = true;
    SetFrontBlock(block.source.x, block.source.y, -1, false);
    UnownedChangeSwitch = false;
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->OnBlockRemoved(block.source, false);
    UpdateNeighbourMasks(block.source.x, block.source.y);
    StopEffect(block.effect);
    return true;
}

void World::LandFallingBlock(WorldFallingBlock& block, bool peer)
{
    const CellPos source = block.source;
    const CellPos target = block.target;
    const BlockType* type = GetBlockType(block.blockIndex);
    if (!peer)
    {
        UnownedChangeSwitch = true;
        SetFrontBlock(source.x, source.y, -1, false);
        UnownedChangeSwitch = false;
    }
    if (type && type->HasProperty(Prop_light) && type->HasProperty(Prop_switch))
    {
        std::vector<StaticLight>& lights = m_lights->GetStaticLights();
        const auto light = std::find_if(lights.begin(), lights.end(),
                                        [&](const StaticLight& l) { return l.x == source.x && l.y == source.y; });
        const int32_t water = Water::GetWaterLevel(*this, source);
        if (water > kDrowningWater)
        {
            // A light that lands in water goes out; a peer hears of it from the host.
            if (!peer)
            {
                if (light != lights.end())
                    lights.erase(light);
                AssignCellFlags(source.x, source.y, CellFlags::kAlternate);
                // The timed task that burns the light out comes with the timed world tasks.
                RebuildStaticLightsTree();
            }
        }
        else if (light != lights.end())
        {
            const float size = static_cast<float>(m_grid.cellSize);
            light->x = target.x;
            light->y = target.y;
            light->centreX = (static_cast<float>(target.x) + 0.5f) * size;
            light->centreY = (static_cast<float>(target.y) + 0.5f) * size;
            RebuildStaticLightsTree();
        }
    }
    BlocksManager* blocks = BlocksManager::InstanceIfExists();
    if (type && type->HasProperty(Prop_no_break_fall))
    {
        if (blocks)
            blocks->MoveInstance(source, target);
        if (!peer)
        {
            UnownedChangeSwitch = true;
            SetFrontBlock(target.x, target.y, block.blockIndex, false);
            UnownedChangeSwitch = false;
            const LevelConfig* level = LevelConfig::InstanceIfExists();
            const int32_t frozenRow = m_level.horizonRow - (level ? level->GetFrozenLine() : 0);
            if (blocks && IsIceOrSnow(*type) && target.y > frozenRow)
                blocks->OnBlockPlaced(target, block.blockIndex, false);
        }
        UpdateNeighbourMasks(target.x, target.y);
        UpdateNeighbourMasks(source.x, source.y);
        if (AIManager* jobs = AIManager::InstanceIfExists())
        {
            jobs->CancelTasksAt(source, kAllJobs);
            jobs->CancelTasksAt(target, kAllJobs);
        }
        if (!peer)
        {
            WakeWaterAround(source.x, source.y);
            Water::ActivateCell(*this, CellPos{source.x, source.y - 1});
            // The block falls on at once when it can.
            if (IsInside(target.x, target.y + 1))
                AddCellEffect(CellToIndex(target.x, target.y + 1), 0, 1, 0);
        }
    }
    else if (!peer)
    {
        if (blocks)
            blocks->MoveInstance(source, target);
        UnownedChangeSwitch = true;
        SetFrontBlock(target.x, target.y, block.blockIndex, false);
        UnownedChangeSwitch = false;
        // It breaks where it lands, with its drops.
        CrashBlock(target.x, target.y, type ? type->id : block.blockIndex, 0, 0, false, true);
    }
    FadeEffect(block.effect);
    block.effect = -1;
}

bool World::StepFallingBlockOnPeer(WorldFallingBlock& block, float dt)
{
    if (block.timer != WorldFallingBlock::kFalling)
        return false;
    const float size = static_cast<float>(m_grid.cellSize);
    if (static_cast<float>(block.target.y) > block.y / size)
    {
        block.y = std::min(block.y + size * dt * kFallSpeed, static_cast<float>(block.target.y) * size);
        return false;
    }
    LandFallingBlock(block, true);
    return true;
}

void World::UpdateMovingBlocks(float dt)
{
    std::vector<WorldMovingBlock>& list = m_edits.movingBlocks;
    const float size = static_cast<float>(m_grid.cellSize);
    for (size_t i = 0; i < list.size();)
    {
        WorldMovingBlock& block = list[i];
        if (block.elapsed >= block.duration)
        {
            const WorldMovingBlock done = block;
            block = list.back();
            list.pop_back();
            SetFrontBlock(done.to.x, done.to.y, done.blockIndex, false);
            continue;
        }
        block.elapsed += dt;
        if (!(block.from == block.to) && block.duration > 0.0f)
            block.shownY = static_cast<float>(block.to.y - block.from.y) * (block.elapsed / block.duration) * size +
                           static_cast<float>(block.from.y) * size;
        ++i;
    }
}

void World::RunFallChecks()
{
    std::vector<WorldCellEffect>& requests = m_edits.cellEffects;
    // Indexed: a destruction on the way queues more requests, which are examined in turn.
    for (size_t i = 0; i < requests.size();)
    {
        const WorldCellEffect request = requests[i];
        bool straight = false;
        CheckFall(request, straight);
        if (straight)
            std::erase_if(requests, [&](const WorldCellEffect& r) { return r.index == request.index; });
        else
            ++i;
    }
    m_edits.wakeSuppress = 0;
}

void World::CheckFall(const WorldCellEffect& request, bool& straight)
{
    const int32_t cells = m_grid.width * m_grid.height;
    if (request.index < 0 || request.index >= cells)
        return;
    const CellPos cell = IndexToCell(request.index);
    const int32_t x = cell.x;
    const int32_t y = cell.y;
    if (request.row > 0 && std::abs(request.row - y) >= kChainRows)
        return;
    if (!m_edits.wakeSuppress)
        for (const Ref<DynamicEntity>& entity : m_entities->droppedEntities)
        {
            if (!entity->IsLanded() || !entity->WakesOnChange())
                continue;
            const CellPos at = PointToCell(entity->GetTransform()->GetPosition());
            if (at == cell || (at.y == y - 1 && std::abs(at.x - x) <= 1))
                entity->SetLanded(false);
        }
    if (GameSession::IsNetworkPeerWithoutLobby())
        return;

    const BlockType* type = GetFrontBlock(x, y - 1);
    if (!type || !type->HasProperty(Prop_can_fall))
        return;
    if (const BlockType* above = GetFrontBlock(x, y - 2);
        above && (above->nodigunder || (above->GetBase() && above->GetBase()->nodigunder)))
        return;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && !entity->IsDestroyed() && entity->ContainsCell(vec2i(x, y - 1)))
            return;
    // A block already on its way gets no second fall, which would land it twice.
    if (FindFallingBlockFrom(CellPos{x, y - 1}))
        return;

    bool fallsStraight = false;
    if (!IsFreeForFall(x, y - 1))
    {
        if (!request.slow && type->HasPropertyOrBase(Prop_crash_after_fall))
        {
            CrashBlock(x, y - 1, -1, 0, 0, false, true);
            return;
        }
    }
    else if (type->HasProperty(Prop_fall_link) && !request.landed)
        fallsStraight = !IsCellBlockedAt(x - 1, y - 1) && !IsCellBlockedAt(x + 1, y - 1);
    else
        fallsStraight = true;

    const int32_t size = m_grid.cellSize;
    WorldFallingBlock block;
    block.x = static_cast<float>(x * size);
    block.y = static_cast<float>((y - 1) * size);
    block.source = CellPos{x, y - 1};
    block.blockIndex = type->id;
    if (fallsStraight)
    {
        straight = true;
        block.target = cell;
        block.chainRow = request.slow ? y : request.row;
        const int32_t sand = GetSandIndex();
        const bool isSand = sand >= 0 && (type->id == sand || (type->GetBase() && type->GetBase()->id == sand));
        const bool snow = type->HasProperty(Prop_snow);
        if (isSand || snow)
        {
            block.timer = request.slow ? kSlowWait : (request.landed ? 0.0f : kQuickWait);
            if (block.timer > 0.0f && !IsCellBlockedAt(x, y))
                block.effect = StartEffect(
                    isSand ? "sand_fall" : "snow_fall",
                    vec2f(static_cast<float>(x * size + size / 2), static_cast<float>((y - 1) * size + 2 * size / 3)),
                    0.0f, kWarningLayer);
        }
        m_edits.fallingBlocks.push_back(block);
        return;
    }

    if (!type->HasProperty(Prop_fall_slips))
        return;
    // A side outside the grid is never free.
    const auto sideFree = [this, x, y](int32_t side) {
        return IsInside(side, y) && !IsCellBlockedAt(side, y - 1) && !IsCellBlockedAt(side, y);
    };
    const bool left = sideFree(x - 1);
    const bool right = sideFree(x + 1);
    if (!left && !right)
        return;
    block.target = CellPos{left ? x - 1 : x + 1, y};
    block.chainRow = 0;
    block.timer = request.slow ? kSlowWait : (request.landed ? 0.0f : kQuickWait);
    if (block.timer > 0.0f)
    {
        const int32_t effectX = right ? x * size + 6 * size / 5 : x * size - size / 5;
        block.effect = StartEffect(
            type->properties.GetString(Prop_fall_slips).c_str(),
            vec2f(static_cast<float>(effectX), static_cast<float>((y - 1) * size + 2 * size / 3)), 0.0f, kWarningLayer);
    }
    m_edits.fallingBlocks.push_back(block);
}

bool World::ApplyFallingBlock(const uint8_t* data, size_t size)
{
    // A peer's message is outside data: its cells and block index are checked before anything
    // is added, so that a damaged or hostile message cannot move blocks outside the grid.
    if (!data || size != kFallingMessageSize || data[0] != kFallingMessage)
        return false;
    const CellPos source{static_cast<int32_t>(ReadWord(data, 1)), static_cast<int32_t>(ReadWord(data, 5))};
    const CellPos target{static_cast<int32_t>(ReadWord(data, 9)), static_cast<int32_t>(ReadWord(data, 13))};
    const float timer = std::bit_cast<float>(ReadWord(data, 17));
    const int32_t blockIndex = static_cast<int32_t>(ReadWord(data, 21));
    if (!IsInside(source) || !IsInside(target) || target.y != source.y + 1 || std::abs(target.x - source.x) > 1 ||
        !GetBlockType(blockIndex) || !std::isfinite(timer))
        return false;
    const int32_t cellSize = m_grid.cellSize;
    WorldFallingBlock block;
    block.x = static_cast<float>(source.x * cellSize);
    block.y = static_cast<float>(source.y * cellSize);
    block.source = source;
    block.target = target;
    block.timer = timer;
    block.blockIndex = blockIndex;
    m_edits.fallingBlocks.push_back(block);
    return true;
}
