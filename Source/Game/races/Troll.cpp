// The troll: its definition values, behaviour tree and states, enemy search, actions, sleeping
// spot, strike, arrow resistance, stuck detector, animations, death and record.
#include "Source/Game/races/Troll.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/ai/RigidbodyStuckDetector.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/ClickListenerBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/SoundSourceBehaviour.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <set>

// Runs one troll, from its definition values to its death and saved record. Instantiate reads the
// values and adds the animation, stuck detector and sound; Start then builds the behaviour tree
// with its state machine and the body. In each Update the tree reads the current target and sets a
// sideways speed or starts an attack, then the machine advances, a new target is searched, the
// strike lands on its animation event and the animation follows the speed. FixedUpdate hands that
// speed to the body, so m_velocityX is the link between decisions and movement. Trolls know of one
// another through a shared list, which keeps sleepers off the same spot.
REGISTER_GAME_OBJECT(Troll)

namespace
{
constexpr uint32_t kTrollCreatureMask = 8;
constexpr const char* kTrollHealthBar = "EnergyUIBehaviour";
constexpr const char* kTrollHealthBarConfig = "EnergyUI_Monster.xml";
constexpr const char* kTrollMissileCatcher = "MissileCatchBehaviour";
// The knock-back of a strike: to the right and upward, whatever the facing.
const vec2f kTrollKnockBack(80.0f, -150.0f);
// These names must match the states in the definition's "animation_states"; the code also compares
// them with the current state to decide whether the troll may walk or must not restart an
// animation.
const HashString kTrollIdle("idle");
const HashString kTrollMove("move");
const HashString kTrollAttack("attack");
const HashString kTrollSleep("sleep");
const HashString kTrollDance("dance");
const HashString kTrollDie("die");

// A function-local static exists from its first use, so a troll can register whatever the order of
// static initialisation. The pointers are not owned: the constructor adds them and the destructor
// takes them out, so refused and dying trolls stay listed until they are deleted.
std::vector<Troll*>& LiveTrollList()
{
    static std::vector<Troll*> s_trolls;
    return s_trolls;
}

// A missing parameter reads as 0, and the callers take 0 as "not configured"; a 0 written in the
// configuration therefore also gives the default.
float TrollParamFloat(const MobGameObject& mob, const char* name)
{
    const String& text = mob.GetParamValue(HashString(name));
    return text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
}

int32_t TrollSign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// Adds the component unless the object already has one whose exact class has that name, so one
// that is already there keeps its own configuration. A class the factory cannot make is skipped
// silently.
void TrollAddComponent(GameObject& object, const char* className, const char* config)
{
    const GameBehaviourFactory* factory = GameBehaviourFactory::Instance();
    for (const GameBehaviour* behaviour : object.GetBehaviours())
        if (behaviour && factory->ClassNameOf(typeid(*behaviour)) == className)
            return;
    if (GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(HashString(className)))
        object.AddComponent(behaviour, String(config));
}

// Builds the child list by moving each node in. A braced initializer list would have to copy its
// elements, which unique_ptr does not allow.
template <class... Nodes>
std::vector<Behaviour::NodePtr> TrollNodes(Nodes&&... nodes)
{
    std::vector<Behaviour::NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}
} // namespace

Troll::Troll() { LiveTrollList().push_back(this); }

Troll::~Troll()
{
    auto& trolls = LiveTrollList();
    trolls.erase(std::remove(trolls.begin(), trolls.end(), this), trolls.end());
}

const std::vector<Troll*>& Troll::GetLiveTrolls() { return LiveTrollList(); }

vec2i Troll::OwnCell() const { return GetTransform()->GetCell(); }

void Troll::Instantiate()
{
    MobGameObject::Instantiate();
    // Its actions and its death play the definition's animation states: a troll of a kind no
    // definition names (a mod removed, a save of another data set) is refused and said so.
    if (!FindDefinition())
    {
        CoreServices::Log(CoreServices::kError,
                          std::string("Troll \"") + GetCreatureName().c_str() + "\": no creature definition; removed");
        // Start and Update check this flag, so a refused troll does nothing if either is still
        // called before the destruction takes effect.
        m_refused = true;
        GameObject::Destroy(this);
        return;
    }
    // The resist divides arrow damage as a whole number: a value that truncates to 0 or below
    // would divide by zero or heal, so it counts as 1 (arrows hit in full), said once per kind.
    const float resist = TrollParamFloat(*this, "arrow_resist");
    // Missing or 0 gives the default of 3. Otherwise the fraction is cut: 2.9 becomes 2, while 0.5
    // becomes 0 and is raised to 1 below.
    m_arrowResist = resist != 0.0f ? static_cast<int32_t>(resist) : kDefaultArrowResist;
    if (m_arrowResist <= 0)
    {
        m_arrowResist = 1;
        // Shared by all trolls and keyed by the creature name's hash; insert reports true just the
        // first time, so a whole group of one kind logs a single line.
        static std::set<uint32_t> s_warned;
        if (s_warned.insert(HashString(GetCreatureName()).Hash()).second)
            CoreServices::Log(CoreServices::kWarning, std::string("Troll \"") + GetCreatureName().c_str() +
                                                          "\": an arrow_resist below 1 is taken as 1");
    }
    m_searchRadius = XmlParam::TextToInt(GetParamValue(HashString("radius")).c_str());
    if (m_searchRadius == 0)
        m_searchRadius = kDefaultRadius;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float cellSize = static_cast<float>(world ? world->GetCellSize() : Transform::ConfiguredCellSize());
    float attackCells = TrollParamFloat(*this, "attack_distance");
    if (attackCells == 0.0f)
        attackCells = kDefaultAttackDistanceCells;
    // Configured in cells but kept in world units, because it is compared with distances between
    // positions: 2 cells of 60 give 120.
    m_attackDistance = attackCells * cellSize;
    m_habitatRadius = XmlParam::TextToInt(GetParamValue(HashString("habitat_radius")).c_str());
    if (m_habitatRadius == 0)
        m_habitatRadius = kDefaultHabitatRadius;
    if (SpineAnimationEntity* skeleton = GetSpineEntity())
        skeleton->SetWorldLit(true);
    if (const TiXmlElement* definition = FindDefinition())
    {
        // An animation component that is already present is reused, so that two of them do not
        // drive the same skeleton.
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
    stuck->m_stuckCallbacks.push_back([this](float x, float y) { OnStuck(x, y); });
    AddComponent(stuck);
    // A kind without an "ambient" sound still gets the component, with an empty sound name.
    const auto ambient = GetSounds().find(HashString("ambient").Hash());
    auto* sound = new SoundSourceBehaviour(ambient != GetSounds().end() ? ambient->second : String());
    // Instantiate makes this component itself, so the save need not carry it.
    sound->SetSaveable(false);
    AddComponent(sound);
}

void Troll::Start()
{
    MobGameObject::Start();
    if (m_refused)
        return;
    // Until this call there is no state machine: GetState answers Aggressive and SetState has no
    // effect.
    BuildBehaviourTree();
    m_body = GetComponent<RigidBodySimplyfied>();
    if (!m_body)
    {
        m_body = new RigidBodySimplyfied();
        AddComponent(m_body);
    }
    m_body->SetBounceRatio(vec2f(0.0f, 0.0f));
    m_body->SetVelocityDamping(vec2f(5000.0f, 5000.0f));
    TrollAddComponent(*this, kTrollHealthBar, kTrollHealthBarConfig);
    TrollAddComponent(*this, kTrollMissileCatcher, "");
    AddComponent(new ClickListenerBehaviour());
    // Cell (0, 0) means "not set yet". A cell given by SetSpawnCell or read by LoadState is kept,
    // so a loaded troll still belongs to its old home and not to the place where it was saved.
    if (m_spawnCell == vec2i(0, 0))
        m_spawnCell = OwnCell();
    // The sleeping spot is not part of the troll's own record; it starts at the spawn cell and is
    // chosen again while the troll is idle.
    m_sleepSpot = m_spawnCell;
}

void Troll::BuildBehaviourTree()
{
    using namespace Behaviour;
    // The old tree goes first because its root holds a plain pointer to the machine replaced on
    // the next line. The members are declared in the matching order, so destruction also removes
    // the tree before the machine.
    m_root.reset();
    m_machine = std::make_unique<StateMachine<State>>(this);
    // A new troll starts Aggressive, so it searches for enemies from its first frame and turns
    // Idle if it finds none for long enough.
    m_machine->Reset(State::Aggressive, kStateCount);
    // The order must follow the State enum, as the index is the state's value; "StateLast" sits at
    // index 5, after the five real states.
    static const char* const kNames[] = {"StateIdle",  "StateAggressive", "StateDance",
                                         "StateSleep", "StateReturn",     "StateLast"};
    m_machine->SetStateNames(kNames);
    m_machine->SetCallback(IStateMachine::kChangeCallback, [this](int32_t state) {
        if (state != static_cast<int32_t>(State::Aggressive))
            return;
        // WalkToward moves the troll only in the "move" and "idle" animations. Without this reset
        // a troll roused from sleep would keep its "sleep" animation and stay rooted.
        if (m_animation)
            m_animation->SetState(kTrollIdle);
        if (Random::Float() <= 0.3f)
            PlaySound("battle");
    });
    const int32_t idle = static_cast<int32_t>(State::Idle);
    const int32_t aggressive = static_cast<int32_t>(State::Aggressive);
    const int32_t sleep = static_cast<int32_t>(State::Sleep);

    // Only starts the swing. The damage comes later, when the animation raises its "attack" event
    // and Update calls StrikeTarget. An attack already playing is left alone, otherwise it would
    // restart every frame and never reach the event.
    auto attacking = [this] {
        m_velocityX = 0.0f;
        if (CurrentAnimationState() == kTrollAttack.Text())
            return;
        IEnemyBase* target = GetTarget();
        const float d =
            target ? static_cast<float>(TrollSign(target->GetPosition().x - GetTransform()->GetPosition().x)) : 0.0f;
        SetFacing(d);
        if (m_animation)
            m_animation->SetState(kTrollAttack);
    };
    // Only the horizontal side counts: a target straight above or below gives direction 0 and the
    // troll stands still.
    auto moveToTarget = [this] {
        IEnemyBase* target = GetTarget();
        WalkToward(target ? TrollSign(target->GetPosition().x - GetTransform()->GetPosition().x) : 0);
    };
    auto moveToSpot = [this] { WalkToward(TrollSign(static_cast<float>(m_sleepSpot.x - OwnCell().x))); };

    // Needs a target and a finished cooldown. Both distances are stored before the selector
    // compares them: with a reach of 120, a target 72 across and 96 down is exactly 120 away and
    // is attacked, while one further off makes the comparison fail and the second branch walks.
    // During the cooldown nothing here sets a speed, so the troll waits in place.
    auto attackMode = std::make_unique<Sequence>(
        "attack mode",
        TrollNodes(
            std::make_unique<CheckState>("is aggressive", aggressive),
            std::make_unique<Condition>("i see enemy", [this] { return GetTarget() && m_attackCooldown <= 0.0f; }),
            std::make_unique<SetVariableFn>("enemy_distance",
                                            [this] {
                                                const IEnemyBase* target = GetTarget();
                                                const vec2f a = GetTransform()->GetPosition();
                                                const vec2f b = target ? target->GetPosition() : a;
                                                return SimpleVariant(std::hypot(b.x - a.x, b.y - a.y));
                                            }),
            std::make_unique<SetVariableFn>("attack_distance", [this] { return SimpleVariant(m_attackDistance); }),
            std::make_unique<Selector>(
                "select action", TrollNodes(std::make_unique<Sequence>(
                                                "", TrollNodes(std::make_unique<CheckVariables>(
                                                                   "enemy_distance", "attack_distance", kLessOrEqual),
                                                               std::make_unique<Action>("attacking", attacking))),
                                            std::make_unique<Sequence>("", TrollNodes(std::make_unique<Action>(
                                                                               "move to target", moveToTarget)))))));
    // The goal is m_sleepSpot, which equals the spawn cell only until ChooseSleepSpot picks
    // another. The check compares whole cells but the walk uses the column, so in the right column
    // on another row the troll stands still.
    auto idleMode = std::make_unique<Sequence>(
        "idle mode",
        TrollNodes(std::make_unique<CheckState>("is idle", idle),
                   std::make_unique<Condition>("far from spawn point", [this] { return OwnCell() != m_sleepSpot; }),
                   std::make_unique<Action>("move to spawn point", moveToSpot)));
    // The enemy found is stored before the switch, so the attack sequence has a target as soon as
    // the state is Aggressive. A search without result clears the target and leaves the troll
    // Idle.
    auto idleCheck = std::make_unique<Sequence>(
        "idle mode (check enemies)",
        TrollNodes(std::make_unique<CheckState>("is idle", idle), std::make_unique<WaitDelta>("cool down", 5.0f, 0.25f),
                   std::make_unique<Condition>("i see enemy",
                                               [this] {
                                                   SetTarget(FindEnemy());
                                                   return GetTarget() != nullptr;
                                               }),
                   std::make_unique<Behaviour::SetState>(aggressive)));
    // Repeated while idle because the taken spots change as other trolls fall asleep or wake.
    auto idleSpot = std::make_unique<Sequence>(
        "idle mode (some calculations)",
        TrollNodes(std::make_unique<CheckState>("is idle", idle), std::make_unique<WaitDelta>("", 5.0f, 0.5f),
                   std::make_unique<Action>("choose sleep spot", [this] { ChooseSleepSpot(); })));
    // Each try succeeds with a chance of 0.4, so it takes 2.5 tries on average, or roughly 12.5 s
    // of idling, before the troll falls asleep.
    auto idleDecide = std::make_unique<Sequence>(
        "idle mode (decisions)",
        TrollNodes(std::make_unique<CheckState>("is idle", idle), std::make_unique<WaitDelta>("", 5.0f, 0.25f),
                   std::make_unique<Condition>("", [] { return Random::Float() <= 0.4f; }),
                   std::make_unique<Behaviour::SetState>(sleep)));
    // The spread is 54 s, half to each side, so a sleep lasts 153 to 207 s. No enemy search runs
    // meanwhile: the tree searches in Idle and Update in Aggressive, so an enemy walking by does
    // not wake the troll by itself.
    auto sleeping =
        std::make_unique<Sequence>("sleep", TrollNodes(std::make_unique<CheckState>("is sleeping", sleep),
                                                       std::make_unique<WaitDelta>("", 180.0f, 180.0f * 0.3f),
                                                       std::make_unique<Behaviour::SetState>(idle)));
    // The strike cooldown also empties the target, but it lasts 3 s at most, less than the
    // shortest wait here of 7.5 s.
    auto coolDown = std::make_unique<Sequence>(
        "cool down mode",
        TrollNodes(std::make_unique<CheckState>("is aggressive", aggressive),
                   std::make_unique<Condition>("i not see enemy", [this] { return GetTarget() == nullptr; }),
                   std::make_unique<WaitDelta>("cool down", 10.0f, 5.0f), std::make_unique<Behaviour::SetState>(idle)));
    // The seven sequences stand side by side, and each first checks the state, so just those of
    // the current state act. Dance and Return have no sequence: the tree does not lead out of
    // them, and a change must come from outside it, such as damage.
    auto parallel = std::make_unique<Parallel>(
        "",
        TrollNodes(std::move(attackMode), std::move(idleMode), std::move(idleCheck), std::move(idleSpot),
                   std::move(idleDecide), std::move(sleeping), std::move(coolDown)),
        1, 1);
    m_root = std::make_unique<Root>("Root", m_machine.get(), std::move(parallel));
}

Troll::State Troll::GetState() const
{
    return m_machine ? static_cast<State>(m_machine->GetState()) : State::Aggressive;
}

void Troll::SetState(State state)
{
    if (m_machine)
        m_machine->SetState(static_cast<int32_t>(state));
}

// The target is held as a safe reference to its game object and converted on each call, so a
// target deleted between frames reads as null instead of a dangling pointer. Callers must check
// for null.
IEnemyBase* Troll::GetTarget() const { return m_target ? IEnemyBase::Of(m_target.Get()) : nullptr; }

void Troll::SetTarget(IEnemyBase* target) { m_target.Set(target ? target->GetGameObject() : nullptr); }

// Returns a reference to one text shared by all trolls and overwritten by the next call, so
// compare it at once and do not keep it. Without an animation the text is empty and matches no
// state name, which also stops WalkToward from moving the troll.
const String& Troll::CurrentAnimationState() const
{
    static const String s_none;
    static String s_current;
    if (!m_animation)
        return s_none;
    s_current = m_animation->GetCurrentState().Text();
    return s_current;
}

void Troll::PlaySound(const char* name) const
{
    const auto found = GetSounds().find(HashString(name).Hash());
    if (found == GetSounds().end() || found->second.empty())
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(found->second, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

// Sets the speed for this frame only, as Update clears it. In an animation other than "move" or
// "idle", such as a swing, the troll is held in place. Direction 0 stops it but keeps its facing.
void Troll::WalkToward(int32_t direction)
{
    const String& state = CurrentAnimationState();
    if (state != kTrollMove.Text() && state != kTrollIdle.Text())
    {
        m_velocityX = 0.0f;
        return;
    }
    if (direction != 0)
        SetFacing(static_cast<float>(direction));
    m_velocityX = GetWalkSpeed() * static_cast<float>(direction);
}

void Troll::FixedUpdate(float step)
{
    // Written before the base step so that the step already finds it. Only the sideways part is
    // set; the vertical speed stays with the body.
    if (m_body)
        m_body->m_velocity.x = m_velocityX;
    MobGameObject::FixedUpdate(step);
}

void Troll::Update(float dt)
{
    if (m_refused)
        return;
    MobGameObject::Update(dt);
    // Cleared before the tree runs, so a troll walks only in frames where an action asks for it
    // again.
    m_velocityX = 0.0f;
    if (GetHealt() <= 0.0f)
    {
        if (m_deathDone || !m_animation || CurrentAnimationState() == kTrollDie.Text())
            return;
        // Set before Die so that the drops and the death hook happen once, although Update keeps
        // running until the corpse is removed.
        m_deathDone = true;
        if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
            enemies->RemoveActive(this);
        Die();
        return;
    }
    m_scheduler.Advance(std::chrono::milliseconds(static_cast<int64_t>(dt * 1000.0f)));
    m_scheduler.Update([] {});
    // Counted down before the tree so its conditions see this frame's value. It may run far below
    // 0, since the code only compares it with 0.
    m_attackCooldown -= dt;
    if (m_root)
        m_root->Tick(Behaviour::TickContext{dt, nullptr, nullptr});
    if (m_machine)
        m_machine->Update();
    PublishState();
    // Searched after the tree, so the tree acts on this target in the next frame, while the strike
    // below already uses it. During the cooldown the search returns null and thereby drops the
    // target.
    if (GetState() == State::Aggressive)
        SetTarget(FindEnemy());
    // Should the event stay current for a second frame, an aggressive troll hits only once: the
    // first strike starts the cooldown, so the search just above has emptied the target by then.
    if (SpineAnimationEntity* skeleton = GetSpineEntity(); skeleton && skeleton->GetCurrentEvent() == "attack")
        StrikeTarget();
    UpdateAnimation();
}

void Troll::UpdateAnimation()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!m_animation || !m_body || !world)
        return;
    // Sleep and Dance hold their own animation and skip the walking logic; it is set only when it
    // differs, so that it does not restart every frame.
    if (GetState() == State::Sleep)
    {
        if (CurrentAnimationState() != kTrollSleep.Text())
            m_animation->SetState(kTrollSleep);
        return;
    }
    if (GetState() == State::Dance)
    {
        if (CurrentAnimationState() != kTrollDance.Text())
            m_animation->SetState(kTrollDance);
        return;
    }
    const float s = static_cast<float>(world->GetCellSize());
    const vec2f at = GetTransform()->GetPosition();
    // Looks 0.8 of a cell below the position. With cells of 60, a troll centred in row 1 at y 90
    // probes y 138, which is row 2, the floor under it; at y 70 it probes 118, still row 1, and
    // counts as airborne unless that cell is blocked.
    const bool grounded = world->IsCellBlocked(static_cast<int32_t>(std::floor(at.x / s)),
                                               static_cast<int32_t>(std::floor((at.y + 0.8f * s) / s)), false, false,
                                               InvalidCellPosition);
    const String& state = CurrentAnimationState();
    const float speed = std::fabs(m_velocityX);
    // Only "move" and "idle" are exchanged here, so attack and death animations play on. A speed
    // of exactly 5 changes neither.
    if (state == kTrollMove.Text())
    {
        if (speed < kMoveThreshold || !grounded)
            m_animation->SetState(kTrollIdle);
    }
    else if (state == kTrollIdle.Text() && speed > kMoveThreshold && grounded)
        m_animation->SetState(kTrollMove);
}

IEnemyBase* Troll::FindEnemy()
{
    if (m_attackCooldown > 0.0f)
        return nullptr;
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    // Shared and reused so that a search in every aggressive frame need not build a new list; its
    // contents are valid only within this call.
    static QuadTrees::QuadTree::PointList s_near;
    s_near.clear();
    tree->QueryCellRadius(OwnCell(), static_cast<float>(m_searchRadius), s_near, kTrollCreatureMask);
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    IEnemyBase* best = nullptr;
    int64_t bestDistance = INT_MAX;
    for (QuadTrees::IQuadTreePoint* point : s_near)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = transform && transform->GetOwner() ? IEnemyBase::Of(transform->GetOwner()) : nullptr;
        // Keeps living objects of side 1; those standing in hidden cells are passed over below, so
        // the troll does not go for something in the unexplored dark.
        if (!object || object->GetSide() != 1 || !object->IsAlive())
            continue;
        const vec2i cell = object->GetCell();
        if (world && world->IsCellHidden(cell.x, cell.y))
            continue;
        const vec2f a = GetTransform()->GetPosition();
        const vec2f b = object->GetPosition();
        // Squared distances order the same way as real ones and need no root. The default radius
        // of 8 cells of 60 is 480 units, or 230400 squared, far below the INT_MAX start value. On
        // a tie the first one found stays.
        const int64_t d = static_cast<int64_t>((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        if (d < bestDistance)
        {
            best = object;
            bestDistance = d;
        }
    }
    return best;
}

void Troll::ChooseSleepSpot()
{
    // This stays the answer when every cell that can be reached is taken.
    m_sleepSpot = m_spawnCell;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // The search stays in the spawn cell's row within the reach, so its queue fits in a fixed
    // list: a troll going to sleep in some frame of play allocates nothing.
    constexpr size_t kMostSpots = 2 * static_cast<size_t>(kSleepSpotReach) + 1;
    std::array<vec2i, kMostSpots> queue;
    size_t queued = 0;
    // Only trolls already asleep hold a spot; one still walking to the same cell does not reserve
    // it.
    const auto isTaken = [this](const vec2i& cell) {
        for (const Troll* other : GetLiveTrolls())
            if (other != this && other->GetState() == State::Sleep && other->m_sleepSpot == cell)
                return true;
        return false;
    };
    // The queue spreads outward from the spawn cell. With the spawn at column 20 and sleepers at
    // 20 and 19, it first adds 19 and 21, then 18 behind the taken 19, and picks 21 because that
    // comes before 18.
    queue[queued++] = m_spawnCell;
    for (size_t next = 0; next < queued; ++next)
    {
        const vec2i cell = queue[next];
        if (!isTaken(cell))
        {
            m_sleepSpot = cell;
            return;
        }
        for (const int32_t dx : {-1, 1})
        {
            const vec2i n(cell.x + dx, cell.y);
            // A cell is dropped when it is out of reach, already queued or blocked. A blocked cell
            // is not queued, so the search does not pass beyond it on that side. The count check
            // guards the array's 21 places: the spawn cell and 10 to each side.
            if (std::fabs(static_cast<float>(n.x - m_spawnCell.x)) > kSleepSpotReach ||
                std::find(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(queued), n) !=
                    queue.begin() + static_cast<std::ptrdiff_t>(queued) ||
                (world && world->IsCellBlocked(n.x, n.y, false, false, InvalidCellPosition)) || queued == kMostSpots)
                continue;
            queue[queued++] = n;
        }
    }
}

void Troll::StrikeTarget()
{
    if (IEnemyBase* target = GetTarget())
    {
        const vec2f a = GetTransform()->GetPosition();
        const vec2f b = target->GetPosition();
        // Measured again at the moment of the blow, since the target may have moved away after the
        // swing began; then it takes neither damage nor knock-back.
        if (std::hypot(b.x - a.x, b.y - a.y) <= m_attackDistance)
        {
            target->ApplyDamage(this, GetDamage(), 0);
            if (auto* creature = dynamic_cast<AI*>(target->GetGameObject()))
                creature->AddImpulse(kTrollKnockBack);
        }
    }
    m_attackCooldown = 2.0f + Random::Float();
}

void Troll::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // An arrow of 30 with the default resist of 3 does 10. Instantiate keeps the divisor at 1 or
    // more.
    if (kind == kArrowDamage)
        amount /= static_cast<float>(m_arrowResist);
    MobGameObject::ApplyDamage(attacker, amount, kind);
    // The attacker does not become the target; the search in Update still picks the nearest enemy.
    SetState(State::Aggressive);
}

void Troll::WakeUp()
{
    const State state = GetState();
    if (state == State::Idle || state == State::Dance || state == State::Sleep)
        SetState(State::Aggressive);
}

// Only sideways steps count. Turning Idle makes the troll give up the chase and head for its
// sleeping spot; an enemy still near is noticed again at the next idle check, about 5 s later.
void Troll::OnStuck(float stepsX, float stepsY)
{
    (void)stepsY;
    if (stepsX >= kStuckSteps)
        SetState(State::Idle);
}

void Troll::Die()
{
    SetLifeTime(kDeathRemovalSeconds);
    if (m_animation)
        m_animation->SetState(kTrollDie);
    PlaySound("die");
    if (auto* drops = GetComponent<ResourceDropBehaviour>())
        drops->DropResources();
    // Attached objects are released now instead of staying on the corpse for the 30 s until its
    // removal.
    GetTransform()->DetachChildren();
    // Called for each troll that dies, with no test here for a boss; the hook receives the name
    // and may be unset.
    if (s_bossDeath)
        s_bossDeath(GetBestiaryName());
}

// Runs after the machine's update, so a state chosen by the tree goes out in the same frame.
void Troll::PublishState()
{
    // The identity may come after the troll was made; a placed object is its own.
    const BaseIdentifierItem* identity = GetIdentity();
    if (!identity)
        identity = dynamic_cast<const BaseIdentifierItem*>(this);
    SetNetworkOwner(identity, NetParamMessage::kOwnerAttackable);
    SendDirtyParams();
}

// False tells the caller that the command was not handled here.
bool Troll::RunDebugCommand(const std::string& command)
{
    if (command != "Sleep")
        return false;
    Sleep();
    return true;
}

// A value that arrives before Start has built the machine is dropped.
void Troll::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    if (m_machine)
        m_machine->OnNetworkParam(nameHash, value);
}

void Troll::DrawDebug()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    // The half cell moves the mark to the cell's centre: cell (3, 2) with size 60 gives (210,
    // 150).
    const vec2f spot((static_cast<float>(m_sleepSpot.x) + 0.5f) * size,
                     (static_cast<float>(m_sleepSpot.y) + 0.5f) * size);
    DebugDrawRect(spot, vec2f(60.0f, 60.0f), false);
}

void Troll::SaveState(IByteStream& stream)
{
    // Column in the low half, row in the high half. Each goes through uint32_t first, because a
    // negative column widened directly would fill the row's bits with ones: (-1, 2) packs to
    // 0x00000002FFFFFFFF.
    const uint64_t packed = static_cast<uint64_t>(static_cast<uint32_t>(m_spawnCell.x)) |
                            (static_cast<uint64_t>(static_cast<uint32_t>(m_spawnCell.y)) << 32);
    FileUtils::WriteInt64(stream, static_cast<int64_t>(packed));
    MobGameObject::SaveState(stream);
}

bool Troll::LoadState(IByteStream& stream)
{
    uint64_t packed = 0;
    // The cell comes before the base record, in the order SaveState wrote it. On a failed read the
    // spawn cell keeps its value and the base record is not touched.
    if (!FileUtils::ReadRaw64(stream, packed))
        return false;
    // Going back through 32 bits restores the sign: a low half of 0xFFFFFFFF becomes -1 again.
    m_spawnCell = vec2i(static_cast<int32_t>(static_cast<uint32_t>(packed & 0xFFFFFFFFu)),
                        static_cast<int32_t>(static_cast<uint32_t>(packed >> 32)));
    return MobGameObject::LoadState(stream);
}
