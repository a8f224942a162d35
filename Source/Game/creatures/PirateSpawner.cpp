// The pirate spawner: configuration, patrol points, the first party, the dwarf check, the refill
// and its record.
#include "Source/Game/creatures/PirateSpawner.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/IndexQueue.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/DebugMode.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

// Keeps a crew of creatures alive around an attackable object until its health runs out. Awake
// reads the settings, then Start begins the portal effect, chooses patrol points, creates a first
// party and starts two repeating tasks. One task looks for living dwarves and sets m_activated for
// good; the other adds creatures only after that. The crew is simply the children of the object's
// Transform, so SpawnMob must attach each creature there for the counts to hold. The activation
// and the patrol points are saved, and points already present when Start runs are not chosen
// again.
REGISTER_GAME_BEHAVIOUR(PirateSpawner)

namespace
{
constexpr int32_t kItemLayerBit = 0x2;
constexpr const char* kHealthBarClass = "EnergyUIBehaviour";
// The dwarves' type codes: the colony's own, a client's copy and a host's copy of a peer's.
constexpr int32_t kDwarfTypes[] = {1, 0x8C22, 41};

// Looks for the exact class by its registered name, using the real type behind the base pointer.
// The null test must come first, as typeid on a null pointer throws.
bool HasHealthBar(const GameObject& object)
{
    const GameBehaviourFactory* factory = GameBehaviourFactory::Instance();
    for (const GameBehaviour* behaviour : object.GetBehaviours())
        if (behaviour && factory->ClassNameOf(typeid(*behaviour)) == kHealthBarClass)
            return true;
    return false;
}

// The attackable side of an object: the object itself or its first attackable behaviour.
IEnemyBase* AttackableOf(GameObject* object) { return IEnemyBase::Of(object); }

// A value of "guards_count": one number or two separated by '|', each rounded to the nearest
// whole number.
int32_t RoundedCount(const String& text)
{
    // Adding 0.5 and rounding down sends halves upwards: "2.5" becomes 3 and "-2.5" becomes -2.
    return static_cast<int32_t>(std::floor(XmlParam::TextToFloat(text.c_str()) + 0.5f));
}

// A cell the patrol can stand at: a ladder in front, a floor below that the cell cannot be left
// through downwards, or a "stayon" block below.
bool HasFooting(const World& world, const CellPos& c)
{
    if (world.FrontBlockHasPropertyAt(c, Prop_ladder))
        return true;
    const CellPos below{c.x, c.y + 1};
    // The cell itself is passed as the place the step comes from, so the question is whether one
    // can move down out of it, not whether the block below is solid in general.
    if (world.IsCellBlocked(below, false, false, c))
        return true;
    const BlockType* under = world.GetFrontBlock(below.x, below.y);
    return under && under->stayon != 0;
}
} // namespace

PirateSpawner::PirateSpawner() { SetSaveable(true); }

PirateSpawner::~PirateSpawner() = default;

World* PirateSpawner::GetWorld() const { return GetOwner() ? GetOwner()->GetWorld() : nullptr; }

void PirateSpawner::Awake()
{
    EnemyGameBehaviour::Awake();

    String kinds = GetParam(HashString("spawn_mobs"));
    std::vector<String> names;
    kinds.Split(',', names);
    for (String& name : names)
        m_spawnKinds.push_back(std::move(name));

    // A missing number and an explicit 0 are treated alike here and in the settings below: both
    // give the default, so 0 cannot be configured.
    m_radius = BehaviourParamInt(*this, "radius");
    if (m_radius == 0)
        m_radius = kDefaultRadius;
    m_guardsRadius = BehaviourParamInt(*this, "guards_radius");
    if (m_guardsRadius == 0)
        m_guardsRadius = kDefaultGuardsRadius;
    m_minMobs = BehaviourParamFloat(*this, "min_mobs");
    if (m_minMobs == 0.0f)
        m_minMobs = kDefaultMinMobs;
    float health = BehaviourParamFloat(*this, "healt");
    if (health == 0.0f)
        health = kDefaultHealth;
    // Current and maximum health are set together, so the spawner starts at full health.
    SetHealth(health);
    SetMaxHealth(health);

    const String& guards = GetParam(HashString("guards_count"));
    if (!guards.empty())
    {
        std::vector<String> parts;
        guards.Split('|', parts, 0, true);
        // A single number serves as both ends of the range: "3" gives (3, 3), while "2|4" gives
        // (2, 4).
        const int32_t first = RoundedCount(parts.empty() ? guards : parts[0]);
        m_guardsCount = vec2i(first, parts.size() > 1 ? RoundedCount(parts[1]) : first);
    }

    m_patrolPointCount = BehaviourParamInt(*this, "patrol_points");
    if (m_patrolPointCount == 0)
        m_patrolPointCount = kDefaultPatrolPoints;
    m_patrolPointDistance = BehaviourParamInt(*this, "patrol_points_distance");
    if (m_patrolPointDistance == 0)
        m_patrolPointDistance = kDefaultPatrolDistance;
    // Any text other than "true", or no setting, turns this off. LoadState then throws the saved
    // points away.
    m_savePatrolPoints = GetParam(HashString("save_patrol_points")) == "true";

    if (GameObject* owner = GetOwner())
        owner->SetLayerMask(owner->GetLayerMask() | kItemLayerBit);
}

void PirateSpawner::Start()
{
    EnemyGameBehaviour::Start();
    GameObject* owner = GetOwner();
    // A bar that is already on the object is kept, so it never gets a second one from here.
    if (owner && !HasHealthBar(*owner))
        if (GameBehaviour* bar = GameBehaviourFactory::Instance()->Create(HashString(kHealthBarClass)))
            owner->AddComponent(bar, String(kHealthBarConfig));

    const vec2f position = GetPosition();
    // The handle is kept because OnDestroy needs it to stop the effect.
    m_portalEffect = Effecter::Instance()->Play(kPortalEffect, &position, true, false, 0.0f, kPortalLayer, 0.0f, true,
                                                false, 0.0f, 0.0f);

    // Read once, and before the first party is sized below, since RefillTarget multiplies by it.
    // Later changes to the blackboard value do not reach this spawner.
    m_shipLevel = Blackboard::GetValue(HashString(kShipLevelName)).AsInt(0);

    // A task runs only once unless it asks to be repeated, which is why both of these end with
    // Repeat.
    GetScheduler().Schedule([] { return DelayOfSeconds(kCheckPeriod); },
                            [this](tsc::TaskContext context) {
                                CheckForDwarves();
                                context.Repeat();
                            });
    GetScheduler().Schedule([] { return DelayOfSeconds(kRefillPeriod); },
                            [this](tsc::TaskContext context) {
                                RefillMobs();
                                context.Repeat();
                            });

    const World* world = GetWorld();
    const vec2i cell = GetCell();
    if (m_patrolPoints.empty() && world)
    {
        // The spawner's own cell is the first point, so FindPatrolPoint also keeps the others at a
        // distance from it.
        m_patrolPoints.push_back(cell);
        // The square's side in draws; a radius too large for it is cut to what the draw takes.
        const int64_t span =
            std::clamp<int64_t>(2 * static_cast<int64_t>(m_radius), 0, std::numeric_limits<int32_t>::max());
        for (int32_t i = 0; i < m_patrolPointCount; ++i)
        {
            // With a radius of 20 the side is 40 and a draw gives 0 to 39, so the start cell lies
            // between 20 cells before the spawner and 19 after it.
            const int64_t dy = Random::Int(static_cast<int>(span));
            const int64_t dx = Random::Int(static_cast<int>(span));
            int64_t x = cell.x - static_cast<int64_t>(m_radius) + dx;
            int64_t y = cell.y - static_cast<int64_t>(m_radius) + dy;
            // The start cell is pulled inside the border columns, and vertically between row 1 and
            // three rows above the horizon. The sums are 64-bit, so a huge radius cannot overflow
            // before this cut.
            if (x <= 0)
                x = 1;
            if (x >= world->GetWidth() - 1)
                x = world->GetWidth() - 2;
            if (y < 1)
                y = 1;
            if (y > world->GetHorizonRow() - 3)
                y = world->GetHorizonRow() - 3;
            // The points are added one by one, so each search keeps its distance from all earlier
            // ones.
            m_patrolPoints.push_back(FindPatrolPoint(vec2i(static_cast<int32_t>(x), static_cast<int32_t>(y))));
        }
    }

    // The first party comes only when the object has no children yet, so an existing crew is not
    // doubled. Points and kinds must not be empty, as both are drawn from by index.
    if (GetTransform() && GetTransform()->GetChildren().empty() && !m_patrolPoints.empty() && !m_spawnKinds.empty())
    {
        const int32_t party = InitialPartySize(IHouseHost::ColonyLevel());
        for (int32_t i = 0; i < party; ++i)
        {
            const vec2i point =
                m_patrolPoints[static_cast<size_t>(Random::Int(static_cast<int>(m_patrolPoints.size())))];
            const String& kind = m_spawnKinds[static_cast<size_t>(Random::Int(static_cast<int>(m_spawnKinds.size())))];
            SpawnMob(kind, point);
        }
    }
}

// Half the full crew, rounded towards zero: a target of 13 starts with 6.
int32_t PirateSpawner::InitialPartySize(int32_t colonyLevel) const { return RefillTarget(colonyLevel) / 2; }

// The crew size grows with the colony level times the ship level, on top of a minimum. Colony
// level 5, ship level 2 and a minimum of 3.5 give 13.5, cut to 13.
int32_t PirateSpawner::RefillTarget(int32_t colonyLevel) const
{
    const float target = static_cast<float>(colonyLevel * m_shipLevel) + m_minMobs;
    // A target beyond any count a Transform can hold is as good as the largest count.
    if (!(target < static_cast<float>(std::numeric_limits<int32_t>::max())))
        return std::isnan(target) ? 0 : std::numeric_limits<int32_t>::max();
    if (target <= static_cast<float>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(target);
}

// Counts every child of the Transform, whatever it is, and 0 when there is no Transform.
int32_t PirateSpawner::CountMobs() const
{
    return GetTransform() ? static_cast<int32_t>(GetTransform()->GetChildren().size()) : 0;
}

// Used for the first party and for refills. The creature and its object are tested separately,
// since only the object is needed for attaching.
void PirateSpawner::SpawnMob(const String& kind, const vec2i& cell)
{
    GameObject* object = nullptr;
    Creature* creature = MonstersManager::Instance()->CreateCreature(kind, cell, true, &object);
    if (creature)
        creature->SpawnAppear(kAppearSeconds);
    // This makes the creature part of the crew. Without it CountMobs would not see it, and
    // RefillMobs would go on creating more.
    if (object && GetTransform())
        object->GetTransform()->SetParent(GetTransform());
}

// Breadth-first search from the start cell, so the first cell that fits is among those the fewest
// steps away. It must be far enough from the earlier points, have footing and be free itself.
vec2i PirateSpawner::FindPatrolPoint(const vec2i& start) const
{
    const World* world = GetWorld();
    const CellPos origin{start.x, start.y};
    if (!world || !world->IsInside(origin))
        return start;
    // Distances are compared squared. With a distance of 5 the limit is 25, and a cell 3 columns
    // and 4 rows from a point just passes, because only smaller values count as crowded.
    const int64_t minimum = static_cast<int64_t>(m_patrolPointDistance) * m_patrolPointDistance;
    IndexQueue queue;
    queue.Push(world->CellToIndex(origin.x, origin.y));
    while (!queue.Empty())
    {
        const CellPos c = world->IndexToCell(queue.Pop());
        const bool crowded = std::any_of(m_patrolPoints.begin(), m_patrolPoints.end(), [&](const vec2i& point) {
            const int64_t dx = static_cast<int64_t>(point.x) - c.x;
            const int64_t dy = static_cast<int64_t>(point.y) - c.y;
            return dx * dx + dy * dy < minimum;
        });
        if (!crowded && HasFooting(*world, c) && !world->IsCellBlocked(c, false, false, InvalidCellPosition))
            return vec2i(c.x, c.y);
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
            {
                const CellPos n{c.x + dx, c.y + dy};
                if ((dx == 0 && dy == 0) || !world->IsInside(n))
                    continue;
                const int32_t index = world->CellToIndex(n.x, n.y);
                // Each cell enters the queue once, so the search ends even in a large cave. A
                // neighbour is taken only if it can be reached from the current cell, which keeps
                // the search from passing through walls.
                if (!queue.WasPushed(index) && !world->IsCellBlocked(n, false, false, c))
                    queue.Push(index);
            }
    }
    // With no fitting cell the start is returned, so the caller still gets a point for every draw.
    return start;
}

void PirateSpawner::CheckForDwarves()
{
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    // Activation is never taken back here, so once it is set the query is skipped.
    if (m_activated || !tree)
        return;
    QuadTrees::QuadTree::PointList found;
    tree->QueryCellRadius(GetCell(), static_cast<float>(m_radius), found, kDwarfQueryMask);
    const std::vector<int32_t> dwarves(std::begin(kDwarfTypes), std::end(kDwarfTypes));
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* enemy = AttackableOf(transform ? transform->GetOwner() : nullptr);
        // A dead dwarf in range does not activate the spawner; the first living one is enough and
        // ends the search.
        if (enemy && enemy->IsAnyTypeInList(dwarves) && enemy->IsAlive())
        {
            m_activated = true;
            return;
        }
    }
}

void PirateSpawner::RefillMobs()
{
    // Nothing to draw from without kinds.
    if (!m_activated || m_spawnKinds.empty())
        return;
    // One call adds at most one creature, so a crew that is 5 short needs five refill periods to
    // recover.
    if (CountMobs() >= RefillTarget(IHouseHost::ColonyLevel()))
        return;
    const String& kind = m_spawnKinds[static_cast<size_t>(Random::Int(static_cast<int>(m_spawnKinds.size())))];
    // Refills appear at the spawner's own cell, whereas the first party is spread over the patrol
    // points.
    SpawnMob(kind, GetCell());
}

void PirateSpawner::Update(float dt)
{
    EnemyGameBehaviour::Update(dt);
    // Checked after the base update, so health lost during that update already counts in the same
    // frame.
    if (GetHealth() <= 0.0f)
        Remove();
}

void PirateSpawner::OnDestroy()
{
    EnemyGameBehaviour::OnDestroy();
    // A negative handle means that no effect is running. Resetting it below makes a second call
    // harmless.
    if (m_portalEffect >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_portalEffect);
    m_portalEffect = -1;
}

void PirateSpawner::Render()
{
    EnemyGameBehaviour::Render();
    if (!DebugMode::IsOn())
        return;
    if (World* world = GetWorld())
        DrawPatrolPoints(*world);
}

void PirateSpawner::DrawPatrolPoints(World& world)
{
    if (m_patrolPoints.empty())
        return;
    const float size = static_cast<float>(world.GetCellSize());
    // Placed when drawn, so the markers follow the camera and the zoom of the drawn frame.
    PushFnDrawer(kPatrolMarkLayer, [points = m_patrolPoints, size]() {
        // The drawer holds its own copy of the points and the cell size, so it does not touch the
        // spawner when it runs later. The half cell added puts each cross in the middle of its
        // cell.
        for (const vec2i& cell : points)
            DebugDrawCross(WorldToScreenPoint(vec2f((static_cast<float>(cell.x) + 0.5f) * size,
                                                    (static_cast<float>(cell.y) + 0.5f) * size)),
                           kPatrolMarkSize);
    });
}

void PirateSpawner::SaveState(IByteStream& stream)
{
    // The order is the contract with LoadState: the activation byte, the number of points, the
    // points, then the base class. Three points take 1 + 4 + 24 = 29 bytes before the base data.
    FileUtils::WriteRaw8(stream, m_activated ? 1 : 0);
    if (stream.IsOpen())
    {
        FileUtils::WriteInt(stream, static_cast<int32_t>(m_patrolPoints.size()));
        for (const vec2i& point : m_patrolPoints)
        {
            FileUtils::WriteInt(stream, point.x);
            FileUtils::WriteInt(stream, point.y);
        }
    }
    EnemyGameBehaviour::SaveState(stream);
}

bool PirateSpawner::LoadState(IByteStream& stream)
{
    uint8_t activated = 0;
    if (!FileUtils::ReadRaw8(stream, activated))
        return false;
    m_activated = activated != 0;
    // Emptied before reading, so loaded points do not mix with those already held.
    m_patrolPoints.clear();
    if (!stream.IsOpen())
        return false;
    int32_t count = 0;
    // Each point takes 8 bytes.
    if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, 8))
        return false;
    // The count was checked against the stream just above, so a damaged number cannot ask for a
    // huge reservation.
    m_patrolPoints.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        vec2i point;
        if (!FileUtils::ReadInt(stream, point.x) || !FileUtils::ReadInt(stream, point.y))
            return false;
        m_patrolPoints.push_back(point);
    }
    if (!EnemyGameBehaviour::LoadState(stream))
        return false;
    // The points are read even when they are not wanted, because the base data lies behind them in
    // the stream. Dropping them here leaves an empty list, for which Start chooses new points.
    if (!m_savePatrolPoints)
        m_patrolPoints.clear();
    return true;
}
