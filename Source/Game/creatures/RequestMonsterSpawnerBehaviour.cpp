// The monster portal: guardian, discovery, requests, release, closing and its record.
#include "Source/Game/creatures/RequestMonsterSpawnerBehaviour.h"

#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/IMaximum.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/PopulationBehaviour.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

// Runs a creature portal around two child objects and a queue. Start builds or finds the children
// and picks an area scan; Update turns an emptied guardians object into discovery and works off
// the queue one creature at a time; Request opens the portal and fills the queue; Close empties it
// and splits the released creatures between the colony and a withdrawal order. The population
// object doubles as the head count: its direct children are what GetFreePlaces subtracts from the
// capacity. Awake has to run before Start, because the first recount multiplies by a ratio read
// there.
REGISTER_GAME_BEHAVIOUR(RequestMonsterSpawnerBehaviour)

namespace
{
const HashString kPortalPopulationTag("population");
const HashString kPortalGuardiansTag("guardians");
const HashString kPortalIdleState("idle");

int32_t PortalChildCount(const GameObject* object)
{
    // Counts direct children only, so a wrapper counts as one whatever hangs below it. A null
    // object counts as empty, which lets discovery go ahead when the guardians object is gone.
    return object ? static_cast<int32_t>(object->GetTransform()->GetChildren().size()) : 0;
}

// The first IMaximum of the object, its behaviours, then its children, depth first.
IMaximum* FindColonyMaximum(GameObject* object)
{
    if (!object)
        return nullptr;
    if (auto* self = dynamic_cast<IMaximum*>(object))
        return self;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* found = dynamic_cast<IMaximum*>(behaviour))
            return found;
    for (const Transform* child : object->GetTransform()->GetChildren())
        if (IMaximum* found = child ? FindColonyMaximum(child->GetOwner()) : nullptr)
            return found;
    return nullptr;
}
} // namespace

RequestMonsterSpawnerBehaviour::RequestMonsterSpawnerBehaviour() { SetSaveable(true); }

RequestMonsterSpawnerBehaviour::~RequestMonsterSpawnerBehaviour() = default;

void RequestMonsterSpawnerBehaviour::Awake()
{
    m_maxPopulationDefault = BehaviourParamInt(*this, "max_population_default");
    m_stayPopulationRatio = BehaviourParamFloat(*this, "stay_population_ratio");
    m_maxPopulationRatio = BehaviourParamFloat(*this, "max_population_ratio");
    m_guardianSpawnCount = BehaviourParamInt(*this, "guardian_spawn_count");
    const World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    const float cellSize = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    // The parameter is in cells and the field in world units: 5 cells of 60 units are stored as
    // 300.
    m_neighboursRadius = BehaviourParamFloat(*this, "neighbours_radius") * cellSize;
    // Stands until LoadState or RecountCapacity replaces it; with no area scan the recount leaves
    // it alone.
    m_maxPopulation = m_maxPopulationDefault;
}

vec2i RequestMonsterSpawnerBehaviour::GetCell() const { return GetTransform()->GetCell(); }

GameObject* RequestMonsterSpawnerBehaviour::GetPopulationObject() const { return m_population.Get(); }

GameObject* RequestMonsterSpawnerBehaviour::GetGuardiansObject() const { return m_guardians.Get(); }

GameObject* RequestMonsterSpawnerBehaviour::MakeChild(const char* name)
{
    auto* child = new GameObject(String(name), true, true);
    // The tag equals the name, so a restored portal finds both objects again through the tag
    // constants that Start searches for.
    child->AddTag(HashString(name));
    child->GetTransform()->SetPosition(GetTransform()->GetPosition());
    child->GetTransform()->SetParent(GetTransform());
    return child;
}

void RequestMonsterSpawnerBehaviour::Start()
{
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    if (auto* entity = dynamic_cast<ItemEntity*>(owner))
        entity->SetDrawLayer(13);
    m_populationSource = owner->GetComponent<PopulationBehaviour>();
    m_animation = owner->GetComponent<AnimationBehaviour>();
    // A missing table is only logged. The portal still runs, but it makes no guardian, and Request
    // opens it without queuing anything.
    if (!m_populationSource)
        CoreServices::Log(CoreServices::kError, kMissingPopulation);

    // A restored portal looks for the children it had; making them again would add a second
    // guardian and a second, empty population. Either search may find nothing, so later code
    // checks the references before use.
    if (IsLoaded())
    {
        m_population.Set(GetTransform()->FindChildWithTag(kPortalPopulationTag));
        m_guardians.Set(GetTransform()->FindChildWithTag(kPortalGuardiansTag));
    }
    else
    {
        GameObject* guardians = MakeChild("guardians");
        m_guardians.Set(guardians);
        if (m_populationSource)
        {
            GameObject* guardian = nullptr;
            MonstersManager::Instance()->CreateCreature(m_populationSource->PickKind(), GetCell(), true, &guardian);
            // With no creature made, no wrapper is added either: the guardians object stays empty
            // and the guardian no longer stands in the way of discovery.
            if (guardian)
            {
                auto* wrapper = new GameObject(String("monster_wrapper"), true, true);
                wrapper->GetTransform()->SetPosition(GetTransform()->GetPosition());
                wrapper->GetTransform()->SetParent(guardians->GetTransform());
                if (GameBehaviour* pause =
                        GameBehaviourFactory::Instance()->Create(HashString("PauseUnexploredCreature")))
                    wrapper->AddComponent(pause);
                guardian->GetTransform()->SetParent(wrapper->GetTransform());
            }
        }
        m_population.Set(MakeChild("population"));
    }

    // The last active area scanner whose area holds the portal, else the portal's own.
    AreaScanAsyncBehaviour* scan = nullptr;
    if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        for (GameBehaviour* behaviour : objects->FindObjectsOfType(typeid(AreaScanAsyncBehaviour)))
        {
            const GameObject* scanner = behaviour->GetOwner();
            if (scanner && scanner->IsActiveInHierarchy() &&
                scanner->GetSizeRect().Contains(GetTransform()->GetPosition()))
                scan = static_cast<AreaScanAsyncBehaviour*>(behaviour);
        }
    if (!scan)
        if ((scan = owner->GetComponentInChildren<AreaScanAsyncBehaviour>()))
        {
            GameObject* scanner = scan->GetOwner();
            scanner->SetActive(true);
            // A scanner on a separate child object is detached to the root and made saveable in
            // its own right. When it sits on the portal itself both steps are skipped, since
            // detaching would pull the portal out of its own parent.
            if (scanner != owner)
            {
                scanner->GetTransform()->SetParent(nullptr);
                scanner->SetSaveable(true);
            }
            scan->SetEnabled(true);
        }
    m_areaScan.Set(scan);
    // Counts once right away, so that the capacity does not wait a full period for the task's
    // first run.
    RecountCapacity();
    GetScheduler().Schedule([] { return DelayOfSeconds(kCapacityPeriod); },
                            [this](tsc::TaskContext context) {
                                RecountCapacity();
                                context.Repeat();
                            });
}

void RequestMonsterSpawnerBehaviour::RecountCapacity()
{
    // The product is cut to a whole number: 95 scanned cells at a ratio of 0.1 give 9. A scan
    // without cells gives 0, which closes the portal to new places; without a scan the last value
    // stays.
    if (const AreaScanAsyncBehaviour* scan = m_areaScan.Get())
        m_maxPopulation =
            static_cast<int32_t>(static_cast<float>(scan->GetScannedCells().size()) * m_maxPopulationRatio);
}

void RequestMonsterSpawnerBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    const World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    const vec2i cell = GetCell();
    // All four conditions must hold in the same update. A missing world counts as a visible cell,
    // and a portal that still has a parent is not discovered here.
    if (!m_discovered && !GetTransform()->GetParent() && !(world && world->IsCellHidden(cell.x, cell.y)) &&
        PortalChildCount(m_guardians.Get()) == 0)
    {
        m_discovered = true;
        m_discoveredTime = WorldClock;
    }

    // A portal without an animation counts as resting.
    const bool resting = !m_animation || m_animation->GetCurrentState() == kPortalIdleState;
    if (!m_pending.empty() && m_population.Get() && resting)
    {
        // Only the front entry's delay runs, and only while the portal rests, so delays add up:
        // Request(3, 2, 1) on an empty queue releases after about 2, 3 and 4 seconds of resting
        // time.
        PendingSpawn& front = m_pending.front();
        front.delay -= dt;
        if (front.delay <= 0.0f)
        {
            GameObject* creature = nullptr;
            MonstersManager::Instance()->CreateCreature(front.kind, cell, true, &creature);
            if (creature)
            {
                // Being a child of the population object is what makes the creature count against
                // the capacity and lets Close find it.
                creature->GetTransform()->SetParent(m_population->GetTransform());
                creature->AddComponent(new FaderBehaviour(kFadeInSeconds, 1.0f));
            }
            // The entry goes even when no creature was made, so a kind that fails cannot block the
            // queue. The reference front is invalid from here on.
            m_pending.erase(m_pending.begin());
        }
    }

    if (m_opened)
        if (MiniMap* map = MiniMap::InstanceIfExists())
            map->AddMarker(cell, 10.0f, "minimap_portal");
}

float RequestMonsterSpawnerBehaviour::GetAge() const { return WorldClock - m_discoveredTime; }

bool RequestMonsterSpawnerBehaviour::IsActive() const
{
    // Discovery alone is not enough: the cell is looked up on each call, so a discovered portal
    // whose cell is hidden reports inactive.
    if (!m_discovered)
        return false;
    const World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    const vec2i cell = GetCell();
    return !(world && world->IsCellHidden(cell.x, cell.y));
}

int32_t RequestMonsterSpawnerBehaviour::GetFreePlaces() const
{
    if (!m_population.Get())
        return m_maxPopulation;
    // The capacity can drop below the number already released: 4 places with 6 creatures give 0,
    // not -2. Pending spawns are not subtracted until they are released.
    return std::max(0, m_maxPopulation - PortalChildCount(m_population.Get()));
}

int32_t RequestMonsterSpawnerBehaviour::GetNeighbourDistance() const
{
    return static_cast<int32_t>(m_neighboursRadius / 60.0f);
}

void RequestMonsterSpawnerBehaviour::Request(int32_t count, float firstDelay, float interval)
{
    // Opening happens once. A further request while the portal is open skips the blocks, the
    // animation and the event, and only adds to the queue.
    if (!m_opened)
    {
        const vec2i cell = GetCell();
        if (World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr)
            for (const int32_t y : {cell.y, cell.y - 1})
                for (int32_t times = 0; times < 2; ++times)
                    world->CrashBlock(cell.x, y, -1, 0, 0, false, false);
        m_opened = true;
        // This leaves "idle", so Update holds the queue back until the animation shows "idle"
        // again.
        if (m_animation)
            m_animation->SetState(HashString("open_idle"));
        if (GetServices().addInfoEvent)
            GetServices().addInfoEvent(kOpenedEventKind, cell);
    }
    if (!m_populationSource)
        return;
    m_populationSource->ResetCounts();
    // Kinds are picked now rather than at release, so the record can carry them with their delays.
    // New entries go behind those still waiting, and firstDelay starts only once these are gone. A
    // count of zero or less adds nothing.
    for (int32_t i = 0; i < count; ++i)
        m_pending.push_back(PendingSpawn{i == 0 ? firstDelay : interval, m_populationSource->PickKind()});
}

void RequestMonsterSpawnerBehaviour::Close()
{
    m_opened = false;
    m_pending.clear();
    GameObject* population = m_population.Get();
    if (!population)
        return;
    // A copy, because SetParent below takes creatures out of the population's own list while the
    // loop is walking it.
    std::vector<Transform*> children = population->GetTransform()->GetChildren();
    // Rounds down: 7 creatures at a ratio of 0.5 leave 3 to hand over.
    size_t stay = static_cast<size_t>(static_cast<float>(children.size()) * m_stayPopulationRatio);
    GameObject* colony = GetOwner() ? GetOwner()->GetParentObject() : nullptr;
    GameObject* colonyPopulation = colony ? colony->FindWithTagInChildren(kPortalPopulationTag) : nullptr;
    size_t moved = 0;
    if (colonyPopulation)
    {
        // The colony's free places cap the share: of 3 creatures, 2 move when 2 places are free.
        // The max keeps a negative number from becoming a huge size_t. Without an IMaximum the
        // whole share moves.
        if (IMaximum* maximum = FindColonyMaximum(colonyPopulation))
            stay = std::min(stay, static_cast<size_t>(std::max(0, maximum->GetFreePlaces())));
        for (; moved < stay && moved < children.size(); ++moved)
            children[moved]->SetParent(colonyPopulation->GetTransform());
    }
    if (!GetServices().sendOrcCommand)
        return;
    // Starts after the creatures handed over; with no colony population moved is still 0 and the
    // order goes to all of them.
    for (size_t i = moved; i < children.size(); ++i)
        if (GameObject* creature = children[i]->GetOwner())
            GetServices().sendOrcCommand(*creature, 0);
}

bool RequestMonsterSpawnerBehaviour::IsRemovable()
{
    if (m_opened)
        return false;
    if (m_animation)
        return m_animation->GetCurrentState() == kPortalIdleState;
    return m_discovered;
}

void RequestMonsterSpawnerBehaviour::SaveState(IByteStream& stream)
{
    TaskBehaviour::SaveState(stream);
    int32_t count = static_cast<int32_t>(m_pending.size());
    RecordIo io = RecordIo::Writer(stream);
    // LoadState reads the same fields in the same order after the base class's part, so a change
    // here needs its counterpart there.
    io.Flag(m_discovered).Int(m_maxPopulation).Flag(m_opened).Int(count);
    for (PendingSpawn& spawn : m_pending)
        io.Float(spawn.delay).Text(spawn.kind);
}

bool RequestMonsterSpawnerBehaviour::LoadState(IByteStream& stream)
{
    if (!TaskBehaviour::LoadState(stream))
        return false;
    int32_t count = 0;
    RecordIo io = RecordIo::Reader(stream);
    if (!io.Flag(m_discovered).Int(m_maxPopulation).Flag(m_opened, SaveVersion::kMonsterPortalOpened).Int(count).Ok())
        return false;
    // A pending spawn holds at least its delay and its kind's length.
    if (count < 0 || !FileUtils::CountFits(stream, count, 8))
        return false;
    m_pending.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        PendingSpawn spawn;
        if (!io.Float(spawn.delay).Text(spawn.kind).Ok())
            return false;
        m_pending.push_back(std::move(spawn));
    }
    return true;
}
