// The wyvern boss's arrival, parameters, brain, stages, flight-box test, network state, record and
// class registration.
#include "Source/Game/races/VivernBoss.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BehaviourAniNodes.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathRetreat.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/races/CreatureAnimationTable.h"
#include "Source/Game/races/PathFlyFree.h"
#include "Source/Game/races/VivernFlyPath.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <tinyxml.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

// The "vivern_boss" kind names the class as its "params/ai".
REGISTER_GAME_OBJECT(VivernBoss)

namespace
{
using namespace Behaviour;
using State = VivernBoss::State;

// The names are looked up under the definition's "animations" block. The throw-off sequence waits
// for the "change_skin" event of "stage_2", so that animation has to carry the event for the
// second stage to begin.
constexpr CreatureAnimation kVivernAnimations[] = {
    {"stage_2", VivernBoss::kAnimStage2},
    {"fire_breath", VivernBoss::kAnimFireBreath},
    {"fire_breath_up", VivernBoss::kAnimFireBreathUp},
    {"fire_breath_down", VivernBoss::kAnimFireBreathDown},
};
// The retreat toward the target keeps between these cell distances.
constexpr int32_t kVivernRetreatInner = 4;
constexpr int32_t kVivernRetreatOuter = 7;
// The patrol's free flight.
constexpr int32_t kVivernPatrolFirst = 10;
constexpr int32_t kVivernPatrolDistance = 20;
// The front-block property no flight box may cover.
constexpr int32_t kVivernNoFlight = 83;
// The tutorials by the count of camps destroyed before.
constexpr const char* kVivernWarnings[] = {"second_goblin_warning", "third_goblin_warning", "next_goblin_warning"};

int32_t VivernStateCode(State state) { return static_cast<int32_t>(state); }

// A braced list would have to copy its elements, which owning node pointers do not allow. The
// nodes are therefore moved in one by one, in argument order, and that order is the order of the
// children in the tree.
template <class... Nodes>
std::vector<NodePtr> VivernNodes(Nodes&&... nodes)
{
    std::vector<NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

const IGameWorld* VivernWorld(const AI& boss) { return IGameWorld::Of(boss.GetMoveWorld()); }

// Without a world the home falls back to (0, 0), so the goals derived from it still have a value.
vec2i VivernHomeCell(const AI& boss)
{
    const IGameWorld* world = VivernWorld(boss);
    if (!world)
        return vec2i(0, 0);
    const CellPos& home = world->GetHomeCell();
    return vec2i(home.x, home.y);
}

// GetParam and GetSoundName return references; this one string serves as their answer for a
// missing key.
const std::string kVivernEmpty;

// Two numbers separated by a comma, the minimum first; one number stands for both; (10, 20)
// without any.
vec2f ReadInterval(const String& text)
{
    const std::string value(text.c_str());
    if (value.empty())
        return vec2f(10.0f, 20.0f);
    // Without a comma the first substr takes the whole text and high repeats low: "5,15" gives (5,
    // 15) and "8" gives (8, 8).
    const size_t comma = value.find(',');
    const float low = static_cast<float>(std::atof(value.substr(0, comma).c_str()));
    const float high =
        comma == std::string::npos ? low : static_cast<float>(std::atof(value.substr(comma + 1).c_str()));
    return vec2f(low, high);
}
} // namespace

VivernBoss::VivernBoss() : Monster(String(kKind))
{
    SetTypeCode(kTypeVivern);
    GetSolidRules().Add(new PassRightsBlockDoor());
    // Defaults the definition may override.
    SetWaterImmune(true);
    SetCanSwim(false);
    SetDiving(true);
    // The boss flies by its own velocity: no gravity, no walking, no collision with the grid (its
    // paths keep its flight box clear).
    SetGravity(false);
    SetWalks(false);
    SetCollides(false);
    SetDiesInBlocks(false);
    // Its tree's go-to nodes fly it; the creature's own go-to activity would stand it still.
    SetUseGoToHandling(false);
    // The centred pivot matches CanFlyAt, which extends half the box's size to each side of a
    // cell's centre.
    m_flightBox.SetPivot(0.5f, 0.5f);
    m_flightBox.SetSize(kFlightBoxSide, kFlightBoxSide);
}

VivernBoss::~VivernBoss()
{
    // The tree goes before the machine because its root holds a plain pointer to it.
    m_root.reset();
    m_machine.reset();
}

// ---- Arrival ----

void VivernBoss::OnGoblinsCampDestroyed()
{
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();
    // With the kind disabled the camp is not even counted, so the sequence of warnings does not
    // advance either.
    if (!creatures || !creatures->IsCreatureEnabled(HashString(kKind)))
        return;
    const HashString name(kCampKillCount);
    const int32_t destroyed = Blackboard::GetValue(name).AsInt(0);
    const MonstersWaves::Services& hooks = MonstersWaves::GetServices();
    // The count is the one before this camp: 0 shows "second_goblin_warning", 1 shows
    // "third_goblin_warning", and 2 or more show "next_goblin_warning".
    const char* warning = kVivernWarnings[destroyed <= 0 ? 0 : (destroyed == 1 ? 1 : 2)];
    if (hooks.showTutorial)
        hooks.showTutorial(warning);
    // The first camp brings only a warning. From the second on, each camp also creates a boss in
    // row 2, near the top of the map and at most seven columns from home.
    if (destroyed >= 1)
    {
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        const CellPos home = world ? world->GetHomeCell() : CellPos{0, 0};
        MonstersManager::Instance()->CreateCreature(String(kKind), vec2i(home.x + Random::Range(-7, 7), 2), true,
                                                    nullptr);
    }
    // Stored last, as both the warning and the arrival above depend on the old value.
    Blackboard::SetValue(name, SimpleVariant(destroyed + 1));
}

// ---- Parameters ----

TiXmlElement* VivernBoss::LoadParams()
{
    // Every load of the parameters starts the brain afresh in the go-to-warehouse state. The
    // tree's callbacks fetch the target and the parameters when they run, so it can be built
    // before the definition is read.
    RebuildBrain();
    TiXmlElement* definition = Monster::LoadParams();
    // Both maps are emptied first so that keys of an earlier definition do not survive a reload.
    m_params.clear();
    m_sounds.clear();
    for (const char* block : {"params", "sounds"})
    {
        const TiXmlElement* element = definition ? definition->FirstChildElement(block) : nullptr;
        auto& map = std::string(block) == "params" ? m_params : m_sounds;
        // Each direct child becomes one entry, its element name the key: an element "escort" with
        // the value "goblin" is found as GetParam("escort"). A missing value is stored as empty
        // text, and of two elements with the same name the later wins.
        for (const TiXmlElement* e = element ? element->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        {
            const char* value = e->Attribute("value");
            map[e->Value()] = value ? value : "";
        }
    }
    const int32_t percentage = std::atoi(GetParam("kill_dwarfs_procent").c_str());
    // A missing, unreadable or zero percentage becomes 30. A negative one is kept, and
    // HasKilledEnough then answers false.
    m_killPercentage = percentage == 0 ? 30 : percentage;
    m_fireBreathRadius = XmlParam::ReadInt(definition, "params/firebreath_radius", 4);
    m_fireBreathInterval = ReadInterval(XmlParam::ReadString(definition, "params/firebreath_interval", String()));
    const String ammo = XmlParam::ReadString(definition, "params/fire_breath_ammo", String());
    m_fireBreathAmmo = ammo.empty() ? nullptr : VoduvResource::FindByName(HashString(ammo));
    LoadCreatureAnimations(*this, definition, "animations", kVivernAnimations, kAnimationSlots);
    // Done after the base has read the definition, so the flight box replaces whatever bounds the
    // creature had; the position is set before the copy so that the bounds start in the right
    // place.
    m_flightBox.SetSize(kFlightBoxSide, kFlightBoxSide);
    m_flightBox.SetPivot(0.5f, 0.5f);
    m_flightBox.SetPosition(GetExactPosition());
    GetMutableBounds() = m_flightBox;
    return definition;
}

const std::string& VivernBoss::GetParam(const char* key) const
{
    // Looked up with find and not with the index operator, which would insert the key and cannot
    // be used on a const map. The returned reference holds until LoadParams clears the map.
    const auto found = m_params.find(key);
    return found == m_params.end() ? kVivernEmpty : found->second;
}

const std::string& VivernBoss::GetSoundName(const char* key) const
{
    const auto found = m_sounds.find(key);
    return found == m_sounds.end() ? kVivernEmpty : found->second;
}

float VivernBoss::GetGoblinsRatio() const
{
    const float ratio = static_cast<float>(std::atof(GetParam("goblins_ratio").c_str()));
    // Missing or unreadable text reads as 0 and gives one escort per living dwarf; a ratio written
    // as 0 gives the same.
    return ratio == 0.0f ? 1.0f : ratio;
}

void VivernBoss::Start()
{
    Monster::Start();
    // The count of the record stays with a loaded boss.
    if (!m_loaded)
        m_dwarvesAtArrival = Monster::CountLivingDwarves();
}

// ---- The brain ----

void VivernBoss::RebuildBrain()
{
    // The old root must go before the machine it points to is replaced.
    m_root.reset();
    m_machine = std::make_unique<StateMachine<State>>(this);
    m_machine->Reset(State::VivernGotoWarehouse, kStateCount);
    // The names are matched by position, so their order must follow the codes of State. The array
    // is static and stays valid however long the machine keeps the pointers.
    static const char* const kNames[] = {"VivernIdle",        "VivernGotoWarehouse", "VivernSearchEnemy",
                                         "VivernFollowEnemy", "VivernAttack",        "VivernThrowOff",
                                         "VivernGoAway",      "VivernPatrol"};
    m_machine->SetStateNames(kNames);
    BuildBehaviourTree();
}

// The tree has four branches under one parallel node: one looks for an enemy, one turns that into
// a state, one reacts to zero health, and the last acts out the current state. They speak to each
// other through the state machine, the variable "IsEnemyNear" and m_stage, so a new state needs a
// sequence in the last branch and a decision whether the second and third may interrupt it.
void VivernBoss::BuildBehaviourTree()
{
    const auto check = [](std::initializer_list<State> states) {
        std::vector<int32_t> codes;
        for (State state : states)
            codes.push_back(VivernStateCode(state));
        return std::make_unique<CheckState>("CheckState", std::move(codes));
    };
    const auto set = [](State state) { return std::make_unique<Behaviour::SetState>(VivernStateCode(state)); };
    const auto task = [this](int32_t activity) { return std::make_unique<AiSetTask>("AiSetTask", this, activity); };
    // One flight: a path from the given maker, limited by kFlightLeg. The goal is passed as a
    // function so that it is worked out when the flight needs it and not while the tree is built.
    const auto leg = [this](Ref<PathMaker> maker, std::function<vec2i()> goal) {
        return std::make_unique<TimeOut>(
            kFlightLeg, std::make_unique<AIGoto>("AIGoto", this, maker, PathContainer::kOnGoal, std::move(goal)));
    };

    auto checkEnemy = std::make_unique<Sequence>(
        "check enemy",
        VivernNodes(std::make_unique<Action>("do i see an enemy?",
                                             [this] {
                                                 // The pause holds back only the search; whether an
                                                 // enemy is near is still determined by the next
                                                 // node.
                                                 if (m_searchPause <= 0.0f)
                                                     FindEnemy();
                                             }),
                    std::make_unique<SetVariableFn>("IsEnemyNear", [this] { return SimpleVariant(IsEnemyNear()); })));

    // An attacking boss whose enemy is no longer near goes back to following. In the other
    // direction, a near enemy draws it out of idling, patrolling or the way to the warehouse.
    // Throwing off and going away are excluded, otherwise a dwarf nearby would pull a leaving boss
    // back into the fight.
    auto distance = std::make_unique<Selector>(
        "check distance to enemy",
        VivernNodes(
            std::make_unique<Sequence>(
                "Sequence", VivernNodes(check({State::VivernAttack}),
                                        std::make_unique<CheckVariable>("IsEnemyNear", SimpleVariant(false), kEqual),
                                        set(State::VivernFollowEnemy))),
            std::make_unique<Sequence>(
                "Sequence", VivernNodes(std::make_unique<Inverter>(
                                            check({State::VivernAttack, State::VivernThrowOff, State::VivernGoAway})),
                                        std::make_unique<CheckVariable>("IsEnemyNear", SimpleVariant(true), kEqual),
                                        set(State::VivernFollowEnemy)))));

    // At zero health the target is dropped and m_stage chooses the exit: 0 throws the rider off, 1
    // leaves at once. The first check keeps the branch from starting the exit again while it is
    // already running. The second case matters when the brain is rebuilt after the throw-off,
    // since that resets the state but not m_stage.
    auto stage = std::make_unique<Sequence>(
        "boss stage",
        VivernNodes(
            std::make_unique<Inverter>(check({State::VivernThrowOff, State::VivernGoAway})),
            std::make_unique<Condition>("zero health", [this] { return IsZeroHealth(); }),
            std::make_unique<Action>("Action", [this] { SetAttackTarget(nullptr); }),
            std::make_unique<Selector>(
                "Selector",
                VivernNodes(std::make_unique<Sequence>(
                                "Sequence",
                                VivernNodes(std::make_unique<Condition>("is stage 1", [this] { return m_stage == 0; }),
                                            set(State::VivernThrowOff))),
                            std::make_unique<Sequence>(
                                "Sequence",
                                VivernNodes(std::make_unique<Condition>("is stage 2", [this] { return m_stage == 1; }),
                                            set(State::VivernGoAway)))))));

    // The maker receives squared distances, 4 * 4 = 16 and 7 * 7 = 49 cells, so the constants can
    // be written as plain cell counts.
    Ref<PathMaker> retreat(new PathRetreat(this, new PathContainer(), this, kVivernRetreatInner * kVivernRetreatInner,
                                           kVivernRetreatOuter * kVivernRetreatOuter));
    Ref<PathMaker> toWarehouse(new VivernFlyPath(this, new PathContainer()));
    // Gives a heading between -180 and 180, drawn once for each build of the tree.
    const float heading = 180.0f - static_cast<float>(Random::Range(0, 360));
    Ref<PathMaker> patrol(
        new PathFlyFree(this, new PathContainer(), kVivernPatrolFirst, kVivernPatrolDistance, vec2i(0, 0), 0, heading));
    Ref<PathMaker> away(new VivernFlyPath(this, new PathContainer()));

    // Each sequence opens with a check of its own state, so only the branch of the current state
    // gets any further, and most end by setting the next one. Undisturbed the boss circles from
    // warehouse to patrol to idle and back. Following leads to attacking, which sets no state
    // itself and is ended by the branches above. Throwing off leads to going away, whose last node
    // calls AI's own Die directly and not an override of it.
    auto all = std::make_unique<Selector>(
        "all",
        VivernNodes(std::make_unique<Sequence>("follow enemy",
                                               VivernNodes(check({State::VivernFollowEnemy}), task(kActivityWalkTo),
                                                           std::make_unique<UsingAni>(this, kAnimMove, true),
                                                           leg(retreat, [this] { return GetThreatCell(); }),
                                                           set(State::VivernAttack))),
                    std::make_unique<Sequence>(
                        "attack", VivernNodes(check({State::VivernAttack}),
                                              std::make_unique<UsingAni>(this, kAnimAction, true,
                                                                         [this] { return ChooseAttackAnimation(); }))),
                    std::make_unique<Sequence>("go to warehouse",
                                               VivernNodes(check({State::VivernGotoWarehouse}), task(kActivityWalkTo),
                                                           std::make_unique<UsingAni>(this, kAnimMove, true),
                                                           leg(toWarehouse, [this] { return WarehouseCell(); }),
                                                           set(State::VivernPatrol))),
                    std::make_unique<Sequence>(
                        "patrol", VivernNodes(check({State::VivernPatrol}), task(kActivityWalkTo),
                                              std::make_unique<UsingAni>(this, kAnimMove, true),
                                              leg(patrol, [] { return vec2i(0, 0); }), set(State::VivernIdle))),
                    std::make_unique<Sequence>("idle", VivernNodes(check({State::VivernIdle}), task(kActivityHover),
                                                                   std::make_unique<UsingAni>(this, kAnimStop, true),
                                                                   std::make_unique<TimeOut>(kIdlePause, nullptr),
                                                                   set(State::VivernGotoWarehouse))),
                    std::make_unique<Sequence>(
                        "goblin throw off",
                        VivernNodes(check({State::VivernThrowOff}), std::make_unique<UsingAni>(this, kAnimStage2, true),
                                    std::make_unique<WaitForAniEvent>(this, kAnimStage2, String("change_skin")),
                                    std::make_unique<Action>("spawn goblin stage 2", [this] { ThrowOffGoblin(); }),
                                    set(State::VivernGoAway))),
                    std::make_unique<Sequence>("go away",
                                               VivernNodes(check({State::VivernGoAway}), task(kActivityWalkTo),
                                                           std::make_unique<UsingAni>(this, kAnimMove, true),
                                                           leg(away, [this] { return LeavingCell(); }),
                                                           std::make_unique<Action>("kill", [this] { AI::Die(); })))));

    auto parallel = std::make_unique<Parallel>(
        "", VivernNodes(std::move(checkEnemy), std::move(distance), std::move(stage), std::move(all)), 1, 1);
    m_root = std::make_unique<Root>(std::move(parallel), m_machine.get());
}

bool VivernBoss::IsZeroHealth() const
{
    // A life time of exactly -1 is taken as no limit and is ignored; any other value at or below
    // zero counts like lost health.
    const float life = GetLifeTime();
    return AI::GetHealth() <= 0.0f || (life != -1.0f && life <= 0.0f);
}

// ---- Stages ----

int32_t VivernBoss::EscortCountFor(int32_t livingDwarves, float ratio)
{
    // The fraction is cut off: 7 dwarves at a ratio of 0.5 give 3 escorts.
    return static_cast<int32_t>(static_cast<float>(livingDwarves) * ratio);
}

// Reached from the tree once the "change_skin" event has come. The boss itself lives on after
// this, without its rider, until the go-away flight ends.
void VivernBoss::ThrowOffGoblin()
{
    // 1. The rider falls from the boss.
    if (Creature* rider = MonstersManager::Instance()->CreateCreature(String(kRiderKind), AI::GetCell(), true, nullptr))
        rider->SetExactPosition(GetExactPosition());
    // 2.-4. The escorts, one every 300 ms on the boss's task behaviour.
    auto* tasks = GetComponent<TaskBehaviour>();
    // A task behaviour the boss already has is shared; only a new one is marked as not saved.
    if (!tasks)
    {
        tasks = new TaskBehaviour();
        tasks->SetSaveable(false);
        AddComponent(tasks);
    }
    // The count is fixed here, so dwarves who die while the escorts are arriving no longer change
    // it.
    m_escortsLeft = EscortCountFor(Monster::CountLivingDwarves(), GetGoblinsRatio());
    // The task repeats itself while escorts are left: with three, they come after 300, 600 and 900
    // ms. The callback holds this boss, so it must not outlive it; the scheduler belongs to a
    // component of the boss.
    tasks->GetScheduler().Schedule([] { return std::chrono::milliseconds(kEscortDelayMs); },
                                   [this](tsc::TaskContext context) {
                                       SpawnEscort();
                                       if (m_escortsLeft > 0)
                                           context.Repeat();
                                   });
    // 5. The second skin, and the achievement with it.
    const std::string& skin = GetParam("skin_stage_2");
    // Without a "skin_stage_2" the boss keeps its look and no achievement is given.
    if (!skin.empty())
    {
        StoreAchievements::SetAchievement(kAchievementIndex, kAchievement, false);
        SetSkin(String(skin));
        ApplySkin();
    }
    // 6.-7. No longer attackable.
    if (EnemyManager* registry = EnemyManager::InstanceIfExists())
        registry->RemoveActive(this);
    // From here on the tree's zero-health branch chooses leaving instead of a second throw-off.
    m_stage = 1;
    // 8.-9.
    PlayNamedSound("fall", GetPosition());
    // The loot falls here, at the throw-off, and not when the boss disappears at the end of its
    // flight.
    DropResources();
}

void VivernBoss::SpawnEscort()
{
    const vec2i own = AI::GetCell();
    const std::string& kind = GetParam("escort");
    // An empty kind creates nothing, yet the counter below still drops; otherwise the repeating
    // task would not end.
    if (!kind.empty())
        MonstersManager::Instance()->CreateCreature(String(kind), vec2i(own.x - 6 + Random::Int(12), 3), true, nullptr);
    --m_escortsLeft;
}

int32_t VivernBoss::LeaveThreshold(int32_t percentage, int32_t dwarvesAtArrival)
{
    // Whole-number division rounds down, and the minimum of 1 keeps small groups from giving 0: 30
    // percent of 7 is 2, while 30 percent of 3 would be 0 and becomes 1.
    const int32_t threshold = percentage * dwarvesAtArrival / 100;
    return threshold < 1 ? 1 : threshold;
}

bool VivernBoss::HasKilledEnough() const
{
    if (m_killPercentage <= 0)
        return false;
    // Deaths are inferred from the difference in numbers, so dwarves who join after the arrival
    // offset losses. With 10 at arrival and 30 percent this holds once 7 or fewer live.
    return m_dwarvesAtArrival - Monster::CountLivingDwarves() >= LeaveThreshold(m_killPercentage, m_dwarvesAtArrival);
}

// ---- Flight ----

bool VivernBoss::CanFlyAt(const vec2i& cell) const
{
    const IGameWorld* world = VivernWorld(*this);
    if (!world)
        return false;
    const int32_t size = world->GetCellSize();
    // Without a usable cell size there is nothing to divide by, and the cell is accepted.
    if (size <= 0)
        return true;
    // The box centred on the cell's centre; the cells it covers as the box's own cell rule gives
    // them (rounded to whole units, divided with truncation), on the world's cell size. Walked in
    // place: a search asks this for every cell it expands.
    const float unit = static_cast<float>(size);
    const vec2f centre(static_cast<float>(cell.x) * unit + unit * 0.5f,
                       static_cast<float>(cell.y) * unit + unit * 0.5f);
    const vec2f half = m_flightBox.GetSize() * 0.5f;
    const auto cellOf = [size](float v) { return static_cast<int32_t>(std::lround(v)) / size; };
    // Both edges are included. For example, a box side of 100 on cells of 20 around cell 10 has
    // its centre at 210 and its edges at 160 and 260, so cells 8 to 13 are tested.
    const int32_t left = cellOf(centre.x - half.x);
    const int32_t right = cellOf(centre.x + half.x);
    const int32_t top = cellOf(centre.y - half.y);
    const int32_t bottom = cellOf(centre.y + half.y);
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
            if (world->IsCellBlocked(x, y, false, false, CellPos{kNoCell.x, kNoCell.y}) ||
                world->FrontBlockHasProperty(x, y, kVivernNoFlight))
                return false;
    return true;
}

// This and the following movement tests all ask the same question, whether the whole box fits at
// the destination. The origin and the search node play no part, since a flyer needs neither ground
// nor a wall to climb.
bool VivernBoss::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    (void)from;
    return CanFlyAt(vec2i(x, y));
}

bool VivernBoss::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    return CanFlyAt(neighbour);
}

bool VivernBoss::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    return CanFlyAt(neighbour);
}

bool VivernBoss::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    return CanFlyAt(neighbour);
}

bool VivernBoss::CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    return CanFlyAt(neighbour);
}

bool VivernBoss::CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    return CanFlyAt(neighbour);
}

bool VivernBoss::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    (void)x;
    (void)y;
    (void)throughDoors;
    (void)flag;
    // Nothing is refused here; the limits on the flight come from the box test in the other
    // overrides.
    return true;
}

vec2i VivernBoss::GetThreatCell() const
{
    const IEnemyBase* target = GetAttackTarget();
    // Without a target the goal is the boss's own cell, so a follow flight has nowhere to go.
    return target ? target->GetCell() : AI::GetCell();
}

vec2i VivernBoss::WarehouseCell() const
{
    const vec2i home = VivernHomeCell(*this);
    // Three to eight rows above home, as y grows downwards. Each call draws a new cell, so
    // repeated flights do not end in the same place.
    return vec2i(home.x + Random::Range(-7, 7), home.y + Random::Range(-8, -3));
}

// Row 0 is the top edge of the map, where the boss leaves the scene.
vec2i VivernBoss::LeavingCell() const { return vec2i(VivernHomeCell(*this).x + Random::Range(-7, 7), 0); }

// ---- Network ----

void VivernBoss::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    Monster::OnNetParamChanged(nameHash, value);
    // The machine ignores a value outside its eight states: it comes from a peer.
    if (m_machine)
        m_machine->OnNetworkParam(nameHash, value);
}

// ---- The record ----

void VivernBoss::SaveState(IByteStream& stream)
{
    // Written ahead of the base's part; LoadState has to read in the same order.
    FileUtils::WriteInt(stream, m_dwarvesAtArrival);
    Monster::SaveState(stream);
}

bool VivernBoss::LoadState(IByteStream& stream)
{
    int32_t dwarves = 0;
    if (!FileUtils::ReadInt(stream, dwarves))
        return false;
    m_dwarvesAtArrival = dwarves;
    // Tells Start to keep the count just read. Counting again would forget the dwarves killed
    // before the save and put off the point at which HasKilledEnough holds.
    m_loaded = true;
    return Monster::LoadState(stream);
}

void VivernBoss::PlayNamedSound(const char* key, const vec2f& at) const
{
    const std::string& name = GetSoundName(key);
    // A sound the definition does not name is simply not played.
    if (name.empty())
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(name), at, vec2f(0.0f, 0.0f));
}
