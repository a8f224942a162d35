// Blocks that lose their support: the fall checks that start a fall or a slide, the falling
// blocks that drop one cell at a time and land, the blocks shown moving between two cells, and
// the host's falling-block message that keeps the peers in step (WorldFallingBlocks).
#include "Source/Game/world/WorldFallingBlocks.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/IWorldJobHooks.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldLighting.h"
#include "Source/Game/world/WorldTaskHooks.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace
{
// Cells a second a block falls.
constexpr float kFallSpeed = 6.0f;
// The waits of a fall: sand and snow after a dig nearby, any block otherwise, and a snow block
// over a creature.
constexpr float kSlowWait = 10.0f;
constexpr float kQuickWait = 0.1f;
// Start sets this wait again whenever it finds an enemy in the target cell, so the fall is put off
// in steps of five seconds until one of those waits ends with the cell clear.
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

// Cuts the effect off at once, for a fall that is called off or lost; FadeEffect lets it die away
// instead. An index below 0 means that no effect was started.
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

// The index returned is the only handle for stopping the effect later. CheckFall keeps it in the
// falling record; Start ignores it for the steam, which has a life of two seconds.
int32_t StartEffect(const char* name, const vec2f& position, float lifeTime, int32_t layer)
{
    return Effecter::Instance()->Play(name, &position, true, false, lifeTime, layer, 0.0f, false, true, 0.0f, 0.0f);
}

// Writes the lowest byte first: 0x01020304 at offset 5 puts 04, 03, 02, 01 into bytes 5 to 8. The
// offset is not checked, so it must be at most 21 in the 25-byte message.
void PutInt(WorldFallingBlocks::Message& buffer, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        buffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t ReadWord(const uint8_t* data, size_t at)
{
    uint32_t v = 0;
    // The byte is widened to uint32_t before the shift. Left as a promoted int, a top byte of 0x80
    // or more would be shifted into the sign bit.
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return v;
}

bool IsIceOrSnow(const BlockType& type) { return type.HasProperty(Prop_ice) || type.HasProperty(Prop_snow); }
} // namespace

// The first request for a cell wins: a later one with other slow, landed or row values changes
// nothing while the first is queued. The index names the cell that may have opened; CheckFall then
// looks at the block above it.
int32_t WorldFallingBlocks::AddFallCheck(int32_t gridIndex, uint8_t slow, uint8_t landed, int32_t row)
{
    for (const WorldCellEffect& check : m_checks)
        if (check.index == gridIndex)
            return static_cast<int32_t>(m_checks.size());
    m_checks.push_back(WorldCellEffect{gridIndex, slow, landed, row});
    return 0;
}

// Blocks still waiting to fall count as well as those already moving. The pointer leads into
// m_falling, so it is good only until a record is added to or taken out of the list.
const WorldFallingBlock* WorldFallingBlocks::FindFrom(const CellPos& source) const
{
    for (const WorldFallingBlock& block : m_falling)
        if (!block.dropped && block.source == source)
            return &block;
    return nullptr;
}

const WorldFallingBlock* WorldFallingBlocks::FindStartedFrom(const CellPos& source) const
{
    for (const WorldFallingBlock& fall : m_falling)
        if (fall.source == source && fall.timer <= 0.0f && !fall.dropped)
            return &fall;
    return nullptr;
}

void WorldFallingBlocks::RemoveFrom(const CellPos& source)
{
    std::vector<WorldFallingBlock>& list = m_falling;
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
        if (m_stepping)
        {
            block.dropped = 1;
            ++i;
            continue;
        }
        // The last record fills the gap, so the order of the list is not kept. The index stays
        // where it is, because the record moved in has not been tested yet.
        block = list.back();
        list.pop_back();
    }
}

void WorldFallingBlocks::Clear()
{
    m_checks.clear();
    m_falling.clear();
    m_moving.clear();
}

// One id byte and six four-byte words make the 25 bytes. Negative numbers travel as their two's
// complement bits and the timer as its float bits: kFalling, -1.0f, is 0xBF800000 and fills bytes
// 17 to 20 with 00 00 80 BF. The offsets must match those in DecodeMessage.
WorldFallingBlocks::Message WorldFallingBlocks::EncodeMessage(const WorldFallingBlock& block)
{
    Message message{};
    message[0] = kMessageId;
    PutInt(message, 1, static_cast<uint32_t>(block.source.x));
    PutInt(message, 5, static_cast<uint32_t>(block.source.y));
    PutInt(message, 9, static_cast<uint32_t>(block.target.x));
    PutInt(message, 13, static_cast<uint32_t>(block.target.y));
    PutInt(message, 17, std::bit_cast<uint32_t>(block.timer));
    PutInt(message, 21, static_cast<uint32_t>(block.blockIndex));
    return message;
}

bool WorldFallingBlocks::DecodeMessage(const uint8_t* data, size_t size, WorldFallingBlock& out)
{
    // The exact size is tested before any byte is read, which keeps the reads up to byte 24 inside
    // the data.
    if (!data || size != kMessageSize || data[0] != kMessageId)
        return false;
    out.source = CellPos{static_cast<int32_t>(ReadWord(data, 1)), static_cast<int32_t>(ReadWord(data, 5))};
    out.target = CellPos{static_cast<int32_t>(ReadWord(data, 9)), static_cast<int32_t>(ReadWord(data, 13))};
    out.timer = std::bit_cast<float>(ReadWord(data, 17));
    out.blockIndex = static_cast<int32_t>(ReadWord(data, 21));
    return true;
}

// The coordinates are those of the block, not of the cell it would enter. Step passes target.y - 1
// so that the cell tested is the target itself, for a slide as well as for a straight fall.
bool WorldFallingBlocks::IsFreeForFall(const World& world, int32_t x, int32_t y) const
{
    const CellPos below{x, y + 1};
    if (!world.IsInside(below))
        return false;
    // A block that is leaving still stands in the front layer until it lands. Without this early
    // answer it would count as a floor, and the block above could not follow it down.
    if (FindFrom(below))
        return true;
    // Lava is no floor: a block falls into it and is lost there.
    if (world.GetFrontBlock(below.x, below.y) && !IWorldEnvironment::Get().IsLavaCell(world, below))
        return false;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && entity->GetCellPos() == vec2i(below.x, below.y) &&
            !entity->IsFalling() && !entity->HasProperty(Prop_magic_portal))
            return false;
    return true;
}

// The order matters: falls land first and queue checks for the cells below them, the moving blocks
// are then put into their cells, and the checks run last on the resulting grid. A fall started by
// a check takes its first step on the next frame.
void WorldFallingBlocks::Update(World& world, float dt)
{
    std::vector<WorldFallingBlock>& list = m_falling;
    const bool peer = GameSession::IsNetworkGame() && !GameSession::IsNetworkPeerWithLobby();
    // Nothing appends to the list while it is walked (only the fall checks below do), so the
    // record stays where it is during its step; a destruction on the way only marks records.
    m_stepping = 1;
    for (size_t i = 0; i < list.size();)
    {
        // A record marked dropped is not stepped at all. The flag is tested again below because a
        // destruction during the record's own step can set it.
        const bool done = list[i].dropped || (peer ? StepOnPeer(world, list[i], dt) : Step(world, list[i], dt));
        if (done || list[i].dropped)
        {
            // The last record takes its place and is examined next.
            list[i] = list.back();
            list.pop_back();
            continue;
        }
        ++i;
    }
    m_stepping = 0;
    UpdateMoving(world, dt);
    RunFallChecks(world);
}

// A record passes through three stages here: the wait counts down, Start turns it into a fall, and
// the fall moves down until Land. Each call handles one stage and returns, so a wait that runs out
// leads to Start on the next frame.
bool WorldFallingBlocks::Step(World& world, WorldFallingBlock& block, float dt)
{
    // A fall whose way down is taken again is called off; the block is examined anew. A slide is
    // tested against its own target (the cell straight below it is taken, which is why it slides).
    if (!IsFreeForFall(world, block.target.x, block.target.y - 1))
    {
        AddFallCheck(world.CellToIndex(block.source.x, block.source.y), 0, 0, 0);
        StopEffect(block.effect);
        return true;
    }
    if (block.timer > 0.0f)
    {
        block.timer -= dt;
        // The record holds only the block's index, not the block. If the source cell was dug out
        // or refilled with another type during the wait, landing would put the old block into the
        // target, so the record is given up.
        if (world.GetFrontBlockIndex(block.source.x, block.source.y) != block.blockIndex)
        {
            StopEffect(block.effect);
            return true;
        }
        return false;
    }
    if (block.timer != WorldFallingBlock::kFalling)
        return Start(world, block);

    const float size = static_cast<float>(world.GetCellSize());
    if (static_cast<float>(block.target.y) > block.y / size)
    {
        // The step is capped at the target row, which makes the test above fail on the next frame
        // and brings on Land. With cells of 30 units and a frame of 0.1 seconds, a block moves 18
        // units, then the remaining 12, and lands on the third frame.
        block.y = std::min(block.y + size * dt * kFallSpeed, static_cast<float>(block.target.y) * size);
        return false;
    }
    Land(world, block, false);
    return true;
}

// Returns false when the record goes on, either falling or waiting again, and true when the block
// was lost in lava.
bool WorldFallingBlocks::Start(World& world, WorldFallingBlock& block)
{
    const BlockType* type = world.GetBlockType(block.blockIndex);
    if (type && type->HasProperty(Prop_snow))
        if (const IWorldJobHooks* jobs = IWorldJobHooks::Get(); jobs && jobs->HasEnemyAtCell(block.target))
        {
            block.timer = kCreatureWait;
            return false;
        }
    // The timer must be set before the message is encoded: StepOnPeer moves only records whose
    // timer is kFalling, so a copy sent with any other value would stand still on the peers.
    block.timer = WorldFallingBlock::kFalling;
    if (GameSession::IsNetworkPeerWithLobby())
    {
        const Message message = EncodeMessage(block);
        NetworkHelper::SendMessage(message.data(), message.size(), false);
    }
    // The source cell now counts as free through FindFrom, so the block above it can be checked
    // before this one has landed. Passing chainRow on is what limits the chain. A dig check at row
    // 10 can bring down the blocks in rows 9, 8, 7 and 6; the check of cell row 6 is then 4 rows
    // away and is refused.
    AddFallCheck(world.CellToIndex(block.source.x, block.source.y), 0, 0, block.chainRow);
    // Dropped resources at rest in the cell of a table are set loose, since what held them is
    // leaving.
    if (type && type->HasProperty(Prop_table))
        for (const Ref<DynamicEntity>& entity : world.GetDroppedEntities())
            if (entity->GetRestState() == 1 && world.PointToCell(entity->GetTransform()->GetPosition()) == block.source)
            {
                entity->SetRestState(0);
                entity->SetLanded(false);
                entity->SetRandomSpeed();
            }
    if (!IWorldEnvironment::Get().IsLavaCell(world, block.target))
        return false;
    // Lost in the lava: the block leaves its cell and nothing is left of it.
    const int32_t size = world.GetCellSize();
    if (type && IsIceOrSnow(*type))
        StartEffect("steam",
                    vec2f(static_cast<float>(block.target.x * size + size / 2),
                          static_cast<float>(block.target.y * size + size / 2)),
                    kSteamLife, kSteamLayer);
    // The switch is up for this single write and must be lowered again before the calls that
    // follow.
    UnownedChangeSwitch = true;
    world.SetFrontBlock(block.source.x, block.source.y, -1, false);
    UnownedChangeSwitch = false;
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->OnBlockRemoved(block.source, false);
    world.UpdateNeighbourMasks(block.source.x, block.source.y);
    StopEffect(block.effect);
    return true;
}

// Moves the block from source to target. With peer set, no front block is written here and no fall
// check or water update is queued; only the light, the block's instance, the neighbour masks, the
// jobs and the effect are dealt with.
void WorldFallingBlocks::Land(World& world, WorldFallingBlock& block, bool peer)
{
    const CellPos source = block.source;
    const CellPos target = block.target;
    const BlockType* type = world.GetBlockType(block.blockIndex);
    if (!peer)
    {
        UnownedChangeSwitch = true;
        // The source is emptied before the target is filled, so the block's type does not stand in
        // both cells at once.
        world.SetFrontBlock(source.x, source.y, -1, false);
        UnownedChangeSwitch = false;
    }
    if (type && type->HasProperty(Prop_light) && type->HasProperty(Prop_switch))
    {
        std::vector<StaticLight>& lights = world.GetStaticLights();
        const auto light = std::find_if(lights.begin(), lights.end(),
                                        [&](const StaticLight& l) { return l.x == source.x && l.y == source.y; });
        const int32_t water = IWorldEnvironment::Get().GetWaterLevel(world, source);
        if (water > kDrowningWater)
        {
            // A light that lands in water goes out; a peer hears of it from the host.
            if (!peer)
            {
                if (light != lights.end())
                    lights.erase(light);
                world.AssignCellFlags(source.x, source.y, CellFlags::kAlternate);
                WorldTaskHooks::AddBurnLightTask(vec2i(source.x, source.y));
                world.RebuildStaticLightsTree();
            }
        }
        else if (light != lights.end())
        {
            // The light follows the block, with its centre in the middle of the new cell: for
            // target (5, 8) and cells of 10 units that is (55, 85). The tree is rebuilt because it
            // was made with the old position.
            const float size = static_cast<float>(world.GetCellSize());
            light->x = target.x;
            light->y = target.y;
            light->centreX = (static_cast<float>(target.x) + 0.5f) * size;
            light->centreY = (static_cast<float>(target.y) + 0.5f) * size;
            world.RebuildStaticLightsTree();
        }
    }
    BlocksManager* blocks = BlocksManager::InstanceIfExists();
    // Types with this property settle in the target cell; the others are put there only to be
    // broken by CrashBlock.
    if (type && type->HasProperty(Prop_no_break_fall))
    {
        if (blocks)
            blocks->MoveInstance(source, target);
        if (!peer)
        {
            UnownedChangeSwitch = true;
            world.SetFrontBlock(target.x, target.y, block.blockIndex, false);
            UnownedChangeSwitch = false;
            const LevelConfig* level = LevelConfig::InstanceIfExists();
            // Rows grow downwards. With the horizon at row 100 and a frozen line of 20 the limit
            // is row 80: ice or snow landing in row 81 or deeper is reported as placed, in row 80
            // or above it is not. Without a level configuration the horizon row itself is the
            // limit.
            const int32_t frozenRow = world.GetHorizonRow() - (level ? level->GetFrozenLine() : 0);
            if (blocks && IsIceOrSnow(*type) && target.y > frozenRow)
                blocks->OnBlockPlaced(target, block.blockIndex, false);
        }
        world.UpdateNeighbourMasks(target.x, target.y);
        world.UpdateNeighbourMasks(source.x, source.y);
        if (IWorldJobHooks* jobs = IWorldJobHooks::Get())
        {
            // Jobs at both cells were given for what stood there before the move, so neither set
            // may go on.
            jobs->CancelJobsAt(source, kAllJobs);
            jobs->CancelJobsAt(target, kAllJobs);
        }
        if (!peer)
        {
            world.WakeWaterAround(source.x, source.y);
            IWorldEnvironment::Get().ActivateCell(world, CellPos{source.x, source.y - 1});
            // The block falls on at once when it can.
            if (world.IsInside(target.x, target.y + 1))
                AddFallCheck(world.CellToIndex(target.x, target.y + 1), 0, 1, 0);
        }
    }
    else if (!peer)
    {
        if (blocks)
            blocks->MoveInstance(source, target);
        UnownedChangeSwitch = true;
        world.SetFrontBlock(target.x, target.y, block.blockIndex, false);
        UnownedChangeSwitch = false;
        // It breaks where it lands, with its drops.
        world.CrashBlock(target.x, target.y, type ? type->id : block.blockIndex, 0, 0, false, true);
    }
    FadeEffect(block.effect);
    block.effect = -1;
}

// A joined peer does not judge whether the way is free and does not start falls. It plays the same
// downward motion as Step, then lands the block without writing the grid.
bool WorldFallingBlocks::StepOnPeer(World& world, WorldFallingBlock& block, float dt)
{
    if (block.timer != WorldFallingBlock::kFalling)
        return false;
    const float size = static_cast<float>(world.GetCellSize());
    if (static_cast<float>(block.target.y) > block.y / size)
    {
        block.y = std::min(block.y + size * dt * kFallSpeed, static_cast<float>(block.target.y) * size);
        return false;
    }
    Land(world, block, true);
    return true;
}

void WorldFallingBlocks::UpdateMoving(World& world, float dt)
{
    std::vector<WorldMovingBlock>& list = m_moving;
    const float size = static_cast<float>(world.GetCellSize());
    for (size_t i = 0; i < list.size();)
    {
        WorldMovingBlock& block = list[i];
        if (block.elapsed >= block.duration)
        {
            // The record is copied first because the last one overwrites its slot. It is out of
            // the list before the world is changed. A duration of 0 is met on the first visit, so
            // such a block is placed without being shown on the way.
            const WorldMovingBlock done = block;
            block = list.back();
            list.pop_back();
            world.SetFrontBlock(done.to.x, done.to.y, done.blockIndex, false);
            continue;
        }
        block.elapsed += dt;
        // Blends between the two rows by the share of time that has passed. From row 4 to row 6
        // with cells of 10 units, half the duration gives 2 * 0.5 * 10 + 40 = 50, the top of row
        // 5.
        if (!(block.from == block.to) && block.duration > 0.0f)
            block.shownY = static_cast<float>(block.to.y - block.from.y) * (block.elapsed / block.duration) * size +
                           static_cast<float>(block.from.y) * size;
        ++i;
    }
}

void WorldFallingBlocks::RunFallChecks(World& world)
{
    std::vector<WorldCellEffect>& requests = m_checks;
    // Indexed: a destruction on the way queues more requests, which are examined in turn.
    for (size_t i = 0; i < requests.size();)
    {
        // A copy, not a reference: CheckFall may break a block, which can queue more requests and
        // make the vector reallocate.
        const WorldCellEffect request = requests[i];
        bool straight = false;
        CheckFall(world, request, straight);
        // The erased request closes up the list, so the index already points at the next one and
        // must not be advanced.
        if (straight)
            std::erase_if(requests, [&](const WorldCellEffect& r) { return r.index == request.index; });
        else
            ++i;
    }
    m_wakeSuppress = 0;
}

// Decides the fate of the block above the requested cell: it stays, breaks, falls straight or
// slides to one side. Sets straight only when a straight fall was recorded.
void WorldFallingBlocks::CheckFall(World& world, const WorldCellEffect& request, bool& straight)
{
    const int32_t cells = world.GetWidth() * world.GetHeight();
    if (request.index < 0 || request.index >= cells)
        return;
    const CellPos cell = world.IndexToCell(request.index);
    const int32_t x = cell.x;
    const int32_t y = cell.y;
    // Rows of 0 or less carry no limit, so only chains begun by a slow check are cut short.
    if (request.row > 0 && std::abs(request.row - y) >= kChainRows)
        return;
    // Wakes dropped resources in the cell itself and in the three cells over it, which may have
    // rested on what changed. This comes before the peer test below, so joined peers wake theirs
    // too.
    if (!m_wakeSuppress)
        for (const Ref<DynamicEntity>& entity : world.GetDroppedEntities())
        {
            if (!entity->IsLanded() || !entity->WakesOnChange())
                continue;
            const CellPos at = world.PointToCell(entity->GetTransform()->GetPosition());
            if (at == cell || (at.y == y - 1 && std::abs(at.x - x) <= 1))
                entity->SetLanded(false);
        }
    // From here on falls are decided, which is left to the host or to a game played alone; a
    // joined peer gets them through Apply.
    if (GameSession::IsNetworkPeerWithoutLobby())
        return;

    const BlockType* type = world.GetFrontBlock(x, y - 1);
    if (!type || !type->HasProperty(Prop_can_fall))
        return;
    // A block of this kind, or one whose base type is, holds the block beneath it in place.
    if (const BlockType* above = world.GetFrontBlock(x, y - 2);
        above && (above->nodigunder || (above->GetBase() && above->GetBase()->nodigunder)))
        return;
    // A placed entity that covers the block's own cell keeps it from falling.
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && entity->ContainsCell(vec2i(x, y - 1)))
            return;
    // A block already on its way gets no second fall, which would land it twice.
    if (FindFrom(CellPos{x, y - 1}))
        return;

    bool fallsStraight = false;
    if (!IsFreeForFall(world, x, y - 1))
    {
        // With the way down closed, such a block breaks where it is instead of trying to slide.
        // After a dig nearby it is spared and goes on to the slide test.
        if (!request.slow && type->HasPropertyOrBase(Prop_crash_after_fall))
        {
            world.CrashBlock(x, y - 1, -1, 0, 0, false, true);
            return;
        }
    }
    else if (type->HasProperty(Prop_fall_link) && !request.landed)
        fallsStraight = !world.IsCellBlockedAt(x - 1, y - 1) && !world.IsCellBlockedAt(x + 1, y - 1);
    else
        fallsStraight = true;

    const int32_t size = world.GetCellSize();
    WorldFallingBlock block;
    block.x = static_cast<float>(x * size);
    block.y = static_cast<float>((y - 1) * size);
    block.source = CellPos{x, y - 1};
    block.blockIndex = type->id;
    if (fallsStraight)
    {
        straight = true;
        block.target = cell;
        // A dig starts a chain and gives its own row; other checks pass on the row they were
        // given.
        block.chainRow = request.slow ? y : request.row;
        const int32_t sand = world.GetSandIndex();
        const bool isSand = sand >= 0 && (type->id == sand || (type->GetBase() && type->GetBase()->id == sand));
        const bool snow = type->HasProperty(Prop_snow);
        if (isSand || snow)
        {
            // Only sand and snow wait: 10 seconds after a dig, none after a landing, 0.1 seconds
            // otherwise. Other types keep the timer at 0 and start on the next frame, even when
            // the request is slow.
            block.timer = request.slow ? kSlowWait : (request.landed ? 0.0f : kQuickWait);
            if (block.timer > 0.0f && !world.IsCellBlockedAt(x, y))
                block.effect = StartEffect(
                    isSand ? "sand_fall" : "snow_fall",
                    vec2f(static_cast<float>(x * size + size / 2), static_cast<float>((y - 1) * size + 2 * size / 3)),
                    0.0f, kWarningLayer);
        }
        m_falling.push_back(block);
        return;
    }

    if (!type->HasProperty(Prop_fall_slips))
        return;
    // A side outside the grid is never free.
    const auto sideFree = [&world, x, y](int32_t side) {
        // Both the cell beside the block and the one under that must be open, as the slide passes
        // the first to reach the second. For a block at (5, 7) the left side needs (4, 7) and (4,
        // 8).
        return world.IsInside(side, y) && !world.IsCellBlockedAt(side, y - 1) && !world.IsCellBlockedAt(side, y);
    };
    const bool left = sideFree(x - 1);
    const bool right = sideFree(x + 1);
    if (!left && !right)
        return;
    block.target = CellPos{left ? x - 1 : x + 1, y};
    // A chain row of 0 lifts the row limit from the checks that this slide causes.
    block.chainRow = 0;
    block.timer = request.slow ? kSlowWait : (request.landed ? 0.0f : kQuickWait);
    if (block.timer > 0.0f)
    {
        const int32_t effectX = right ? x * size + 6 * size / 5 : x * size - size / 5;
        block.effect = StartEffect(
            type->properties.GetString(Prop_fall_slips).c_str(),
            vec2f(static_cast<float>(effectX), static_cast<float>((y - 1) * size + 2 * size / 3)), 0.0f, kWarningLayer);
    }
    m_falling.push_back(block);
}

bool WorldFallingBlocks::Apply(World& world, const uint8_t* data, size_t size)
{
    // A peer's message is outside data: its cells and block index are checked before anything
    // is added, so that a damaged or hostile message cannot move blocks outside the grid.
    WorldFallingBlock block;
    if (!DecodeMessage(data, size, block))
        return false;
    const CellPos source = block.source;
    const CellPos target = block.target;
    // For source (5, 7) only the targets (4, 8), (5, 8) and (6, 8) pass. The timer must be finite,
    // which refuses infinities as well as NaN.
    if (!world.IsInside(source) || !world.IsInside(target) || target.y != source.y + 1 ||
        std::abs(target.x - source.x) > 1 || !world.GetBlockType(block.blockIndex) || !std::isfinite(block.timer))
        return false;
    const int32_t cellSize = world.GetCellSize();
    // The message carries no drawn position, so it is worked out from the source cell. Without it
    // the fall would be drawn from the top left corner of the world. The effect index keeps its
    // default of -1.
    block.x = static_cast<float>(source.x * cellSize);
    block.y = static_cast<float>(source.y * cellSize);
    m_falling.push_back(block);
    return true;
}
