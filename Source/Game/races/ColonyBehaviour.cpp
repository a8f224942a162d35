// The colony's population, its portals and its totem order.
#include "Source/Game/races/ColonyBehaviour.h"

#include "Source/Game/creatures/IMonsterPortal.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/IOrcCommands.h"
#include "Source/Game/races/TotemColonyBehaviour.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

// Keeps a colony's creatures under one tagged child object and has its orcs raise a totem. Awake
// or Start secures that population object through GetPopulation, which caches it; Start also
// schedules the repeating GiveOrder and takes in the portals standing on the scanned cells. The
// static finders let other code reach the colony from one of its objects by walking up the
// parents.
REGISTER_GAME_BEHAVIOUR(ColonyBehaviour)

ColonyBehaviour::ColonyBehaviour() = default;

ColonyBehaviour::~ColonyBehaviour() = default;

void ColonyBehaviour::Awake()
{
    // A colony read from a save is awoken before its children are linked to it again: its start
    // finds the population it had, where a new one made now would leave its creatures behind.
    if (!IsLoaded())
        GetPopulation();
}

void ColonyBehaviour::Start()
{
    // Drawn once and reused by every repeat: with 37 the orders come about 37, 74 and 111 seconds
    // after the start, none at the start itself.
    m_period = Random::Range(kPeriodMin, kPeriodMax);
    const tsc::Duration delay = DelayOfSeconds(m_period);
    GetScheduler().Schedule([delay] { return delay; },
                            [this](tsc::TaskContext context) {
                                GiveOrder();
                                context.CheckNotConsumed();
                                context.Repeat();
                            });
    GetPopulation();

    GameObject* owner = GetOwner();
    if (!owner)
        return;
    const AreaScanAsyncBehaviour* scanner = nullptr;
    // The exact type is compared, so a class derived from the scanner is passed over, and the
    // static_cast below is valid.
    for (GameBehaviour* behaviour : owner->GetBehaviours())
        if (behaviour && typeid(*behaviour) == typeid(AreaScanAsyncBehaviour))
        {
            scanner = static_cast<const AreaScanAsyncBehaviour*>(behaviour);
            break;
        }
    if (!scanner || scanner->GetScannedCells().empty())
        return;
    const std::vector<CellPos>& cells = scanner->GetScannedCells();
    std::vector<IMonsterPortal*> portals;
    IMonsterPortal::CollectAll(portals);
    for (IMonsterPortal* portal : portals)
    {
        // The portal interface is cast across to its behaviour to reach the game object; a portal
        // that is no behaviour is skipped, and so is one on the colony's own object, which cannot
        // become its own child.
        auto* behaviour = dynamic_cast<GameBehaviour*>(portal);
        GameObject* object = behaviour ? behaviour->GetOwner() : nullptr;
        if (!object || object == owner)
            continue;
        const vec2i cell = object->GetTransform()->GetCell();
        // The portal goes under the colony itself and not under the population object, so
        // GetPopulationCount does not count it.
        if (std::find(cells.begin(), cells.end(), CellPos{cell.x, cell.y}) != cells.end())
            object->GetTransform()->SetParent(owner->GetTransform());
    }
}

void ColonyBehaviour::GiveOrder()
{
    GameObject* owner = GetOwner();
    // The task keeps repeating while a totem stands, so the orders resume by themselves once it is
    // gone.
    if (!owner || owner->GetComponentInChildren<TotemColonyBehaviour>())
        return;
    std::vector<IOrcCommands*> orcs;
    IOrcCommands::Collect(owner, orcs);
    if (orcs.empty())
        return;
    // The index stays below the size, 0 to 2 for three orcs, and the empty list has already
    // returned. Until a totem exists, the next period may pick another orc.
    orcs[static_cast<size_t>(Random::Int(static_cast<int32_t>(orcs.size())))]->Command(kBuildTotem);
}

void ColonyBehaviour::DrawDebug()
{
    // Reads the cached reference instead of calling GetPopulation, so that drawing never creates
    // the object.
    const GameObject* population = m_population.Get();
    if (!population || !GetTransform())
        return;
    const vec2f from = GetTransform()->GetPosition();
    constexpr float kHeadLength = 10.0f;
    constexpr float kHeadAngle = 15.0f;
    for (const Transform* child : population->GetTransform()->GetChildren())
        DebugDrawArrow(from, child->GetPosition(), kHeadLength, kHeadAngle);
}

GameObject* ColonyBehaviour::GetPopulation()
{
    GameObject* owner = GetOwner();
    if (m_population.Get() || !owner)
        return m_population.Get();
    const HashString tag("population");
    // The tag is searched before anything is made, so a population that came back with a save is
    // taken over and not doubled.
    GameObject* population = owner->FindWithTagInChildren(tag);
    if (!population)
    {
        population = new GameObject(String("population"), true, true);
        population->AddTag(tag);
        population->GetTransform()->SetPosition(GetTransform()->GetPosition());
        population->GetTransform()->SetParent(GetTransform());
    }
    m_population.Set(population);
    return population;
}

int32_t ColonyBehaviour::GetPopulationCount()
{
    // Asking for the count creates a missing population object, so a colony without creatures
    // answers 0, as does a behaviour without an owner.
    const GameObject* population = GetPopulation();
    return population ? static_cast<int32_t>(population->GetTransform()->GetChildren().size()) : 0;
}

ColonyBehaviour* ColonyBehaviour::FindOn(const GameObject* object)
{
    if (!object)
        return nullptr;
    // Unlike the scanner search in Start, this cast also accepts derived colonies; a null entry
    // simply fails it.
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* colony = dynamic_cast<ColonyBehaviour*>(behaviour))
            return colony;
    return nullptr;
}

ColonyBehaviour* ColonyBehaviour::FindInParents(const GameObject* object)
{
    // The search begins at the object itself and the nearest colony wins; a null object gives
    // null.
    for (; object; object = object->GetParentObject())
        if (ColonyBehaviour* colony = FindOn(object))
            return colony;
    return nullptr;
}
