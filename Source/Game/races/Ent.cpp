// The ent: its definition, level scaling, behaviour tree, grove, targets, strikes, allies, alarms,
// death and record.
#include "Source/Game/races/Ent.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/ai/RigidbodyStuckDetector.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/ClickListenerBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/EntSpawner.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Container.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

// Runs the ent from spawning to death: a creature that stays near its home cell, turns aggressive
// when it is damaged or a tree is cut nearby, and calls in allies. Instantiate reads the
// parameters, then Start builds the behaviour tree and scales health and damage by level. Each
// Update lets the tree choose a walking speed, an attack animation or a summons; FixedUpdate
// passes that speed to the body, and the skeleton's "attack" event triggers the actual strike. The
// state machine's Idle and Aggressive states decide which branch of the tree may act, and the
// strike cooldown holds back both targeting and attacking. Allies become children of the ent's
// transform and are detached at death.
REGISTER_GAME_OBJECT(Ent)

namespace
{
// The dwarf in its three forms: the colony's own, a client's copy and a host's copy of a peer's.
constexpr int32_t kEntTargetTypes[] = {1, 0x8C22, 41};
constexpr uint32_t kEntCreatureMask = 8;
constexpr const char* kEntHealthBar = "EnergyUIBehaviour";
constexpr const char* kEntHealthBarConfig = "EnergyUI_Monster.xml";
constexpr const char* kEntMissileCatcher = "MissileCatchBehaviour";
// The knock-back of a strike: to the right and upward, whatever the facing.
const vec2f kEntKnockBack(80.0f, -150.0f);
const HashString kEntIdle("idle");
const HashString kEntMove("move");
const HashString kEntAttack("attack");
const HashString kEntDie("die");

// The list lives inside the function, so it is constructed at first use, whatever the order of
// static initialisation. It holds an ent from constructor to destructor, so ents not yet started
// and dying ones are in it too.
std::vector<Ent*>& LiveEntList()
{
    static std::vector<Ent*> s_ents;
    return s_ents;
}

// A missing or empty parameter reads as 0, which Instantiate takes as "use the default". A written
// 0 therefore also gives the default.
float EntParamFloat(const MobGameObject& mob, const char* name)
{
    const String& text = mob.GetParamValue(HashString(name));
    return text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
}

int32_t EntSign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// Compares the name registered for the behaviour's dynamic type, so a subclass registered under
// its own name does not count as its base.
bool EntHasComponent(const GameObject& object, const char* className)
{
    const GameBehaviourFactory* factory = GameBehaviourFactory::Instance();
    for (const GameBehaviour* behaviour : object.GetBehaviours())
        if (behaviour && factory->ClassNameOf(typeid(*behaviour)) == className)
            return true;
    return false;
}

// Does nothing when the object already has the component or the factory cannot make it, so a
// component given by the definition keeps its own configuration.
void EntAddComponent(GameObject& object, const char* className, const char* config)
{
    if (EntHasComponent(object, className))
        return;
    if (GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(HashString(className)))
        object.AddComponent(behaviour, String(config));
}

// Braced initialisation of a vector would copy its elements, which unique pointers forbid, so the
// nodes are moved in one by one. Argument order is kept, and the selectors and sequences built
// from the list depend on it.
template <class... Nodes>
std::vector<Behaviour::NodePtr> EntNodes(Nodes&&... nodes)
{
    std::vector<Behaviour::NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}
} // namespace

Ent::Ent()
{
    LiveEntList().push_back(this);
    // The listener is registered with this ent as its owner key; the destructor removes it by the
    // same key, or a later tree cut would call into a destroyed ent.
    AddGlobalEventListener(
        HashString(kTreeCutEvent),
        GlobalEventListener{new Container<Ent, void(int32_t, int32_t)>(this, &Ent::OnTreeCut), this});
}

Ent::~Ent()
{
    RemoveGlobalEventListeners(this);
    auto& ents = LiveEntList();
    ents.erase(std::remove(ents.begin(), ents.end(), this), ents.end());
}

const std::vector<Ent*>& Ent::GetLiveEnts() { return LiveEntList(); }

// The product is truncated before the attached children are subtracted: ratio 0.5 at level 7 with
// 1 child gives 3 - 1 = 2. The result can be zero or negative, and then no ally appears.
int32_t Ent::AllyCap(float ratio, int32_t colonyLevel, int32_t attached)
{
    return static_cast<int32_t>(ratio * static_cast<float>(colonyLevel)) - attached;
}

// Columns count from the ent's own: 0 and 1 on either side give 4, then 3, 2 and 1 towards column
// 4 or -4, and column -5 gives 0.
int32_t Ent::MoundDepth(int32_t column) { return std::min(5 - std::abs(column), 4); }

void Ent::Instantiate()
{
    MobGameObject::Instantiate();
    // The resist divides missile damage as a whole number. A value between -1 and 1 other than 0
    // would truncate to 0 and divide by zero: it is read as 1 (missiles hit in full).
    const float resist = EntParamFloat(*this, "arrow_resist");
    m_arrowResist = resist != 0.0f ? static_cast<int32_t>(resist) : kDefaultArrowResist;
    if (m_arrowResist == 0)
    {
        m_arrowResist = 1;
        static std::set<uint32_t> s_warned;
        if (s_warned.insert(HashString(GetCreatureName()).Hash()).second)
            CoreServices::Log(CoreServices::kWarning, std::string("Ent \"") + GetCreatureName().c_str() +
                                                          "\": an arrow_resist between -1 and 1 is taken as 1");
    }
    m_radius = XmlParam::TextToInt(GetParamValue(HashString("radius")).c_str());
    if (m_radius == 0)
        m_radius = kDefaultRadius;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float cellSize = static_cast<float>(world ? world->GetCellSize() : Transform::ConfiguredCellSize());
    float attackCells = EntParamFloat(*this, "attack_distance");
    if (attackCells == 0.0f)
        attackCells = kDefaultAttackDistanceCells;
    // Kept in the units of positions, not cells, because the tree compares it with the straight
    // distance between two positions: 3 cells of size 40 give 120.
    m_attackDistance = attackCells * cellSize;
    m_habitatRadius = XmlParam::TextToInt(GetParamValue(HashString("habitat_radius")).c_str());
    if (m_habitatRadius == 0)
        m_habitatRadius = kDefaultHabitatRadius;
    m_allyChance = EntParamFloat(*this, "ally_chance");
    if (m_allyChance == 0.0f)
        m_allyChance = kDefaultAllyChance;
    m_allyKind = GetParamValue(HashString("ally"));
    const String& count = GetParamValue(HashString("ally_count"));
    // The text holds the lower and upper bound split by "|", 2 and 5 by default. Both are rounded
    // to the nearest whole number, so 2.5 becomes 3, and SummonAllies draws between them.
    const vec2f counts = count.ToVec2f('|', vec2f(2.0f, 5.0f));
    m_allyCount =
        vec2i(static_cast<int32_t>(std::floor(counts.x + 0.5f)), static_cast<int32_t>(std::floor(counts.y + 0.5f)));
    m_allyPopulationRatio = EntParamFloat(*this, "ally_population_ratio");
    if (m_allyPopulationRatio == 0.0f)
        m_allyPopulationRatio = kDefaultAllyPopulationRatio;
    m_levelUpHealth = EntParamFloat(*this, "levelup_healt");
    if (m_levelUpHealth == 0.0f)
        m_levelUpHealth = kDefaultLevelUpHealth;
    m_levelUpDamage = EntParamFloat(*this, "levelup_damage");
    if (m_levelUpDamage == 0.0f)
        m_levelUpDamage = kDefaultLevelUpDamage;
    if (SpineAnimationEntity* skeleton = GetSpineEntity())
        skeleton->SetWorldLit(true);

    // The mob's own definition step already gave the object the definition's drops.
    if (const TiXmlElement* definition = FindDefinition())
    {
        m_animation = GetComponent<AnimationBehaviour>();
        if (!m_animation)
        {
            m_animation = new AnimationBehaviour();
            AddComponent(m_animation);
        }
        m_animation->SetSkeleton(GetSpineEntity());
        if (const TiXmlElement* states = definition->FirstChildElement("animation_states"))
            m_animation->LoadStates(engXmlNode(states));
    }
    auto* stuck = new RigidbodyStuckDetector();
    stuck->m_threshold = kStuckThreshold;
    // The detector calls back into this ent with how far it is stuck on each axis; OnStuck decides
    // what follows.
    stuck->m_stuckCallbacks.push_back([this](float x, float y) { OnStuck(x, y); });
    AddComponent(stuck);
}

void Ent::Start()
{
    MobGameObject::Start();
    BuildTree();
    m_body = GetComponent<RigidBodySimplyfied>();
    if (!m_body)
    {
        m_body = new RigidBodySimplyfied();
        AddComponent(m_body);
    }
    m_body->SetBounceRatio(vec2f(0.0f, 0.0f));
    m_body->SetVelocityDamping(vec2f(5000.0f, 5000.0f));
    EntAddComponent(*this, kEntHealthBar, kEntHealthBarConfig);
    EntAddComponent(*this, kEntMissileCatcher, "");

    // One spawner serves all ents: an existing one is reused, otherwise a holder object is made
    // for it. The ent keeps a handle to the holder, through which OnDeath switches the spawner on
    // again.
    EntSpawner* spawner = nullptr;
    if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        spawner = objects->FindObjectOfType<EntSpawner>();
    if (!spawner)
    {
        auto* holder = new GameObject(String("EntSpawner"), true, true);
        spawner = new EntSpawner();
        holder->AddComponent(spawner, String(EntSpawner::kConfigName));
    }
    m_spawner.Set(spawner->GetOwner());
    AddComponent(new ClickListenerBehaviour());
    // Cell (0, 0) stands for "not set". A home read by LoadState is kept, so an ent saved away
    // from home still walks back to it.
    if (m_spawnPoint == vec2i(0, 0))
        m_spawnPoint = OwnCell();

    const float level = Blackboard::GetValue(HashString(kLevelValue)).AsFloat(1.0f);
    // The share of health is taken before the maximum changes and applied to the final, capped
    // maximum. An ent at 50 of 200 has a share of 0.25 and ends with a quarter of the new maximum.
    // A maximum of 0 counts as full health.
    const float share = GetMaxHealt() > 0.0f ? GetHealt() / GetMaxHealt() : 1.0f;
    // Only an ent that was not loaded has its maximum health scaled by level; the cap and the
    // damage factor below apply to both kinds.
    if (!IsLoadedFromSave())
        SetMaxHealt(GetMaxHealt() * HealthFactor(level, m_levelUpHealth));
    SetMaxHealt(std::min(GetMaxHealt(), kMaxHealthCap));
    SetHealt(GetMaxHealt() * share);
    SetDamage(GetDamage() * DamageFactor(level, m_levelUpDamage));
}

void Ent::BuildTree()
{
    using namespace Behaviour;
    // The old tree goes first because its root holds a raw pointer to the state machine that the
    // next line replaces.
    m_root.reset();
    m_machine = std::make_unique<StateMachine<State>>();
    m_machine->Reset(State::Idle, kStateCount);
    static const char* const kNames[] = {"EntIdle", "EntAggressiveMode", "EntReturn", "EntLast"};
    m_machine->SetStateNames(kNames);
    const int32_t idle = static_cast<int32_t>(State::Idle);
    const int32_t aggressive = static_cast<int32_t>(State::Aggressive);

    // Stops the ent, then does one of two things: it summons allies or starts the attack
    // animation. Damage is not dealt here but by Strike, once the animation raises its event.
    auto attacking = [this] {
        m_moveAmount = 0.0f;
        // While allies are still due the ent stands and waits, and a running attack animation is
        // not restarted by the next tick.
        if (m_alliesRemaining > 0 || CurrentAnimationState() == kEntAttack.Text())
            return;
        IEnemyBase* target = GetTarget();
        if (!target)
            return;
        const int32_t d = EntSign(target->GetPosition().x - GetTransform()->GetPosition().x);
        if (d != 0)
            SetFacing(static_cast<float>(d));
        if (m_allyChance == 1.0f || Random::Float() <= m_allyChance)
            SummonAllies();
        else if (m_animation)
            m_animation->SetState(kEntAttack);
    };
    // Walks only along x. With the target straight above or below, the sign is 0: the facing stays
    // and the ent does not move.
    auto moveToTarget = [this] {
        IEnemyBase* target = GetTarget();
        const int32_t d = target ? EntSign(target->GetPosition().x - GetTransform()->GetPosition().x) : 0;
        if (d != 0)
            SetFacing(static_cast<float>(d));
        m_moveAmount = GetWalkSpeed() * static_cast<float>(d);
    };
    auto moveHome = [this] {
        const int32_t d = EntSign(static_cast<float>(m_spawnPoint.x - OwnCell().x));
        if (d != 0)
            SetFacing(static_cast<float>(d));
        m_moveAmount = GetWalkSpeed() * static_cast<float>(d);
    };

    // The steps run in order and the first failure ends the sequence: aggressive, a target with
    // the cooldown over, then the two distances. The selector compares those distances and attacks
    // within reach, or else falls through to walking closer.
    auto attackMode = std::make_unique<Sequence>(
        "attack mode",
        EntNodes(
            std::make_unique<CheckState>("is aggressive", aggressive),
            std::make_unique<Condition>("i see enemy", [this] { return GetTarget() && m_strikeCooldown <= 0.0f; }),
            std::make_unique<SetVariableFn>("enemy_distance",
                                            [this] {
                                                const IEnemyBase* target = GetTarget();
                                                const vec2f a = GetTransform()->GetPosition();
                                                const vec2f b = target ? target->GetPosition() : a;
                                                return SimpleVariant(std::hypot(b.x - a.x, b.y - a.y));
                                            }),
            std::make_unique<SetVariableFn>("attack_distance", [this] { return SimpleVariant(m_attackDistance); }),
            std::make_unique<Selector>(
                "select action",
                EntNodes(std::make_unique<Sequence>("", EntNodes(std::make_unique<CheckVariables>(
                                                                     "enemy_distance", "attack_distance", kLessOrEqual),
                                                                 std::make_unique<Action>("attacking", attacking))),
                         std::make_unique<Sequence>(
                             "", EntNodes(std::make_unique<Action>("move to target", moveToTarget)))))));
    // Fails once the ent stands on its home cell, so the selector goes on to the cool-down branch,
    // which merely sets Idle again.
    auto idleMode = std::make_unique<Sequence>(
        "idle mode",
        EntNodes(std::make_unique<CheckState>("is idle", idle),
                 std::make_unique<Condition>("far from spawn point", [this] { return OwnCell() != m_spawnPoint; }),
                 std::make_unique<Action>("move to spawn point", moveHome)));
    // Reached when neither mode above can act, for example when an aggressive ent has no target.
    // After a wait of about ten seconds it calms the ent back to Idle.
    auto coolDown =
        std::make_unique<Sequence>("cool down mode", EntNodes(std::make_unique<WaitDelta>("cool down", 10.0f, 0.5f),
                                                              std::make_unique<Behaviour::SetState>(idle)));
    auto modes = std::make_unique<Selector>("switch mode",
                                            EntNodes(std::move(attackMode), std::move(idleMode), std::move(coolDown)));
    auto parallel = std::make_unique<Parallel>("", EntNodes(std::move(modes)), 1, 1);
    m_root = std::make_unique<Root>("Root", m_machine.get(), std::move(parallel));
}

// Before BuildTree there is no machine: the ent then counts as Idle, and SetState has no effect.
Ent::State Ent::GetState() const { return m_machine ? static_cast<State>(m_machine->GetState()) : State::Idle; }

void Ent::SetState(State state)
{
    if (m_machine)
        m_machine->SetState(static_cast<int32_t>(state));
}

int32_t Ent::GetHostility() const { return GetState() == State::Idle ? kHarmless : kHostile; }

// Resolved from the handle on each call, so callers test for null even right after setting a
// target.
IEnemyBase* Ent::GetTarget() const { return m_target ? IEnemyBase::Of(m_target.Get()) : nullptr; }

void Ent::SetTarget(IEnemyBase* target) { m_target.Set(target ? target->GetGameObject() : nullptr); }

// The returned text is one static string shared by all ents; the next call overwrites it, so
// compare it at once and do not keep the reference.
const String& Ent::CurrentAnimationState() const
{
    static const String s_none;
    static String s_current;
    if (!m_animation)
        return s_none;
    s_current = m_animation->GetCurrentState().Text();
    return s_current;
}

void Ent::FixedUpdate(float step)
{
    // Set before the base step so that this step already uses it. Only x is replaced, leaving
    // vertical motion such as falling to the body.
    if (m_body)
        m_body->m_velocity.x = m_moveAmount;
    MobGameObject::FixedUpdate(step);
}

void Ent::Update(float dt)
{
    MobGameObject::Update(dt);
    // Cleared every frame, so the ent walks only while the tree asks for it again, and a dying ent
    // stops.
    m_moveAmount = 0.0f;
    if (GetHealt() <= 0.0f)
    {
        // The death steps run once: m_deathDone bars later frames while the object waits out its
        // remaining lifetime.
        if (m_deathDone || !m_animation || CurrentAnimationState() == kEntDie.Text())
            return;
        m_deathDone = true;
        if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
            enemies->RemoveActive(this);
        SetLifeTime(kDeathRemovalSeconds);
        m_animation->SetState(kEntDie);
        if (auto* drops = GetComponent<ResourceDropBehaviour>())
            drops->DropResources();
        OnDeath();
        return;
    }
    UpdateAlive(dt);
}

void Ent::UpdateAlive(float dt)
{
    // Scheduled ally spawns run off this clock. The frame time is cut to whole milliseconds, so
    // 0.0167 s advances it by 16.
    m_scheduler.Advance(std::chrono::milliseconds(static_cast<int64_t>(dt * 1000.0f)));
    m_scheduler.Update([] {});
    BuildGrove();
    // Lowered before the tree ticks, since both the tree's condition and FindEnemy wait for it to
    // reach zero.
    m_strikeCooldown -= dt;
    if (m_root)
        m_root->Tick(Behaviour::TickContext{dt, nullptr, nullptr});
    if (m_machine)
        m_machine->Update();
    // The search follows the tick, so the tree acts on the target found in the previous frame.
    // With no enemy found, or during the cooldown, the target is cleared.
    if (GetState() == State::Aggressive)
        SetTarget(FindEnemy());
    // The event marks the moment in the animation when the blow lands. It is cleared before the
    // strike so that the next frame does not see it and strike again.
    if (SpineAnimationEntity* skeleton = GetSpineEntity(); skeleton && skeleton->GetCurrentEvent() == "attack")
    {
        skeleton->ClearCurrentEvent();
        Strike();
    }
    UpdateWalking();
    BreakBlocksInBox();
}

void Ent::UpdateWalking()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!m_animation || !m_body || !world)
        return;
    const float s = static_cast<float>(world->GetCellSize());
    const vec2f at = GetTransform()->GetPosition();
    const vec2i own = OwnCell();
    // Looks 0.8 of a cell below the ent's position for a blocked cell: with cells of 40 and y =
    // 100, (100 + 32) / 40 gives row 3.
    const bool grounded =
        world->IsCellBlocked(static_cast<int32_t>(at.x / s), static_cast<int32_t>((at.y + 0.8f * s) / s), false, false,
                             CellPos{own.x, own.y});
    const String& state = CurrentAnimationState();
    const float amount = std::fabs(m_moveAmount);
    // Walking starts only from idle, so an attack or death animation is not cut short. A speed
    // exactly at the threshold changes nothing in either direction.
    if (state != kEntMove.Text())
    {
        if (state == kEntIdle.Text() && amount > kMoveThreshold && grounded)
            m_animation->SetState(kEntMove);
    }
    else if (amount < kMoveThreshold || !grounded)
        m_animation->SetState(kEntIdle);
}

void Ent::BreakBlocksInBox()
{
    World* worldPtr = GetWorld();
    const IGameWorld* world = IGameWorld::Of(worldPtr);
    if (!world)
        return;
    BBox box = GetSizeRect();
    const vec2f size = box.GetSize();
    // Takes 30 off each side length, but not below zero: a box of 100 by 40 becomes 70 by 10.
    // Blocked cells within the remainder are broken.
    box.SetSize(std::max(0.0f, size.x - 30.0f), std::max(0.0f, size.y - 30.0f));
    static std::vector<vec2i> s_cells;
    s_cells.clear();
    box.GetCells(s_cells);
    for (const vec2i& cell : s_cells)
        if (world->IsCellBlocked(cell.x, cell.y, false, false, CellPos{0, 0}))
            GroundShaping::CrashBlock(*worldPtr, cell, true);
}

IEnemyBase* Ent::FindEnemy()
{
    // No target during the cooldown, so between strikes the ent neither attacks nor chases.
    if (m_strikeCooldown > 0.0f)
        return nullptr;
    const vec2i own = OwnCell();
    const int64_t dx = own.x - m_spawnPoint.x;
    const int64_t dy = own.y - m_spawnPoint.y;
    // The ent hunts only while strictly inside its habitat. With a radius of 10, standing 6 and 8
    // cells off gives 36 + 64 = 100, which already counts as outside.
    if (dx * dx + dy * dy >= static_cast<int64_t>(m_habitatRadius) * m_habitatRadius)
        return nullptr;
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    static QuadTrees::QuadTree::PointList s_near;
    s_near.clear();
    tree->QueryCellRadius(own, static_cast<float>(m_radius), s_near, kEntCreatureMask);
    // Takes the first living, reachable dwarf in the order the tree returns them, which need not
    // be the nearest.
    for (QuadTrees::IQuadTreePoint* point : s_near)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = transform && transform->GetOwner() ? IEnemyBase::Of(transform->GetOwner()) : nullptr;
        if (object && object->IsAnyTypeInRange(std::begin(kEntTargetTypes), std::end(kEntTargetTypes)) &&
            object->IsAlive() && !object->IsOutOfReach())
            return object;
    }
    return nullptr;
}

void Ent::Strike()
{
    if (IEnemyBase* target = GetTarget())
    {
        target->ApplyDamage(this, GetDamage(), 0);
        // Only targets driven by AI can be pushed; others just take the damage.
        if (auto* creature = dynamic_cast<AI*>(target))
            creature->AddImpulse(kEntKnockBack);
    }
    // Set even when the target has gone by the time the blow lands, so a missed strike costs the
    // same pause.
    m_strikeCooldown = 2.0f + Random::Float();
}

// Called by the attack branch and by OnStuck. A series still under way is left to finish, so the
// two cannot stack their counts.
void Ent::SummonAllies()
{
    if (m_alliesRemaining >= 1)
        return;
    const CharLevels* levels = CharLevels::InstanceIfExists();
    const int32_t level = levels ? levels->GetLevel() : 0;
    const int32_t n = Random::Range(m_allyCount.x, m_allyCount.y);
    const int32_t cap =
        AllyCap(m_allyPopulationRatio, level, static_cast<int32_t>(GetTransform()->GetChildren().size()));
    // The drawn number is limited by what the colony's level still allows. If that is zero or
    // less, the first scheduled run ends without spawning.
    m_alliesRemaining = std::min(n, cap);
    m_scheduler.Schedule([] { return std::chrono::milliseconds(1000); },
                         [this](tsc::TaskContext context) { SpawnAlly(std::move(context)); });
}

void Ent::SpawnAlly(tsc::TaskContext context)
{
    // Counts down one ally per run and stops repeating below 1. With 3 due, three runs spawn and
    // leave 2, 1 and 0; the fourth finds 0 and ends the series.
    const int32_t r = m_alliesRemaining;
    m_alliesRemaining = r - 1;
    if (r < 1)
        return;
    const vec2i own = OwnCell();
    GameObject* made = nullptr;
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    // Appears two rows above the ent's own cell. Without an ally kind or a monsters manager
    // nothing is made, but the countdown still runs.
    Creature* creature = monsters && !m_allyKind.empty()
                             ? monsters->CreateCreature(m_allyKind, vec2i(own.x, own.y - 2), true, &made)
                             : nullptr;
    if (!made && creature)
        made = creature;
    // Parenting makes the ally count as attached in the next AllyCap and lets OnDeath release it.
    if (made)
        made->GetTransform()->SetParent(GetTransform());
    if (creature)
        creature->SpawnAppear(0.5f);
    context.Repeat();
}

void Ent::BuildGrove()
{
    if (m_groveBuilt)
        return;
    // Set before the world is checked, so the attempt is made once; the flag is saved, so a loaded
    // ent does not reshape the ground again.
    m_groveBuilt = true;
    World* world = GetWorld();
    if (!world)
        return;
    const int32_t dirt = GroundShaping::FindBlockTypeIndex(*world, "dirt");
    const vec2i own = OwnCell();
    // Ten columns, from 5 left to 4 right of the ent. In each, the old tree is removed, five rows
    // from the ent's own upward are emptied, dirt is laid below, and only then is the new tree
    // planted on the row beneath the ent.
    for (int32_t b = -5; b <= 4; ++b)
    {
        const int32_t x = own.x + b;
        GroundShaping::RemoveTreeAt(*world, vec2i(x, own.y));
        for (int32_t up = 0; up < 5; ++up)
        {
            GroundShaping::SetBackBlock(*world, vec2i(x, own.y - up), -1);
            GroundShaping::SetFrontBlock(*world, vec2i(x, own.y - up), -1);
        }
        const int32_t depth = MoundDepth(b);
        for (int32_t down = 1; down <= depth; ++down)
        {
            GroundShaping::SetBackBlock(*world, vec2i(x, own.y + down), dirt);
            GroundShaping::SetFrontBlock(*world, vec2i(x, own.y + down), dirt);
        }
        GroundShaping::ForgetBlockInstance(vec2i(x, own.y));
        GroundShaping::PlantTree(*world, vec2i(x, own.y + 1), Random::Range(3, 5));
    }
}

void Ent::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // Divides by a whole number that Instantiate keeps from being zero: with a resist of 3, a
    // missile of 12 does 4. Other kinds of damage pass unchanged.
    if (kind == kMissileDamage)
        amount /= static_cast<float>(m_arrowResist);
    MobGameObject::ApplyDamage(attacker, amount, kind);
    // Any hit angers the ent, whoever dealt it; the target itself is chosen later by FindEnemy.
    SetState(State::Aggressive);
}

void Ent::OnTreeCut(int32_t x, int32_t y)
{
    // The edge of the radius counts: with a radius of 5, a tree cut 3 and 4 cells away gives 25
    // and still alarms the ent.
    if (CellDistanceSqTo(vec2i(x, y)) <= static_cast<int64_t>(m_radius) * m_radius)
        SetState(State::Aggressive);
}

void Ent::OnStuck(float stepsX, float stepsY)
{
    (void)stepsY;
    if (stepsX < static_cast<float>(kStuckThreshold))
        return;
    // Going Idle gives up the chase and makes the tree walk the ent home, while the allies it
    // calls appear around it.
    SetState(State::Idle);
    SummonAllies();
}

void Ent::OnDeath()
{
    // Allies are children of the ent's transform; they are released here, before the ent's
    // lifetime runs out.
    GetTransform()->DetachChildren();
    if (s_bossDeath)
        s_bossDeath(GetBestiaryName());
    if (GameObject* holder = m_spawner.Get())
        if (auto* spawner = holder->GetComponent<EntSpawner>())
            spawner->SetEnabled(true);
}

void Ent::SaveState(IByteStream& stream)
{
    // LoadState reads the same three values in the same order ahead of the base record, so a
    // change here must be matched there.
    RecordIo::Writer(stream).Flag(m_groveBuilt).Int(m_spawnPoint.x).Int(m_spawnPoint.y);
    MobGameObject::SaveState(stream);
}

bool Ent::LoadState(IByteStream& stream)
{
    if (!RecordIo::Reader(stream).Flag(m_groveBuilt).Int(m_spawnPoint.x).Int(m_spawnPoint.y).Ok())
        return false;
    return MobGameObject::LoadState(stream);
}
