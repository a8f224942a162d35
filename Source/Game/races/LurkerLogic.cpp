// The lurker's tree, its frame, waking, the walk home and its record.
#include "Source/Game/races/LurkerLogic.h"

#include "Source/Game/ai/BehaviourAniNodes.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/LurkerColonyAwakener.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SoundSourceBehaviour.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/HashNoCaseSdbm.h"
#include "core/RecordIo.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

// Runs one lurker as a small state machine fed by a behaviour tree, damage and landing events, and
// a peer's state. Awake must come before Start, because Start hooks its listeners to the mob that
// Awake finds and then builds the tree. Each Update takes in a received state, runs the base logic
// and the machine, and only then derives hostility, animation and sound from the resulting state.
// Disturbance comes in through AddScore, fades in Update and is cleared by WakeUp. One list shared
// by all lurkers, kept by the constructor and destructor, lets the walk home avoid occupied cells.
REGISTER_GAME_BEHAVIOUR(LurkerLogic)

const char* const LurkerLogic::kStateNames[StateLast + 1] = {"StateSleep", "StateActive", "StateGotoSpawnPoint",
                                                             "StateLast"};

namespace
{
using namespace Behaviour;

// Every lurker, so that two of them do not sleep in one cell.
std::vector<LurkerLogic*>& AllLurkers()
{
    static std::vector<LurkerLogic*> s_lurkers;
    return s_lurkers;
}

// The nodes are move-only pointers, which a braced initializer list could not hand over, so they
// are forwarded one by one. The comma fold pushes them from left to right, so the list keeps the
// order in which the arguments are written; the sequences below depend on that order.
template <class... Nodes>
std::vector<NodePtr> LurkerList(Nodes&&... nodes)
{
    std::vector<NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

constexpr uint32_t kWalkToPoint = 1;
constexpr int32_t kHostile = 2;
constexpr int32_t kNeutral = 4;

void PlayAt(const char* sound, const Transform* at)
{
    if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && at)
        sounds->Play(String(sound), at->GetPosition(), vec2f(0.0f, 0.0f));
}
} // namespace

LurkerLogic::LurkerLogic()
{
    SetSaveable(true);
    AllLurkers().push_back(this);
}

// The list holds plain pointers that FindSpawnPoint and the tree dereference, so a lurker must
// leave it before it is gone.
LurkerLogic::~LurkerLogic()
{
    std::vector<LurkerLogic*>& all = AllLurkers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Without a transform the answer is cell (0, 0), which is also a real cell. Code that compares
// other lurkers' cells therefore checks their transform first.
vec2i LurkerLogic::OwnCell() const { return GetTransform() ? GetTransform()->GetCell() : vec2i(0, 0); }

// Until BuildTree has set the machine, a lurker counts as asleep.
int32_t LurkerLogic::GetState() const { return GetStateObject() ? GetStateObject()->GetState() : StateSleep; }

void LurkerLogic::SetState(int32_t state)
{
    if (IStateMachine* machine = GetStateObject())
        machine->SetState(state);
}

// Both pointers may stay null, when the owner is no BaseMob or has no animation behaviour; the
// later methods test for that.
void LurkerLogic::Awake()
{
    GameObject* owner = GetOwner();
    m_mob = dynamic_cast<BaseMob*>(owner);
    m_animation = owner ? owner->GetComponent<AnimationBehaviour>() : nullptr;
    m_excitationStage1 = BehaviourParamFloat(*this, "excitation_stage1");
    m_excitationStage2 = BehaviourParamFloat(*this, "excitation_stage2");
    m_scoreDegradationSpeed = BehaviourParamFloat(*this, "score_degradation_speed");
}

void LurkerLogic::Start()
{
    if (m_mob)
    {
        m_mob->AddDamageListener([this](IEnemyBase*, float, int32_t) { OnDamaged(); });
        m_mob->AddLandingListener([this] { OnLanded(); });
        m_mob->SetState(AI::kStateSleeping);
    }
    BuildTree();
}

// Three sequences run side by side under one Parallel, each opening with a check of its own state,
// so the machine's state decides which of them gets past its first node.
void LurkerLogic::BuildTree()
{
    // The machine publishes its state through the mob's network parameters.
    auto machine = std::make_unique<StateMachine<State>>(m_mob);
    machine->Reset(StateSleep, StateLast);
    machine->SetStateNames(kStateNames);
    machine->SetCallback(IStateMachine::kChangeCallback, [this](int32_t state) { OnStateChanged(state); });
    // The plain pointer is taken before the machine is moved into the behaviour, because the
    // tree's root needs it afterwards. The behaviour stays the owner.
    IStateMachine* state = machine.get();
    SetStateObject(std::move(machine));

    BaseMob* mob = m_mob;
    auto check = [](int32_t s) { return std::make_unique<CheckState>(s); };
    auto setState = [](int32_t s) { return std::make_unique<Behaviour::SetState>(s); };

    auto sleep = std::make_unique<Sequence>(
        "sleep", LurkerList(check(StateSleep), std::make_unique<AiSetState>(mob, AI::kStateSleeping)));
    // The target check stands before the wait, so a lurker with a target does not get as far as
    // the wait or the change to walking home.
    auto active = std::make_unique<Sequence>(
        "active",
        LurkerList(check(StateActive),
                   std::make_unique<Condition>("is no enemy near", [mob] { return !mob || !mob->GetAttackTarget(); }),
                   std::make_unique<WaitDelta>("", 10.0f, 0.5f), setState(StateGotoSpawnPoint)));
    Ref<PathMaker> maker(mob ? new PathMaker(mob, &mob->GetPathContainer()) : nullptr);
    // The destination is passed as a function, so the search can use the lurkers' positions at the
    // time of the walk and not those at the time the tree is built.
    auto walk = std::make_unique<AIGoto>("AIGoto", mob, maker, kWalkToPoint, [this] { return FindSpawnPoint(); });
    // Another lurker may have settled on the cell while this one was walking. This one then
    // becomes active again, and its next walk home passes over that cell because FindSpawnPoint
    // skips occupied ones.
    auto taken = std::make_unique<Sequence>(
        "Sequence", LurkerList(std::make_unique<Condition>("is place taken",
                                                           [this] {
                                                               const vec2i cell = OwnCell();
                                                               for (const LurkerLogic* other : AllLurkers())
                                                                   if (other != this && other->GetTransform() &&
                                                                       other->OwnCell() == cell)
                                                                       return true;
                                                               return false;
                                                           }),
                               setState(StateActive)));
    // The order matters: the walk ends or times out after 60 seconds, the mob is put into the
    // standing state, and sleep is set before the check for a taken place. That check can then
    // turn sleep back into activity; the other way round, sleep would overwrite its result.
    auto home = std::make_unique<Sequence>(
        "goto spawn point",
        LurkerList(check(StateGotoSpawnPoint),
                   std::make_unique<TimeOut>(60.0f, std::make_unique<SuccesRunning>(std::move(walk))),
                   std::make_unique<Action>("goto block center",
                                            [mob] {
                                                if (mob)
                                                    mob->ChangeState(AI::kStateStanding);
                                            }),
                   setState(StateSleep), std::make_unique<Succes>(std::move(taken))));
    auto parallel =
        std::make_unique<Parallel>("", LurkerList(std::move(sleep), std::move(active), std::move(home)), 1, 1);
    SetTreeRoot(std::make_unique<Root>(std::move(parallel), state));
}

// The old state is read from the machine and the new one comes as the argument, so the sounds need
// this callback to run before the machine takes the new state. Changes between active and walking
// home are silent, as neither side is sleep.
void LurkerLogic::OnStateChanged(int32_t state)
{
    const int32_t from = GetState();
    if (from == StateSleep && state != StateSleep)
        PlayAt(kAmbushSound, GetTransform());
    else if (from != StateSleep && state == StateSleep)
        PlayAt(kHideSound, GetTransform());
}

// Only reports that the limit is reached and leaves the state alone; waking goes through WakeUp.
// With a second stage of 10, a score of 8 and an amount of 3 give 11 and true.
bool LurkerLogic::AddScore(float score)
{
    m_score += score;
    return m_score >= m_excitationStage2;
}

// Also calls back a lurker that is walking home. Clearing the score keeps the disturbance that
// woke it from counting again once it sleeps.
void LurkerLogic::WakeUp()
{
    SetState(StateActive);
    m_score = 0.0f;
}

void LurkerLogic::OnDamaged()
{
    if (!GetStateObject() || !GetTransform())
        return;
    // The state has to be tested before WakeUp below, which would make the lurker active and hide
    // that it was hit asleep. The colony is the parent transform's owner; without a parent or an
    // awakener there, only this lurker wakes.
    if (GetState() == StateSleep)
    {
        const Transform* parent = GetTransform()->GetParent();
        GameObject* colony = parent ? parent->GetOwner() : nullptr;
        if (auto* awakener = colony ? colony->GetComponent<LurkerColonyAwakener>() : nullptr)
            awakener->WakeColony(GetOwner());
    }
    WakeUp();
}

// Neighbours are queued before the cell itself is tested, so the search passes through blocked or
// flooded cells and can find a free one behind them. Nearness counts in steps, diagonals included:
// if the home cell is unfit, the neighbour at (-1, -1) is tried before the one at (0, -1).
vec2i LurkerLogic::FindSpawnPoint() const
{
    const vec2i home = m_mob ? m_mob->GetHomeCell() : OwnCell();
    World* world = m_mob ? m_mob->GetMoveWorld() : nullptr;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid)
        return home;
    std::vector<vec2i> visited{home};
    std::deque<vec2i> queue{home};
    static const vec2i kNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    while (!queue.empty())
    {
        const vec2i cell = queue.front();
        queue.pop_front();
        for (const vec2i& step : kNeighbours)
        {
            const vec2i next(cell.x + step.x, cell.y + step.y);
            if (std::find(visited.begin(), visited.end(), next) != visited.end())
                continue;
            const float dx = static_cast<float>(next.x - home.x);
            const float dy = static_cast<float>(next.y - home.y);
            // This limit is what ends the search, since cells outside the grid are queued too and
            // only refused when taken out. An offset of (6, 8) has length 10 and is kept; (7, 8)
            // is about 10.6 and is dropped.
            if (std::sqrt(dx * dx + dy * dy) > kSpawnPointRadius)
                continue;
            visited.push_back(next);
            queue.push_back(next);
        }
        if (!grid->IsInside(cell.x, cell.y) || grid->IsCellBlockedAt(cell.x, cell.y))
            continue;
        if (IWorldEnvironment::Get().HasWater(*world, CellPos{cell.x, cell.y}, 3))
            continue;
        bool taken = false;
        for (const LurkerLogic* other : AllLurkers())
            if (other != this && other->GetTransform() && other->OwnCell() == cell)
                taken = true;
        if (!taken)
            return cell;
    }
    return home;
}

void LurkerLogic::Update(float dt)
{
    // A peer's state: values outside the three states are refused by the machine.
    if (IStateMachine* machine = GetStateObject(); machine && m_mob)
    {
        NetParamValue received;
        const uint32_t sync = HashNoCaseSdbm(IStateMachine::kSyncStateParam);
        // Popping takes the change off the mob, so one received value is applied once. Values that
        // are not integers are ignored.
        if (m_mob->PopChangedParam(sync, received) &&
            (received.kind == NetParamValue::kInt || received.kind == NetParamValue::kUInt))
            machine->OnNetworkParam(sync, received.a);
    }
    BaseLogicBehaviour::Update(dt);
    if (IStateMachine* machine = GetStateObject())
        machine->Update();
    // A step can take the score a little below zero; the next frame then sets it to exactly 0.
    if (m_score > 0.0f)
        m_score -= m_scoreDegradationSpeed * dt;
    else
        m_score = 0.0f;
    if (!m_animation)
        return;
    // Read after the logic and the machine have run, so that everything below matches the state
    // this frame ended in.
    const bool sleeping = GetState() == StateSleep;
    if (m_mob)
    {
        m_mob->SetSearchesTargets(!sleeping);
        m_mob->SetHostility(sleeping ? kNeutral : kHostile);
    }
    ChooseAnimation(sleeping);
    // Either sign of death is enough. The parent test makes the detaching happen once and not on
    // every frame of a dead lurker.
    if (m_mob && (m_mob->GetState() == AI::kStateDead || m_mob->IsDead()) && GetTransform() &&
        GetTransform()->GetParent())
        GetTransform()->SetParent(nullptr);
    UpdateVibrationSound(sleeping);
}

// Needs m_animation to be set; Update returns earlier when it is not. Asleep, the score picks the
// animation: with a first stage of 5, a score of 4 shows the quiet sleep and 5 the vibration.
// Awake, the mob's movement state picks it, and states not listed fall back to idle.
void LurkerLogic::ChooseAnimation(bool sleeping)
{
    static const HashString kSleep("idle_sleep"), kVibra("vibra"), kWalk("walk"), kJump("jump"), kDie("die"),
        kAttack("attack"), kIdle("idle");
    if (sleeping)
    {
        m_animation->SetState(m_score >= m_excitationStage1 ? kVibra : kSleep);
        return;
    }
    const int32_t movement = m_mob ? m_mob->GetState() : AI::kStateStanding;
    const HashString* name = &kIdle;
    switch (movement)
    {
    case AI::kStateWalking: name = &kWalk; break;
    case 6:
    case 7:
    case 8: name = &kJump; break;
    case AI::kStateDead: name = &kDie; break;
    case AI::kStateAttacking: name = &kAttack; break;
    default: break;
    }
    m_animation->SetState(*name);
}

// Called every frame, so both ways must bear repeating: awake, the object is destroyed and the
// reference emptied; asleep, a held object ends the call and a new one is made only when there is
// none.
void LurkerLogic::UpdateVibrationSound(bool sleeping)
{
    if (!sleeping)
    {
        if (GameObject* sound = m_vibrationSound.Get())
            GameObject::Destroy(sound);
        m_vibrationSound.Set(nullptr);
        return;
    }
    if (m_vibrationSound)
        return;
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return;
    GameBehaviour* source =
        objects->CreateObjectWithBehaviour(new SoundSourceBehaviour(String(kVibrationSound)), String(), false);
    GameObject* object = source ? source->GetOwner() : nullptr;
    if (!object)
        return;
    m_vibrationSound.Set(object);
    // Parented to the lurker: the sound follows it and goes with it.
    object->GetTransform()->SetRelative(true);
    if (GetTransform())
        GetTransform()->AddChild(object->GetTransform());
}

void LurkerLogic::SaveState(IByteStream& stream) { RecordIo::Writer(stream).Float(m_score); }

// The result tells the caller whether the float could be read.
bool LurkerLogic::LoadState(IByteStream& stream) { return RecordIo::Reader(stream).Float(m_score).Ok(); }
