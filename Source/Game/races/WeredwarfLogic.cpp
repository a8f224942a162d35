// The were-dwarf's tree, its frame, its speed and its drinks.
#include "Source/Game/races/WeredwarfLogic.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/IDefenceHost.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/dwarves/ILycanthropy.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IActionUI.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Werewolf.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/HashNoCaseSdbm.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <limits>
#include <utility>

// Two layers drive a transformed dwarf and share one state machine. The tree built in Start
// switches between active, a clicked walk and siege mode, while the steps in Update read the
// resulting state for target search, rest and the indicator. Awake has to run before Start,
// because the tree copies the mob pointer Awake finds. Click and siege targets are plain cells in
// which (0, 0) means none; the tree both reads and clears them. Drink works apart from the tree
// and acts on the mob, on the dwarf above it in the transform hierarchy and on the defence host.
REGISTER_GAME_BEHAVIOUR(WeredwarfLogic)

const char* const WeredwarfLogic::kStateNames[StateLast + 1] = {
    "StateSleep", "StateActive", "StatePointClick", "StateSiegeMode", "StateLast",
};

namespace
{
using namespace Behaviour;

// PickFight counts werewolves by this tag, and UpdateRest uses it to tell a fight between
// werewolves from a fight with another enemy.
const HashString kWerewolfTagName("werewolf");
constexpr const char* kDrinkingSound = "gnome_drinking";
constexpr const char* kCureAchievement = "ACH_DEFEAT_BEAST_INSIDE";
// The colour of the action indicator.
constexpr std::array<float, 4> kIndicatorColour = {0.45f, 0.85f, 0.3f, 1.0f};
// Without rooms, the colony is the squared distance around the home cell.
constexpr int64_t kHomeRadiusSq = 16;
// The activities that show the rest and the fight indicator.
constexpr int32_t kActivityResting = 5;
// Werewolf::FindTarget tests the same number and returns no target during this activity, so the
// two must change together.
constexpr int32_t kActivityNoSearch = 16;

// An initializer list would copy its elements; forwarding each node into the vector also takes
// move-only pointers. The comma fold keeps the order of the arguments, which is the order in which
// a sequence receives its steps.
template <class... Nodes>
std::vector<NodePtr> WeredwarfList(Nodes&&... nodes)
{
    std::vector<NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

// An empty parameter reads as 0, and UpdateRest takes a regeneration time of 0 to mean that
// nothing is healed.
float WeredwarfParam(const GameBehaviour& behaviour, const char* key)
{
    const String& text = behaviour.GetParam(HashString(key));
    return text.empty() ? 0.0f : EngStrToFloat(text.c_str());
}

int64_t WeredwarfDistanceSq(const CellPos& a, const CellPos& b)
{
    // The products are 64-bit, so a difference of 50000 cells squares to 2.5 billion without
    // overflow. From (2, 3) to (5, 7) the result is 9 + 16 = 25.
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The mob of a game object: the object itself or the first of its behaviours that is one.
BaseMob* WeredwarfMobOf(GameObject* object)
{
    if (!object)
        return nullptr;
    if (auto* mob = dynamic_cast<BaseMob*>(object))
        return mob;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* mob = dynamic_cast<BaseMob*>(behaviour))
            return mob;
    return nullptr;
}

// The negated less-than also counts health above the maximum as full.
bool IsFullHealth(const BaseMob& mob) { return !(mob.GetHealth() < mob.GetMaxHealth()); }
} // namespace

WeredwarfLogic::WeredwarfLogic() { SetSaveable(true); }

WeredwarfLogic::~WeredwarfLogic() = default;

// Writes no bytes, so LoadState must read none: a field added to one has to be added to the other,
// or the stream goes out of step for whatever is read next.
void WeredwarfLogic::SaveState(IByteStream& stream) { (void)stream; }

bool WeredwarfLogic::LoadState(IByteStream& stream)
{
    (void)stream;
    return true;
}

void WeredwarfLogic::Awake()
{
    // Null for an owner that is no mob. Update then still runs the tree and the machine, but
    // returns before resting and the indicator.
    m_mob = dynamic_cast<BaseMob*>(GetOwner());
    m_regenerateMaxHealt = WeredwarfParam(*this, "regenerate_max_healt");
    m_regenerateTime = WeredwarfParam(*this, "regenerate_time");
}

void WeredwarfLogic::Start() { BuildTree(); }

// Reads as active until Start has installed the machine, so the speed ratio can be asked for
// earlier than that.
int32_t WeredwarfLogic::GetState() const { return GetStateObject() ? GetStateObject()->GetState() : StateActive; }

// Without a machine the value is dropped, not kept for later; BuildTree starts in StateActive
// whatever was set before.
void WeredwarfLogic::SetState(int32_t state)
{
    if (IStateMachine* machine = GetStateObject())
        machine->SetState(state);
}

CellPos WeredwarfLogic::OwnCell() const
{
    const vec2i cell = GetTransform() ? GetTransform()->GetCell() : vec2i(0, 0);
    return CellPos{cell.x, cell.y};
}

bool WeredwarfLogic::IsSiegeModeOn()
{
    // Asking must not create the manager; without one there is no siege mode.
    const AIManager* manager = AIManager::InstanceIfExists();
    return manager && manager->IsSiegeMode();
}

// Once there are rooms, only their cells count, and a cell right beside one is outside. Without
// rooms the radius decides: an offset of (4, 0) from the home cell gives 16 and is inside, (3, 3)
// gives 18 and is outside. With neither rooms nor a grid every cell is outside.
bool WeredwarfLogic::IsInsideColony(const CellPos& cell)
{
    const World* world = CurrentWorld;
    const auto* houses = dynamic_cast<const Houses*>(IRoomRegistry::Of(world));
    if (houses && !houses->GetRooms().empty())
        return houses->FindRoomAt(cell) != nullptr;
    const IGameWorld* grid = IGameWorld::Of(world);
    return grid && WeredwarfDistanceSq(cell, grid->GetStartCell()) <= kHomeRadiusSq;
}

// Each of the four branches opens with a check of its state, so a state set in one branch decides
// which of the others go on. The lambdas hold this and the mob as raw pointers, so the tree must
// not outlive either.
void WeredwarfLogic::BuildTree()
{
    auto machine = std::make_unique<StateMachine<State>>(m_mob);
    machine->Reset(StateActive, StateLast);
    machine->SetStateNames(kStateNames);
    // Taken before the move, which leaves the local pointer empty. The root below works on this
    // same machine, so replacing the state object later without rebuilding the tree would leave
    // the root with a stale pointer.
    IStateMachine* state = machine.get();
    SetStateObject(std::move(machine));

    BaseMob* mob = m_mob;
    const auto seq = [](const char* name, std::vector<NodePtr> nodes) {
        return std::make_unique<Sequence>(name, std::move(nodes));
    };
    // Each walk has a path worker of its own, but all of them search into the mob's one path
    // container. The target is a function because the click and siege cells are chosen after the
    // tree is built.
    const auto walk = [mob](std::function<vec2i()> target) -> NodePtr {
        Ref<PathMaker> maker(mob ? new PathWorker(mob, &mob->GetPathContainer(), 5.0f) : nullptr);
        return std::make_unique<AIGoto>("AIGoto", mob, maker, 1u, std::move(target));
    };

    // Both listeners are wrapped in Succes, so a siege condition that does not hold still lets the
    // click be tested. The visited list is emptied on the way into siege mode, which makes every
    // room a candidate again.
    NodePtr listen = seq(
        "active",
        WeredwarfList(std::make_unique<CheckState>(StateActive),
                      std::make_unique<Succes>(seq(
                          "listen for siege mode",
                          WeredwarfList(std::make_unique<Condition>(
                                            "siege mode enabled",
                                            [this] { return IsSiegeModeOn() && !IsInsideColony(OwnCell()); }),
                                        std::make_unique<Action>("clear visited", [this] { m_visitedTargets.clear(); }),
                                        std::make_unique<Behaviour::SetState>(StateSiegeMode)))),
                      std::make_unique<Succes>(
                          seq("listen for point click",
                              WeredwarfList(std::make_unique<Condition>("point click happend",
                                                                        [this] {
                                                                            // A click on cell (0, 0) itself cannot be told from
                                                                            // no click and starts no walk.
                                                                            return !(m_clickPoint == CellPos{0, 0});
                                                                        }),
                                            std::make_unique<Behaviour::SetState>(StatePointClick))))));
    // The tree checks only the state and the wait; PickFight tests sleep and health itself when
    // the wait is over.
    NodePtr fights =
        seq("active", WeredwarfList(std::make_unique<CheckState>(StateActive),
                                    std::make_unique<WaitDelta>("WaitDelta", kFightPickSeconds, kFightPickSpread),
                                    std::make_unique<Action>("pick a fight", [this] { PickFight(); })));
    NodePtr click =
        seq("goto click point",
            WeredwarfList(std::make_unique<CheckState>(StatePointClick),
                          std::make_unique<TimeOut>(kWalkTimeOut, std::make_unique<SuccesRunning>(walk([this] {
                                                        // A new click may replace the cell during the walk;
                                                        // this returns the one that is current when the node
                                                        // asks.
                                                        return vec2i(m_clickPoint.x, m_clickPoint.y);
                                                    }))),
                          std::make_unique<Action>("clear click point",
                                                   [this] {
                                                       // Must come before the return to active: the
                                                       // listener there tests this cell, and one left
                                                       // behind would start the clicked walk again.
                                                       m_clickPoint = CellPos{0, 0};
                                                   }),
                          std::make_unique<Behaviour::SetState>(StateActive)));
    // Cancelling is wrapped in Succes, so the sequence would go on after it; the second siege
    // condition is what stops it there. The last two steps test the stored result of the walk:
    // failure clears the target, success returns to active, and a walk still under way does
    // neither.
    NodePtr siege = seq(
        "siege mode",
        WeredwarfList(
            std::make_unique<CheckState>(StateSiegeMode),
            std::make_unique<Succes>(
                seq("listen for cancel siege mode",
                    WeredwarfList(std::make_unique<Condition>("cancel siege mode", [] { return !IsSiegeModeOn(); }),
                                  std::make_unique<Behaviour::SetState>(StateActive)))),
            std::make_unique<Condition>("is siege mode", [] { return IsSiegeModeOn(); }),
            std::make_unique<Action>("choose siege target", [this] { ChooseSiegeTarget(); }),
            std::make_unique<ResultMemory>("ResultMemory", std::make_unique<TimeOut>(kWalkTimeOut, walk([this] {
                                                                                         return vec2i(m_siegeTarget.x,
                                                                                                      m_siegeTarget.y);
                                                                                     }))),
            std::make_unique<Succes>(seq("",
                                         WeredwarfList(std::make_unique<ResultCondition>("ResultCondition", kFailure),
                                                       std::make_unique<Action>("clear siege target",
                                                                                [this] {
                                                                                    // Lets ChooseSiegeTarget pick again on a later pass.
                                                                                    // The cell that could not be reached is already in
                                                                                    // the visited list, so the next nearest one is
                                                                                    // offered instead.
                                                                                    m_siegeTarget = CellPos{0, 0};
                                                                                })))),
            std::make_unique<Succes>(
                seq("", WeredwarfList(std::make_unique<ResultCondition>("ResultCondition", kSuccess),
                                      std::make_unique<Behaviour::SetState>(StateActive))))));

    auto parallel = std::make_unique<Parallel>(
        "", WeredwarfList(std::move(listen), std::move(fights), std::move(click), std::move(siege)), 1, 1);
    SetTreeRoot(std::make_unique<Root>(std::move(parallel), state));
}

void WeredwarfLogic::ChooseSiegeTarget()
{
    // Keeps the target for the whole walk; otherwise the nearest cell could change as the werewolf
    // moves and turn it around halfway.
    if (!(m_siegeTarget == CellPos{0, 0}))
        return;
    const World* world = CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    const CellPos home = grid ? grid->GetStartCell() : CellPos{0, 0};
    const CellPos own = OwnCell();
    const auto visited = [this](const CellPos& cell) {
        return std::find(m_visitedTargets.begin(), m_visitedTargets.end(), cell) != m_visitedTargets.end();
    };
    CellPos best = home;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    bool found = false;
    // Keeps the nearest unvisited cell. The strict comparison lets the earlier offer win a tie, so
    // home, offered first, beats a room at the same distance. With home at 25, a visited room at 9
    // and an unvisited one at 16, the room at 16 is chosen.
    const auto offer = [&](const CellPos& cell) {
        if (visited(cell))
            return;
        const int64_t d = WeredwarfDistanceSq(cell, own);
        if (!found || d < bestDistance)
        {
            best = cell;
            bestDistance = d;
            found = true;
        }
    };
    offer(home);
    if (const auto* houses = dynamic_cast<const Houses*>(IRoomRegistry::Of(world)))
        for (const Ref<House>& room : houses->GetRooms())
            if (room)
                offer(room->GetCentreOrStart());
    m_siegeTarget = found ? best : home;
    // When everything has been visited the choice falls back to home, which is already listed; the
    // test keeps it from being added again.
    if (!visited(m_siegeTarget))
        m_visitedTargets.push_back(m_siegeTarget);
}

void WeredwarfLogic::PickFight()
{
    if (!m_mob || m_mob->GetState() == AI::kStateSleeping || !IsFullHealth(*m_mob))
        return;
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return;
    const vec2i own = m_mob->GetCell();
    int32_t n = 0;
    BaseMob* chosen = nullptr;
    int64_t chosenDistance = 0;
    for (GameObject* object : objects->FindGameObjectsWithTag(kWerewolfTagName))
    {
        BaseMob* other = WeredwarfMobOf(object);
        if (!other)
            continue;
        // Counted before the filters, so n includes this werewolf and also those that are asleep,
        // hurt or busy. They raise the chance of a fight without being candidates for it.
        ++n;
        // Stricter than the test on this mob above: the opponent must be standing, so one that is
        // asleep or already attacking is not drawn in.
        if (other == m_mob || other->GetState() != AI::kStateStanding || !IsFullHealth(*other))
            continue;
        const vec2i at = other->GetCell();
        const int64_t d = WeredwarfDistanceSq(CellPos{at.x, at.y}, CellPos{own.x, own.y});
        if (!chosen || d < chosenDistance)
        {
            chosen = other;
            chosenDistance = d;
        }
    }
    if (!chosen)
        return;
    // Three werewolves give 9 / 100 = 0.09, five give 0.25, and ten give exactly 1, for which no
    // number is drawn. The roll comes after the search, so none is drawn without an opponent
    // either.
    const float chance = static_cast<float>(n) * static_cast<float>(n) / 100.0f;
    if (chance != 1.0f && chance < Random::Float())
        return;
    // The three belong together: UpdateRest finds the fight by state and target, while the speed
    // ratio and the indicator go by the activity.
    m_mob->SetAttackTarget(chosen);
    m_mob->SetActivity(AI::kActivityAttack);
    m_mob->SetState(AI::kStateAttacking);
}

// The first match wins, so the order matters: fleeing during a clicked walk gives 1.3 and not 1.5,
// and attacking in siege mode gives 1.5 and not 1.3.
float WeredwarfLogic::GetSpeedRatio() const
{
    const int32_t state = GetState();
    const int32_t activity = m_mob ? m_mob->GetActivity() : AI::kActivityNone;
    if (state == StatePointClick)
        return 1.3f;
    if (activity == AI::kActivityFleeing)
        return 1.5f;
    if (state == StateSiegeMode)
        return 1.5f;
    if (activity == AI::kActivityAttack)
        return 1.3f;
    return m_mob ? m_mob->GetSpeedFactor() : 1.0f;
}

void WeredwarfLogic::Update(float dt)
{
    // A peer's state: values outside the machine's states are refused by the machine.
    if (IStateMachine* machine = GetStateObject(); machine && m_mob)
    {
        NetParamValue received;
        const uint32_t sync = HashNoCaseSdbm(IStateMachine::kSyncStateParam);
        // Taken before the base update and the machine's own, so that this frame already works
        // with the peer's state. A value of a kind other than an integer is dropped.
        if (m_mob->PopChangedParam(sync, received) &&
            (received.kind == NetParamValue::kInt || received.kind == NetParamValue::kUInt))
            machine->OnNetworkParam(sync, received.a);
    }
    BaseLogicBehaviour::Update(dt);
    if (IStateMachine* machine = GetStateObject())
        machine->Update();
    if (!m_mob)
        return;
    // Read only after the base update and the machine have run, so the steps below follow a state
    // that changed in this frame.
    const int32_t state = GetState();
    // Outside the active state the mob looks for no targets, which could draw it away from a
    // clicked or siege walk.
    m_mob->SetSearchesTargets(state == StateActive);
    if (state == StateActive)
        UpdateRest(dt);
    UpdateIndicator();
}

void WeredwarfLogic::UpdateRest(float dt)
{
    // Neither this nor UpdateIndicator tests the pointer: Update returns before both when there is
    // no mob.
    BaseMob& mob = *m_mob;
    const World* world = mob.GetMoveWorld() ? mob.GetMoveWorld() : CurrentWorld;
    const vec2i cell = mob.GetCell();
    // A level of 2 still allows rest, anything above it does not. Without a world the cell counts
    // as dry.
    const bool deep = world && IWorldEnvironment::Get().GetWaterLevel(*world, CellPos{cell.x, cell.y}) > kDeepWater;
    // The block below sees the new state at once, so healing starts in the same frame.
    if (!deep && mob.GetState() == AI::kStateStanding && !IsFullHealth(mob))
        mob.SetState(AI::kStateSleeping);
    if (mob.GetState() == AI::kStateSleeping)
    {
        // A full bar takes m_regenerateTime seconds: with a maximum of 200, a time of 50 and a dt
        // of 0.1, each step adds 0.4. Sleep ends at the share m_regenerateMaxHealt, for 0.8 at
        // 160, and not at full health. Deep water is tested first and wakes the sleeper at any
        // health.
        const float maximum = mob.GetMaxHealth();
        if (deep)
            mob.SetState(AI::kStateStanding);
        else if (mob.GetHealth() < m_regenerateMaxHealt * maximum && m_regenerateTime > 0.0f)
            mob.SetHealth(std::min(mob.GetHealth() + maximum * dt / m_regenerateTime, maximum));
        else
        {
            // A share without a time would heal without bound in one step: it heals nothing.
            if (mob.GetHealth() < m_regenerateMaxHealt * maximum && !m_warnedNoRegeneration)
            {
                // One warning for each werewolf: while it stays hurt, it would come through here
                // again every time it lies down.
                m_warnedNoRegeneration = true;
                CoreServices::Log(
                    CoreServices::kWarning,
                    "WeredwarfLogic: \"regenerate_max_healt\" without a \"regenerate_time\" heals nothing");
            }
            mob.SetState(AI::kStateStanding);
        }
    }
    if (mob.GetState() == AI::kStateAttacking)
        if (IEnemyBase* target = mob.GetAttackTarget())
        {
            // Only a target with the werewolf tag ends the fight early, and the health of either
            // fighter is enough: with a maximum of 200, the fight is over at 19. Only this mob's
            // state and target are changed here.
            GameObject* object = target->GetGameObject();
            if (object && object->HasTag(kWerewolfTagName) &&
                (mob.GetHealth() < kFightEndShare * mob.GetMaxHealth() ||
                 target->GetHealth() < kFightEndShare * target->GetMaxHealth()))
            {
                mob.SetState(AI::kStateStanding);
                mob.SetAttackTarget(nullptr);
            }
        }
}

void WeredwarfLogic::UpdateIndicator()
{
    IActionUI* indicator = nullptr;
    if (GameObject* owner = GetOwner())
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if ((indicator = dynamic_cast<IActionUI*>(behaviour)) != nullptr)
                break;
    if (!indicator)
        return;
    const BaseMob& mob = *m_mob;
    const int32_t state = GetState();
    const int32_t activity = mob.GetActivity();
    int32_t action = kActionNone;
    // The clicked walk comes first, so it shows as such whatever the activity is.
    if (state == StatePointClick)
        action = kActionGoTo;
    else if (activity == kActivityResting || activity == kActivityNoSearch)
        action = kActionRest;
    else if (activity == AI::kActivityAttack)
        action = kActionFight;
    const GameObject* selectedObject = s_selected ? s_selected() : nullptr;
    // A dead or inactive werewolf does not count as selected, even while the player's selection
    // still points to it.
    const bool selected = selectedObject == static_cast<const GameObject*>(&mob) && mob.GetState() != AI::kStateDead &&
                          mob.IsCreatureActive();
    indicator->SetAction(action);
    // A clicked walk shows the indicator without a selection, but the name appears only for the
    // selected werewolf.
    indicator->SetVisible(selected || state == StatePointClick);
    indicator->SetShowText(selected);
    const auto* werewolf = dynamic_cast<const Werewolf*>(&mob);
    // GetName returns its string by value, so the pointer from c_str() is valid only within this
    // statement and must not be kept.
    const String name(werewolf ? werewolf->GetName().c_str() : "");
    indicator->SetText(name);
    indicator->SetColor(kIndicatorColour);
}

void WeredwarfLogic::Drink(int32_t resource, bool immediate, bool fromStock)
{
    (void)immediate;
    const VoduvResource* elixir = VoduvResource::Get(resource);
    if (!elixir || !elixir->HasProperty(Prop_elixir))
        return;
    if (fromStock)
    {
        // The stock is charged before any effect: when there is none, or the change is refused,
        // the drink ends without sound, cure, health or mana.
        IGameWorld* world = IGameWorld::OfMutable(CurrentWorld);
        if (elixir->GetStockCount() < 1 || !world || !world->ChangeResourceStock(resource, -1, true))
            return;
    }
    const vec2f at = m_mob ? m_mob->GetExactPosition() : (GetTransform() ? GetTransform()->GetPosition() : vec2f());
    Sounds::Instance()->Play(String(kDrinkingSound), at, vec2f(0.0f, 0.0f));

    if (elixir->HasProperty(Prop_lycanthrope))
    {
        // The dwarf is the owner of the direct parent transform. Without one the cure is skipped,
        // while health and mana still apply.
        const Transform* parent = GetTransform() ? GetTransform()->GetParent() : nullptr;
        GameObject* dwarf = parent ? parent->GetOwner() : nullptr;
        if (dwarf)
            for (GameBehaviour* behaviour : dwarf->GetBehaviours())
                if (auto* disease = dynamic_cast<ILycanthropy*>(behaviour))
                {
                    // Only the change from infected to not infected earns the achievement; a dwarf
                    // that was healthy before the drink gets none.
                    const bool before = disease->IsInfected();
                    disease->AddInfection(elixir->properties.GetFloat(Prop_lycanthrope, 0.0f, 0.0f));
                    if (before && !disease->IsInfected())
                        StoreAchievements::SetAchievement(kCureAchievement);
                    break;
                }
    }
    if (elixir->HasProperty(Prop_healt) && m_mob)
    {
        // The clamp bounds both ends: 190 + 30 with a maximum of 200 gives 200, and a negative
        // amount cannot take health below 0.
        const float health = m_mob->GetHealth() + elixir->properties.GetFloat(Prop_healt, 0.0f, 0.0f);
        m_mob->SetHealth(std::clamp(health, 0.0f, m_mob->GetMaxHealth()));
    }
    // The cast drops the fraction, so an amount of 2.9 adds 2.
    if (elixir->HasProperty(Prop_mana))
        if (IDefenceHost* host = IDefenceHost::Get())
            host->AddMana(static_cast<int32_t>(elixir->properties.GetFloat(Prop_mana, 0.0f, 0.0f)));
}
