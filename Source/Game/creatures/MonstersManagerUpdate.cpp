// The per-frame creature update with its level of detail (sleep, frame skipping, the round robin
// of catchable animals, the density cull of crowds nobody sees) and the creatures' draw passes.
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/UpdateTrace.h"
#include "framework/engDraw.h"

#include <algorithm>

namespace
{
constexpr int32_t kTypeSpider = 0x8C0F;
constexpr int32_t kTypeBeholder = 0x8C0E;
constexpr int32_t kTypeBeetle = 0x8C11;
constexpr int32_t kTypeLittleDragon = 0x8C13;
constexpr int32_t kTypeBeetleQueen = 0x8C2C;
constexpr int32_t kTypeBeetleChild = 0x8C2D;
constexpr int32_t kTypeScorpion = 0x8C18;
// Cell flags: hidden (unexplored); the rats' own ground.
constexpr uint16_t kCellHidden = 0x2;
constexpr uint16_t kCellRatGround = 0x100;
// The block property (bit 0x100000 of the property set, number 20) of back blocks under which
// any creature may doze.
constexpr int32_t kDozeBackBlock = 20;

bool IsHiddenCell(const vec2i& cell)
{
    const World* world = CurrentWorld;
    return world && world->TestCellFlags(cell.x, cell.y, kCellHidden);
}

int64_t CullDistanceSquared(const vec2i& a, const vec2i& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

std::vector<MonstersManager::SpawnHookEntry>& MonstersManager::SpawnHooks()
{
    static std::vector<SpawnHookEntry> s_hooks;
    return s_hooks;
}

void MonstersManager::RegisterSpawnHook(SpawnGroup group, int32_t order, SpawnHook hook)
{
    // Inserted after every entry that does not come later, so that equal places keep the order of
    // registration (a sort would take a temporary buffer at program start).
    std::vector<SpawnHookEntry>& hooks = SpawnHooks();
    const SpawnHookEntry entry{group, order, hook};
    const auto at =
        std::upper_bound(hooks.begin(), hooks.end(), entry, [](const SpawnHookEntry& a, const SpawnHookEntry& b) {
            return a.group != b.group ? a.group < b.group : a.order < b.order;
        });
    hooks.insert(at, entry);
}

void MonstersManager::RunSpawnHooks(float dt)
{
    // A creative multiplayer game spawns nothing of its own; its flag comes with multiplayer.
    const bool spawning = m_spawnEnabled;
    const bool biome = GameSession::IsBiome();
    for (const SpawnHookEntry& entry : SpawnHooks())
    {
        if (entry.group != SpawnGroup::Always && !spawning)
            continue;
        if (entry.group == SpawnGroup::NotOnBiome && biome)
            continue;
        entry.hook(dt);
    }
}

void MonstersManager::UpdateCreaturesOnly(float dt)
{
    const bool waves = m_wavesEnabled;
    m_spawnEnabled = false;
    m_wavesEnabled = false;
    Update(dt);
    m_wavesEnabled = waves;
    m_spawnEnabled = true;
}

void MonstersManager::Update(float dt)
{
    UpdateTrace::Record("MonstersManager", dt);
    if (m_wavesEnabled)
    {
        if (NetworkHelper::HlkClientExists() && GetServices().updateClientWaves)
            GetServices().updateClientWaves(dt);
        else if (!NetworkHelper::HlkClientExists() && !GameSession::IsBiome())
            MonstersWaves::Instance()->UpdateWave(dt);
    }
    RunSpawnHooks(dt);

    if (m_roundRobin < 0 || static_cast<size_t>(m_roundRobin) >= m_creatures.size())
        m_roundRobin = 0;
    m_crawlers.clear();
    m_fluffies.clear();
    m_rats.clear();

    for (size_t i = 0; i < m_creatures.size();)
    {
        bool removed = false;
        UpdateCreature(i, dt, removed);
        if (!removed)
            ++i;
    }
    ++m_roundRobin;

    m_cullTimer -= dt;
    if (m_cullTimer <= 0.0f)
    {
        m_cullTimer = 1.0f;
        CullCrowd(m_crawlers, 10, false);
        CullCrowd(m_fluffies, 3, false);
        CullCrowd(m_rats, 0, true);
    }
}

bool MonstersManager::IsDrowsy(Creature* c, bool isLocalAnimal, size_t index) const
{
    if (!GameSession::IsNetworkGame() && isLocalAnimal && !c->IsBornInPortal())
        return !c->IsNearView(0.55f, true) && !c->IsDwarfNear(3) && static_cast<size_t>(m_roundRobin) != index;
    if (c->IsType(kTypeSlug) || c->IsType(kCategoryFish))
        return !c->IsNearView(0.55f, true) && !c->IsDwarfNear(3);
    if (c->IsType(kTypeSpider) || c->IsType(kTypeBeholder) || c->IsType(kTypeBlackFluffy) || c->IsType(kTypeBeetle))
        return !c->IsNearView(0.55f, false) && !c->IsDwarfNear(5);
    if (c->IsType(kTypeLittleDragon))
        return !c->IsNearView(1.0f, false);
    if (c->IsType(kTypeBeetleQueen) || c->IsType(kTypeBeetleChild))
        return !c->IsNearView(1.0f, false) && !c->IsDwarfNear(20);
    const World* world = CurrentWorld;
    const vec2i cell = c->GetCell();
    const BlockType* back = world ? world->GetBackBlock(cell.x, cell.y) : nullptr;
    if (!back || !back->properties.HasFlag(kDozeBackBlock))
        return false;
    if (IsHiddenCell(cell))
        return true;
    return !c->IsNearView(0.55f, false) && !c->IsDwarfNear(5);
}

void MonstersManager::UpdateCreature(size_t i, float dt, bool& removed)
{
    Creature* c = m_creatures[i];
    if (!c->IsActiveSelf())
        return;

    // Removal. A dead creature leaves the peers' games with this one; a copy that its owner took
    // out of play leaves at once.
    if (c->IsRemovable() || (c->IsRemovalArmed() && c->GetRemovalTime() <= 0.0f) ||
        (c->IsNetworkReplica() && c->IsOutOfPlay()))
    {
        if (c->IsGone())
            c->SendAnnounce(false, true, 1);
        RemoveAt(i);
        removed = true;
        return;
    }
    if (c->IsRemovalArmed())
        c->TickRemoval(dt);

    // Sleep.
    if (c->GetSleepTimer() != -1.0f)
    {
        if (c->GetSleepTimer() > 0.0f)
        {
            c->SetSleepTimer(c->GetSleepTimer() - dt);
            return;
        }
        c->SetSleepTimer(-1.0f);
    }

    // The density cull's lists.
    if (c->IsType(kTypeSlug))
        m_crawlers.push_back(c);
    else if (c->IsType(kTypeBlackFluffy))
        m_fluffies.push_back(c);
    else if (c->IsType(kTypeRat))
    {
        const World* world = CurrentWorld;
        const vec2i cell = c->GetCell();
        if (!world || !world->TestCellFlags(cell.x, cell.y, kCellRatGround))
            m_rats.push_back(c);
    }

    // The round robin walks past everything but catchable animals.
    const bool isLocalAnimal = c->IsType(kCategoryAnimal) && !c->IsType(kTypeOctopus);
    if (!(isLocalAnimal && c->CanCatch()) && static_cast<size_t>(m_roundRobin) == i)
        ++m_roundRobin;

    if (IsDrowsy(c, isLocalAnimal, i))
    {
        if ((c->GetState() == AI::kStateDead && !c->KeepsBodyWhenDead()) || c->IsRemovable())
            c->AI::Die();
        const vec2f push = c->GetPendingPush();
        if (push.x == 0.0f && push.y == 0.0f)
            c->SetSleepTimer(c->IsType(kTypeBeetleQueen) || c->IsType(kTypeBeetleChild) ? 0.3f : 0.5f);
    }

    if (c->IsNetworkReplica())
        c->PlayStepEffect(dt);
    else
    {
        float step = dt;
        if (!c->IsNearView(0.55f, false) && !c->IsDwarfNear(5) && !c->IsType(kTypeWyvernBoss))
        {
            // About 0.15 s of game time per update, every 2 to 6 frames. The division is clamped
            // before it is made an integer, so that a frame time of 0 gives the upper limit.
            const float frames = dt > 0.0f ? std::min(0.15f / dt, 6.0f) : 6.0f;
            const int32_t limit = std::clamp(static_cast<int32_t>(frames), 2, 6);
            const int32_t counter = c->GetFrameSkip() + 1;
            c->SetFrameSkip(counter);
            if (counter < limit)
            {
                c->LightUpdate();
                return;
            }
            c->SetFrameSkip(0);
            step = static_cast<float>(counter) * dt;
        }
        c->Update(step);
        c->LateUpdate(step);
    }

    // The bestiary hears of the kinds met, every frame while the creature stands on screen on an
    // explored cell: the bestiary decides by the dwarves near it, and a kind it holds costs it one
    // lookup.
    const Frustum* frustum = Frustum::InstanceIfExists();
    const bool inSight = frustum && frustum->IsPointVisible(c->GetPosition()) && !IsHiddenCell(c->GetCell());
    const bool seen = (!c->IsType(kCategoryFish) && inSight) || c->IsType(kTypeScorpion) || c->IsType(kTypeSpider);
    if (seen && !c->IsBestiaryDiscovered() && !c->HasNoBestiary() && s_discover)
        s_discover(c->GetCell(), c->GetBestiaryHashName());

    // A creature that runs too long toward its point gives up the path.
    const int32_t state = c->GetState();
    if (AI::IsActiveMovementState(state))
    {
        const int32_t speed = state == AI::kStateWalking ? c->GetWalkSpeed() : c->GetClimbSpeed();
        const float factor = static_cast<float>(speed) / 80.0f;
        const Config* config = Config::Instance();
        if (c->GetTimeMoving() * factor > static_cast<float>(config->workerruntotaltimelimit) ||
            c->GetTimeAtPathPoint() * factor > static_cast<float>(config->workerrunperpointtimelimit))
        {
            c->SetActivity(AI::kActivityNone);
            c->ChangeState(AI::kStatePathBroken);
        }
    }
}

void MonstersManager::RemoveAt(size_t i)
{
    Creature* c = m_creatures[i];
    if (!c->IsRemovalArmed() && c->IsNetworkReplica())
        CoreServices::Log(2, "    !!!!! Remove enemy player attention..");
    c->OnRemoved();
    c->SetActive(false);
    m_creatures[i] = m_creatures.back();
    m_creatures.pop_back();
}

void MonstersManager::CullCrowd(std::vector<Creature*>& list, int64_t belowSquared, bool sameCell)
{
    const Frustum* frustum = Frustum::InstanceIfExists();
    const auto visible = [&](const Creature* c) { return frustum && frustum->IsCellVisible(c->GetCell()); };
    for (size_t a = 0; a < list.size(); ++a)
    {
        if (visible(list[a]))
            continue;
        const vec2i at = list[a]->GetCell();
        for (size_t b = a + 1; b < list.size();)
        {
            Creature* other = list[b];
            const int64_t distance = CullDistanceSquared(at, other->GetCell());
            const bool tooClose = sameCell ? distance == 0 : distance < belowSquared;
            if (!visible(other) && tooClose)
            {
                other->AI::Die();
                list[b] = list.back();
                list.pop_back();
                continue;
            }
            ++b;
        }
    }
}

void MonstersManager::DrawCreatures(int32_t layer)
{
    World* world = m_world ? m_world : CurrentWorld;
    if (!world)
        return;
    const Frustum* frustum = Frustum::InstanceIfExists();
    const Scale* scale = Scale::InstanceIfExists();
    const bool farZoom = scale && scale->IsFarZoom();
    const vec2f offset = world->GetCameraOffset();
    for (Creature* c : m_creatures)
    {
        if (c->GetDrawLayer() != layer || !frustum || !frustum->IsPointVisible(c->GetPosition()))
            continue;
        if (farZoom && !c->IsType(kTypeOctopus) &&
            (c->IsType(kCategoryFish) || c->IsType(kCategoryAnimal) || c->IsType(kTypeSlug)))
            continue;
        const vec2i cell = c->GetCell();
        const Color3i colour = world->TestCellFlags(cell.x, cell.y, kCellHidden)
                                   ? Color3i(0, 0, 0)
                                   : world->GetLightAt(c->GetPosition(), 0, -1);
        if (colour.r <= 1 && colour.g <= 1 && colour.b <= 1)
            continue;
        engDraw::Instance()->SetColor(colour, 255);
        c->Draw(offset);
    }
}

void MonstersManager::DrawCreatureOverlays()
{
    World* world = m_world ? m_world : CurrentWorld;
    const Frustum* frustum = Frustum::InstanceIfExists();
    if (!world || !frustum)
        return;
    const vec2f offset = world->GetCameraOffset();
    for (Creature* c : m_creatures)
    {
        const vec2i cell = c->GetCell();
        if (world->TestCellFlags(cell.x, cell.y, kCellHidden) || !frustum->IsPointVisible(c->GetPosition()))
            continue;
        c->DrawHealthBar(offset);
        // The path drawing of the debug keys comes with the debug tools.
    }
}
