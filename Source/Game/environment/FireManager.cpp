// The burning cells of the world.
#include "Source/Game/environment/FireManager.h"

#include "Source/Game/environment/IFireHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/DLightCell.h"
#include "Source/Game/render/EffectMessage.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlockType.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/UpdateTrace.h"

#include <bit>
#include <cmath>

namespace
{
// Tracks the burning cells in two linked structures: a list of fire records, and a grid whose
// cells hold the index of their record. StartFire and SetBurning add to both, and StopFire removes
// from both. Update puts out quenched fires, burns the rest down and spreads them, in that order.
// While it walks the list, removed records are only marked, and Compact takes them out afterwards.
// Fire events are sent to other peers as small messages, and ApplyGameEvent replays received ones
// through the same methods.
constexpr const char* kFireForcedEffect = "fire_block";
constexpr const char* kFireDustEffect = "fire_dust";
constexpr const char* kFireSteamEffect = "steam";
constexpr const char* kFireDustBlock = "dust";
// Water of this many fifths keeps a fire from starting or spreading; of this many it puts one out.
constexpr int32_t kFireBlockingFifths = 3;
// Lower than the blocking amount, so a cell with two fifths can still catch fire and is put out by
// the next check.
constexpr int32_t kFireQuenchingFifths = 2;
// The fire's light: radius in cells, intensity, white.
constexpr int32_t kFireLightRadius = 2;
constexpr float kFireLightIntensity = 1.0f;
// The burn-out dust shows this many seconds before the end.
constexpr float kFireDustLead = 1.0f;
// Divided by the spreading speed to give the seconds between two spreads: a speed of 2 spreads
// every 30 s.
constexpr float kFireSpreadBase = 60.0f;
// Cell flags read here.
constexpr uint16_t kFireHiddenFlag = 0x2;
constexpr uint16_t kFireBuiltFlag = 0x8;

uint32_t FireReadU32(const uint8_t* p)
{
    // Assembled byte by byte, lowest first, so the result depends neither on the machine's byte
    // order nor on the alignment of p. The bytes 1, 2, 0, 0 give 513.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void FireWriteU32(uint32_t value, uint8_t* p)
{
    for (int32_t i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

const IGameWorld* FireCells(const World& world) { return IGameWorld::Of(&world); }
} // namespace

FireManager::FireManager() : m_world(CurrentWorld)
{
    if (const IGameWorld* world = IGameWorld::Of(m_world))
    {
        // Negative sizes become 0, since the product below is converted to an unsigned size.
        m_width = world->GetWidth() > 0 ? world->GetWidth() : 0;
        m_height = world->GetHeight() > 0 ? world->GetHeight() : 0;
        m_cellSize = world->GetCellSize();
    }
    m_cells.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), FireCell{});
    // Without a host the speed and the burn time keep their initial values.
    if (const IFireHost* host = IFireHost::Get())
    {
        m_spreadingSpeed = host->GetSpreadingSpeed();
        m_burnTime = host->GetBurnTime();
    }
    // A speed of 0 or below never spreads (60 / speed has no meaning there).
    m_spreadTimer = m_spreadingSpeed > 0.0f ? kFireSpreadBase / m_spreadingSpeed : 0.0f;
}

FireManager::~FireManager()
{
    // The effects are left to the effect registry, which ends them with their world.
    m_fires.clear();
}

// Gives null once another world has become current, which turns StartFire, BurnOut and Update into
// no-ops for a manager of the former world.
World* FireManager::GetWorld() const { return m_world && m_world == CurrentWorld ? m_world : nullptr; }

vec2f FireManager::CellCentre(const vec2i& cell) const
{
    const float size = static_cast<float>(m_cellSize);
    // With cells of 60 units, cell (2, 3) has its centre at (150, 210).
    return vec2f(static_cast<float>(cell.x) * size + size / 2.0f, static_cast<float>(cell.y) * size + size / 2.0f);
}

FireManager::FireCell FireManager::GetCell(const vec2i& cell) const
{
    return InGrid(cell) ? m_cells[CellIndex(cell)] : FireCell{};
}

bool FireManager::IsBurning(const vec2i& cell) const
{
    // A cheap rejection before the grid is read. The empty rectangle runs from (1, 1) to (0, 0),
    // so it rejects every cell.
    if (cell.x < m_burningMin.x || cell.x > m_burningMax.x || cell.y < m_burningMin.y || cell.y > m_burningMax.y)
        return false;
    return InGrid(cell) && m_cells[CellIndex(cell)].burning;
}

void FireManager::MarkBurning(const vec2i& cell)
{
    // Takes the last record as the cell's own, so the record must have been appended just before
    // the call.
    m_cells[CellIndex(cell)] = FireCell{static_cast<int32_t>(m_fires.size()) - 1, true};
    if (m_burningMin.x > m_burningMax.x)
    {
        m_burningMin = cell;
        m_burningMax = cell;
        return;
    }
    // The rectangle only grows while fires burn. It may cover cells that have gone out, so
    // IsBurning still has to ask the grid.
    m_burningMin = vec2i(std::min(m_burningMin.x, cell.x), std::min(m_burningMin.y, cell.y));
    m_burningMax = vec2i(std::max(m_burningMax.x, cell.x), std::max(m_burningMax.y, cell.y));
}

void FireManager::ResetBurningRectWhenEmpty()
{
    // A burning cell always has a record that is not removed.
    if (m_fires.empty())
    {
        m_burningMin = vec2i(1, 1);
        m_burningMax = vec2i(0, 0);
    }
}

void FireManager::SetTimeLeft(int32_t index, float seconds)
{
    if (index >= 0 && index < static_cast<int32_t>(m_fires.size()))
        m_fires[static_cast<size_t>(index)].timeLeft = seconds;
}

void FireManager::PlayAt(const char* name, const vec2i& cell, float lifeTime, float endTime) const
{
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        const vec2f centre = CellCentre(cell);
        effects->Play(name, &centre, false, false, lifeTime, kEffectLayer, 0.0f, true, false, 0.0f, endTime);
    }
}

void FireManager::SendEvent(int32_t code, const vec2i& cell, float value, bool hostOnly)
{
    // Nothing travels in single play; the host's own reports reach only its joined players.
    if (!GameSession::IsNetworkGame() || (hostOnly && !GameSession::IsNetworkPeerWithLobby()))
        return;
    NetworkHelper::SendGameEvent(code, static_cast<float>(cell.x), static_cast<float>(cell.y),
                                 static_cast<int32_t>(value));
}

void FireManager::StartFire(const vec2i& cell, bool forced)
{
    World* world = GetWorld();
    if (!world || !InGrid(cell) || m_cells[CellIndex(cell)].burning)
        return;
    // Tested before the event is sent, so a start that water prevents here is not announced.
    if (Water::HasWater(*world, CellPos{cell.x, cell.y}, kFireBlockingFifths))
        return;
    // Before the burnability test: the receiving peer makes its own.
    if (NetNotifyFlag)
        SendEvent(kEventStart, cell, forced ? 1.0f : 0.0f, false);
    const IGameWorld* cells = FireCells(*world);
    const BlockType* block = cells ? cells->GetBlockAt(cell.x, cell.y) : nullptr;
    if (!block)
        return;
    const bool burnable = block->HasProperty(Prop_fire);
    if (!burnable && !forced)
        return;
    // A burnable block names its own effect. The fallback serves forced fires alone, on a block
    // that does not burn or whose name is empty; an unforced fire without a name does not start.
    String effectName = burnable ? block->properties.GetString(Prop_fire) : String();
    if (effectName.empty() && forced)
        effectName = kFireForcedEffect;
    if (effectName.empty())
        return;
    Effecter* effects = Effecter::InstanceIfExists();
    const vec2f centre = CellCentre(cell);
    // Culled: an effect out of view is neither stepped nor drawn.
    const int32_t effect = effects ? effects->Play(effectName.c_str(), &centre, true, false, 0.0f, kEffectLayer, 0.0f,
                                                   true, false, 0.0f, 0.0f)
                                   : -1;
    // A fire exists here only with its effect, so nothing has been recorded yet when the effect
    // cannot be played.
    if (effect == -1)
        return;
    FireRecord record;
    record.cell = cell;
    record.timeLeft = m_burnTime;
    record.effect = effect;
    record.light =
        std::make_unique<DLightCell>(cell, kFireLightRadius, kFireLightIntensity, Color3i(255, 255, 255), true);
    // The record goes in before MarkBurning, which derives the index from the list's size.
    m_fires.push_back(std::move(record));
    MarkBurning(cell);

    if (m_notifyCooldown <= 0.0f)
    {
        // The cooldown restarts even when this cell raises nothing.
        m_notifyCooldown = kNotifyCooldown;
        // Only cells with the built flag and without the hidden one are reported to the host.
        if (cells && !cells->TestCellFlags(cell.x, cell.y, kFireHiddenFlag) &&
            cells->TestCellFlags(cell.x, cell.y, kFireBuiltFlag))
            if (IFireHost* host = IFireHost::Get())
                host->NotifyFire(CellPos{cell.x, cell.y});
    }
}

void FireManager::Extinguish(const vec2i& cell)
{
    // Sent even when the cell does not burn here.
    if (NetNotifyFlag)
        SendEvent(kEventExtinguish, cell, 0.0f, false);
    if (InGrid(cell) && m_cells[CellIndex(cell)].burning)
        StopFire(m_cells[CellIndex(cell)].recordIndex);
}

void FireManager::SetBurning(const CellPos& at, bool burning)
{
    const vec2i cell(at.x, at.y);
    if (!burning)
    {
        Extinguish(cell);
        return;
    }
    if (!InGrid(cell) || m_cells[CellIndex(cell)].burning)
        return;
    // A bare record: no effect, no light, no event, and no test for water or a burnable block.
    // Update treats it like the others from then on.
    FireRecord record;
    record.cell = cell;
    record.timeLeft = m_burnTime;
    m_fires.push_back(std::move(record));
    MarkBurning(cell);
}

// Accepts any index: a negative one returns 0, while one past the end or already removed changes
// nothing and returns the present count.
int32_t FireManager::StopFire(int32_t index)
{
    if (index < 0)
        return 0;
    if (index >= static_cast<int32_t>(m_fires.size()))
        return GetFireCount();
    FireRecord& record = m_fires[static_cast<size_t>(index)];
    if (record.removed)
        return GetFireCount();
    // The cell is freed at once even if the record stays until Compact, so a new fire may start
    // there within the same update, with a record of its own.
    if (InGrid(record.cell))
        m_cells[CellIndex(record.cell)] = FireCell{};
    record.light.reset();
    if (record.effect != -1)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(record.effect);
    record.effect = -1;
    if (m_updating > 0)
    {
        // The update's walks go on over the same indices; the record leaves when they end.
        record.removed = true;
        ++m_removedCount;
        return GetFireCount();
    }
    m_fires.erase(m_fires.begin() + index);
    // The erasure moved all later records down by one. After removing index 2 of five, the records
    // from 3 and 4 are at 2 and 3, and their cells must follow.
    for (size_t i = static_cast<size_t>(index); i < m_fires.size(); ++i)
        if (!m_fires[i].removed && InGrid(m_fires[i].cell))
            m_cells[CellIndex(m_fires[i].cell)].recordIndex = static_cast<int32_t>(i);
    ResetBurningRectWhenEmpty();
    return GetFireCount();
}

void FireManager::Compact()
{
    if (m_removedCount == 0)
        return;
    size_t kept = 0;
    // Closes the gaps in order. With the middle one of three records removed, the third moves to
    // index 1 and its cell is pointed there. Must not run during a walk, because the indices
    // change.
    for (size_t i = 0; i < m_fires.size(); ++i)
    {
        if (m_fires[i].removed)
            continue;
        // A record that has not shifted is left alone, which avoids moving it onto itself.
        if (kept != i)
        {
            m_fires[kept] = std::move(m_fires[i]);
            if (InGrid(m_fires[kept].cell))
                m_cells[CellIndex(m_fires[kept].cell)].recordIndex = static_cast<int32_t>(kept);
        }
        ++kept;
    }
    // Drops the tail, which holds only removed and moved-from records.
    m_fires.resize(kept);
    m_removedCount = 0;
    ResetBurningRectWhenEmpty();
}

int32_t FireManager::DustIndex(World& world)
{
    // Looked up until found, then kept for the run.
    if (m_dustIndex < 0)
        if (const IFireHost* host = IFireHost::Get())
            m_dustIndex = host->FindBlockTypeIndex(world, kFireDustBlock);
    return m_dustIndex;
}

void FireManager::BurnOut(const vec2i& cell)
{
    World* world = GetWorld();
    IFireHost* host = IFireHost::Get();
    const IGameWorld* cells = world ? FireCells(*world) : nullptr;
    if (!cells || !host || !InGrid(cell))
        return;
    // All early returns lie above this line, so the push is always matched by the pop at the end.
    PushNetworkSendSwitch();
    const CellPos at{cell.x, cell.y};
    if (const BlockType* front = cells->GetFrontBlock(cell.x, cell.y))
    {
        // Tables and beds are released while their block still stands; the cell is overwritten
        // below.
        if (front->HasProperty(Prop_table))
            host->ReleaseTable(*world, at);
        else if (front->HasProperty(Prop_bed))
            host->ReleaseBed(*world, at);
    }
    // Without a "dust" block type the burnt cell is emptied as over a gap.
    const int32_t dust = DustIndex(*world);
    // Dust is placed only if the cell underneath blocks; otherwise the cell is cleared.
    if (dust >= 0 && cells->IsCellBlocked(cell.x, cell.y + 1, false, false, at))
        host->PlaceBlock(*world, at, dust);
    else
        host->ClearFrontBlock(*world, at);
    host->WakeWaterAround(*world, at);
    host->UpdateNeighbourMasks(*world, at);
    // The burnt cell and the two cells diagonally below it are queued for a fall check, each only
    // if it lies in the grid.
    for (const CellPos& c : {at, CellPos{cell.x - 1, cell.y + 1}, CellPos{cell.x + 1, cell.y + 1}})
        if (InGrid(vec2i(c.x, c.y)))
            host->AddFallCheck(*world, c);
    host->RemoveBlockInstance(*world, at);
    PopNetworkSendSwitch();
}

void FireManager::Update(float dt)
{
    UpdateTrace::Record("FireManager", dt);
    // Counted down before the return for joined players, because StartFire uses the cooldown on
    // their side too.
    m_notifyCooldown -= dt;
    // A joined player's fires live only through the host's messages.
    if (NetworkHelper::IsRemoteClient())
        return;
    World* world = GetWorld();
    if (!world)
        return;
    // From here on StopFire only marks records, so the indices of the three walks stay valid. The
    // matching decrement must be reached before Compact.
    ++m_updating;
    m_checkTimer -= dt;
    if (m_checkTimer <= 0.0f)
    {
        // Restarted from the full interval, not from the overshoot, so a long frame causes one
        // check and not several.
        m_checkTimer = kCheckInterval;
        CheckStep(*world);
    }
    BurnStep(*world, dt);
    if (m_spreadingSpeed > 0.0f)
    {
        m_spreadTimer -= dt;
        if (m_spreadTimer <= 0.0f)
        {
            m_spreadTimer = kFireSpreadBase / m_spreadingSpeed;
            SpreadStep(*world);
        }
    }
    --m_updating;
    if (m_updating == 0)
        Compact();
}

void FireManager::CheckStep(World& world)
{
    const IGameWorld* cells = FireCells(world);
    for (size_t i = 0; i < m_fires.size(); ++i)
    {
        if (m_fires[i].removed)
            continue;
        const vec2i cell = m_fires[i].cell;
        const CellPos at{cell.x, cell.y};
        // Water is tested before the block, so a flooded cell gives steam even when its block no
        // longer burns.
        if (Water::HasWater(world, at, kFireQuenchingFifths))
        {
            Water& water = Water::For(world);
            water.TakeFromBody(at);
            water.TakeFromBody(at);
            Water::ActivateCell(world, at);
            SendEvent(kEventSteam, cell, 0.0f, true);
            PlayAt(kFireSteamEffect, cell, 4.0f, 5.0f);
            // Stopped directly, not through Extinguish, which could send a second event for the
            // same fire.
            StopFire(static_cast<int32_t>(i));
        }
        else if (!cells || !cells->FrontBlockHasProperty(cell.x, cell.y, Prop_fire))
        {
            // A back wall's fire, or a forced fire on a block that does not burn, ends here.
            SendEvent(kEventExtinguish, cell, 0.0f, true);
            StopFire(static_cast<int32_t>(i));
        }
    }
}

void FireManager::BurnStep(World& world, float dt)
{
    IFireHost* host = IFireHost::Get();
    const IGameWorld* cells = FireCells(world);
    // Walks by index and reads the size anew each time. Records are not held by reference across
    // the host calls, since a fire added there could reallocate the list.
    for (size_t i = 0; i < m_fires.size(); ++i)
    {
        if (m_fires[i].removed)
            continue;
        m_fires[i].timeLeft -= dt;
        // Copied, because it is used after calls that may change the list.
        const vec2i cell = m_fires[i].cell;
        if (m_fires[i].timeLeft <= 0.0f)
        {
            BurnOut(cell);
            uint64_t breaker = 0;
            // An item entity in the burnt cell crashes the block above it and is passed along as
            // the breaker.
            if (host && host->FindItemEntityAt(world, CellPos{cell.x, cell.y}, breaker))
                host->CrashBlock(world, CellPos{cell.x, cell.y - 1}, breaker);
            // Looked up after BurnOut, so it sees the block above as the burning out has left it.
            if (host && cells && cells->FrontBlockHasProperty(cell.x, cell.y - 1, Prop_can_fall))
                host->CrashBlock(world, CellPos{cell.x, cell.y}, 0);
            SendEvent(kEventBurnOut, cell, 0.0f, true);
            // The calls above may have put this very fire out already.
            if (!m_fires[i].removed)
                StopFire(static_cast<int32_t>(i));
        }
        else if (m_fires[i].timeLeft < kFireDustLead && !m_fires[i].dustShown)
        {
            // Set once per fire, so the dust does not repeat on every update of the last second. A
            // fire going from 1.2 to 0.9 s shows it now; one that drops from 1.2 to 0 in one
            // update shows none.
            m_fires[i].dustShown = true;
            PlayAt(kFireDustEffect, cell, 5.0f, 6.0f);
            if (NetNotifyFlag && GameSession::IsNetworkGame())
            {
                // Joined players do not run this step, so the dust reaches them as an effect
                // message with the same times and layer.
                EffectMessage message;
                message.name = kFireDustEffect;
                message.position = CellCentre(cell);
                message.lifeTime = 5.0f;
                message.layer = kEffectLayer;
                message.endTime = 6.0f;
                const auto bytes = message.Write();
                NetworkHelper::SendMessage(bytes.data(), bytes.size(), true);
            }
        }
    }
}

int32_t FireManager::CollectSpreadTargets(World& world, const vec2i& cell, vec2i (&out)[4]) const
{
    const IGameWorld* cells = FireCells(world);
    int32_t count = 0;
    // Side neighbours only, no diagonals, so the four places in out are enough.
    const vec2i around[4] = {vec2i(cell.x - 1, cell.y), vec2i(cell.x + 1, cell.y), vec2i(cell.x, cell.y - 1),
                             vec2i(cell.x, cell.y + 1)};
    for (const vec2i& next : around)
        if (InGrid(next) && cells && cells->FrontBlockHasProperty(next.x, next.y, Prop_fire) &&
            !m_cells[CellIndex(next)].burning && !Water::HasWater(world, CellPos{next.x, next.y}, kFireBlockingFifths))
            out[count++] = next;
    return count;
}

void FireManager::SpreadStep(World& world)
{
    // Fires that this step lights are appended and spread from the next step on.
    const size_t existing = m_fires.size();
    for (size_t i = 0; i < existing; ++i)
    {
        // The records are reached by index throughout, because StartFire may append and move the
        // list in memory.
        if (m_fires[i].removed || m_fires[i].spreadDone)
            continue;
        vec2i targets[4];
        const int32_t count = CollectSpreadTargets(world, m_fires[i].cell, targets);
        // With no target left, the fire is skipped by all later spreads, which saves the scan but
        // also means that a burnable block placed beside it later is not lit by it.
        if (count == 0)
            m_fires[i].spreadDone = true;
        for (int32_t t = 0; t < count; ++t)
            StartFire(targets[t], false);
    }
}

bool FireManager::ReadGameEvent(const uint8_t* data, size_t size, GameEvent& out)
{
    // Longer messages are accepted and the excess is ignored. The layout is the message type in
    // byte 0, then four values of 4 bytes at offsets 1, 5, 9 and 13.
    if (!data || size < kGameEventMessageSize || data[0] != kGameEventMessage)
        return false;
    GameEvent event;
    event.code = static_cast<int32_t>(FireReadU32(data + 1));
    event.x = std::bit_cast<float>(FireReadU32(data + 5));
    event.y = std::bit_cast<float>(FireReadU32(data + 9));
    event.value = std::bit_cast<float>(FireReadU32(data + 13));
    if (!std::isfinite(event.x) || !std::isfinite(event.y) || !std::isfinite(event.value))
        return false;
    // Written only after every test has passed, so out is untouched on failure.
    out = event;
    return true;
}

void FireManager::WriteGameEvent(const GameEvent& event, uint8_t* out)
{
    // The mirror of ReadGameEvent. No size is passed, so the caller must provide at least 17
    // bytes.
    out[0] = kGameEventMessage;
    FireWriteU32(static_cast<uint32_t>(event.code), out + 1);
    FireWriteU32(std::bit_cast<uint32_t>(event.x), out + 5);
    FireWriteU32(std::bit_cast<uint32_t>(event.y), out + 9);
    FireWriteU32(std::bit_cast<uint32_t>(event.value), out + 13);
}

bool FireManager::ApplyGameEvent(const GameEvent& event)
{
    // False means an event that cannot be understood. A valid event for a cell outside the grid is
    // ignored further down and still returns true.
    if (event.code < kEventStart || event.code > kEventSteam)
        return false;
    if (!std::isfinite(event.x) || !std::isfinite(event.y))
        return false;
    // Coordinates far outside any grid are outside this one too; the bounds keep the cast defined.
    constexpr float kFar = 1.0e9f;
    if (event.x < -kFar || event.x > kFar || event.y < -kFar || event.y > kFar)
        return true;
    const vec2i cell(static_cast<int32_t>(event.x), static_cast<int32_t>(event.y));
    if (!InGrid(cell))
        return true;
    // Every case leaves the switch by a break, so the pop below is always reached; a return inside
    // would leave the push unmatched.
    PushNetworkSendSwitch();
    switch (event.code)
    {
    case kEventStart: StartFire(cell, event.value != 0.0f); break;
    case kEventExtinguish: Extinguish(cell); break;
    case kEventBurnOut:
        // The fire goes first, because BurnOut changes the block but not the fire records, and a
        // joined player's own update would not remove the record later.
        Extinguish(cell);
        BurnOut(cell);
        break;
    // The range test above leaves the steam event for this case.
    default:
        Extinguish(cell);
        PlayAt(kFireSteamEffect, cell, 3.0f, 3.0f);
        break;
    }
    PopNetworkSendSwitch();
    return true;
}

bool FireManager::ApplyGameEventMessage(const uint8_t* data, size_t size)
{
    GameEvent event;
    return ReadGameEvent(data, size, event) && ApplyGameEvent(event);
}

void FireManager::AppendWorldEvents(std::vector<GameEvent>& out) const
{
    // Appends to out without clearing it. The value 1 marks the fires as forced, so the receiver
    // also lights those on blocks that do not burn. The remaining time is not included, and the
    // receiver's records start with its full burn time.
    for (const FireRecord& record : m_fires)
        if (!record.removed)
            out.push_back(
                GameEvent{kEventStart, static_cast<float>(record.cell.x), static_cast<float>(record.cell.y), 1.0f});
}
