// The blood-moon pack: its night listener, the delayed spawn and the spawn cells.
#include "Source/Game/races/WolfSpawner.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// Refills a pack of creatures after nightfall under a blood moon. Start subscribes OnNightHasCome
// to the night event; that handler checks the blood-moon flag and schedules Spawn after a random
// wait. Spawn compares a freshly drawn size with the children of the spawner's transform, takes
// random cells from CollectCandidates and parents each new creature to that transform, which is
// how the next CountPack finds it. The listener points at this object, so it has to be removed
// before the object goes.
REGISTER_GAME_BEHAVIOUR(WolfSpawner)

namespace
{
const HashString kNightEvent("NightHasCome");
const HashString kBloodMoon("bloodmoon_active");

// The nearest whole size; a number beyond the 32-bit range (a bad level or mod) is held at its
// end, and one that is no number gives 0, instead of an undefined conversion.
int32_t Rounded(float value)
{
    // Halves go up: 2.5 gives 3 and -2.5 gives -2. Working in double keeps both 32-bit limits
    // exact for the clamp below.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    // This test has to precede the clamp, which would let a NaN through to the cast.
    if (std::isnan(rounded))
        return 0;
    return static_cast<int32_t>(std::clamp(rounded, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}
} // namespace

WolfSpawner::WolfSpawner() { SetSaveable(true); }

WolfSpawner::~WolfSpawner() { RemoveGlobalEventListeners(this); }

void WolfSpawner::Awake()
{
    const vec2f population = GetParam(HashString("population")).ToVec2f(',', vec2f(0.0f, 0.0f));
    m_populationMin = Rounded(population.x);
    m_populationMax = Rounded(population.y);
    // Parsing stops at the first character that is no digit, so "12.7" gives 12 where the
    // population would be rounded to 13; missing text gives 0.
    m_distanceToWarehouse =
        static_cast<int32_t>(std::strtol(GetParam(HashString("distance_to_warehouse")).c_str(), nullptr, 10));
}

void WolfSpawner::Start()
{
    // A loaded spawner starts again: listen once only.
    RemoveGlobalEventListeners(this);
    AddGlobalEventListener(
        kNightEvent, GlobalEventListener{new Container<WolfSpawner, void()>(this, &WolfSpawner::OnNightHasCome), this});
}

void WolfSpawner::Update(float dt)
{
    Behaviour::Debugger::Clear();
    TaskBehaviour::Update(dt);
}

void WolfSpawner::OnDestroy() { RemoveGlobalEventListeners(this); }

// Has to stay in step with LoadState: a value written here but not read there would shift whatever
// follows in the stream.
void WolfSpawner::SaveState(IByteStream& stream) { (void)stream; }

bool WolfSpawner::LoadState(IByteStream& stream)
{
    (void)stream;
    return true;
}

void WolfSpawner::OnNightHasCome()
{
    // The flag is tested only at nightfall; Spawn doesn't look at it again. A missing value counts
    // as no blood moon.
    if (!Blackboard::GetValue(kBloodMoon).AsBool(false))
        return;
    // Drawn once outside the lambda and captured by value, so the delay stays the same however
    // often the scheduler asks for it.
    const int32_t seconds = Random::Range(kDelayMinSeconds, kDelayMaxSeconds);
    GetScheduler().Schedule([seconds] { return DelayOfSeconds(seconds); }, [this](tsc::TaskContext) { Spawn(); });
}

int32_t WolfSpawner::CountPack() const
{
    const Transform* transform = GetTransform();
    return transform ? static_cast<int32_t>(transform->GetChildren().size()) : 0;
}

void WolfSpawner::CollectCandidates(std::vector<vec2i>& out) const
{
    out.clear();
    const World* world = CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid)
        return;
    std::vector<CellPos> cells;
    CollectSpawnCells(world, cells, m_distanceToWarehouse);
    const bool networked = GameSession::IsNetworkGame();
    const Frustum* frustum = networked ? Frustum::InstanceIfExists() : nullptr;
    const float size = static_cast<float>(grid->GetCellSize());
    for (const CellPos& cell : cells)
    {
        // Outside a network game every collected cell is a candidate. In one, a cell must be out
        // of all players' widened view and away from their starts; without a frustum only the
        // start test remains.
        if (networked)
        {
            const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                               static_cast<float>(cell.y) * size + size * 0.5f);
            if (frustum && frustum->IsPointVisibleToAnyPlayer(centre, kNetworkViewMargin))
                continue;
            // The limit is a squared distance: 64 stands for 8 cells.
            if (IsNearPlayerStart(world, cell, kStartCellDistanceSq))
                continue;
        }
        out.emplace_back(cell.x, cell.y);
    }
}

int32_t WolfSpawner::Spawn()
{
    m_populationTarget = Random::Range(m_populationMin, m_populationMax);
    std::vector<vec2i> candidates;
    CollectCandidates(candidates);
    const String kind = GetParam(HashString("mob"));
    int32_t made = 0;
    // The pack is counted once, before the loop, so children added below don't shorten it. A
    // target of 5 with 2 children makes 3 attempts, fewer if the cells run out; a pack already
    // above the target is left as it is.
    for (int32_t missing = m_populationTarget - CountPack(); missing > 0 && !candidates.empty(); --missing)
    {
        const size_t index = static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())));
        MonstersManager* monsters = MonstersManager::Instance();
        if (Creature* creature = monsters->CreateCreature(kind, candidates[index], true, nullptr))
        {
            if (GetTransform())
                creature->GetTransform()->SetParent(GetTransform());
            ++made;
        }
        // A kind that makes nothing still uses the cell up.
        candidates[index] = candidates.back();
        // Moving the last cell into the drawn slot removes the drawn one without shifting the
        // rest, and no cell is used twice. The order is lost, which is harmless as each pick is
        // random.
        candidates.pop_back();
    }
    return made;
}
