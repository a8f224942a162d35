// The cave orc's tree and its frame.
#include "Source/Game/races/CaveOrcLogic.h"

#include "Source/Game/ai/BehaviourAniNodes.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/MobSpeech.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/ColonyBehaviour.h"
#include "Source/Game/races/TotemColonyActivatorBehaviour.h"
#include "Source/Game/races/TotemColonyBehaviour.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "Source/Game/world/GridGeometry.h"
#include "Tarnex/portable/Portable.h"
#include "core/Properties.h"
#include "core/Random.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

// Runs the orc through a state machine and a behaviour tree whose branches each open with a check
// of one state, so the current state decides which branch goes on. StateDecision draws the next
// task by the weights read in Awake, and the branches hand over by setting another state. Update
// lets the base class run first and then overrules the state for death, an enemy or a dance, and
// picks the animation from what results. Commands, wake-ups and talk partners reach the orc from
// outside through the same state. Awake has to come before Start, which builds the tree.
REGISTER_GAME_BEHAVIOUR(CaveOrcLogic)

const char* const CaveOrcLogic::kStateNames[StateLast + 1] = {
    "StateDecision",   "StateIdle",    "StateGoSleep", "StateSleep",   "StatePatrol", "StateReturnToPortal",
    "StateBuildTotem", "StateGoDance", "StateDance",   "StateGoTalk",  "StateTalk",   "StateTalkListen",
    "StateGoDig",      "StateDig",     "StateDeath",   "StateFadeOut", "StateLast",
};

namespace
{
using namespace Behaviour;

// Every cave orc, so that two of them do not choose one sleeping cell.
std::vector<CaveOrcLogic*>& AllOrcs()
{
    // Built on first use, so an orc constructed at any point of start-up finds the list ready.
    // Constructors add the orc and the destructor takes it out; ChooseActivityPoint follows the
    // pointers, so a missed removal would leave it reading a destroyed orc.
    static std::vector<CaveOrcLogic*> s_orcs;
    return s_orcs;
}

template <class... Nodes>
std::vector<NodePtr> OrcList(Nodes&&... nodes)
{
    // A braced list would have to copy its elements, which move-only nodes do not allow, so they
    // are pushed one by one. The order given is kept, and the sequences depend on it.
    std::vector<NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

// A walk that fails into success and ends after 60 s.
NodePtr OrcWalk(BaseMob* mob, uint32_t flags, std::function<vec2i()> target)
{
    // Without a mob there is no path maker. Because a failed walk counts as success, the steps
    // that follow one cannot take arrival for granted: RestoreTotem compares the cells again
    // itself.
    Ref<PathMaker> maker(mob ? new PathMaker(mob, &mob->GetPathContainer()) : nullptr);
    auto go = std::make_unique<AIGoto>("AIGoto", mob, maker, flags, std::move(target));
    return std::make_unique<TimeOut>(60.0f, std::make_unique<SuccesRunning>(std::move(go)));
}

// The wake interface of an object: its own, or that of its first behaviour that has one.
IWakable* WakableOf(GameObject* object)
{
    if (!object)
        return nullptr;
    if (auto* self = dynamic_cast<IWakable*>(object))
        return self;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* found = dynamic_cast<IWakable*>(behaviour))
            return found;
    return nullptr;
}

float ReadWeight(const String& text) { return text.empty() ? 0.0f : EngStrToFloat(text.c_str()); }

constexpr uint32_t kWalkToPoint = 1;
constexpr uint32_t kWalkBeside = 2;
// The cell flags of a door: held open, and the mark that leaves it alone.
constexpr uint16_t kDoorKept = 0x08;
constexpr uint16_t kDoorOpen = 0x40;
constexpr int32_t kActivityFight = 25;
const HashString kWaveSound("monsters_wave_sound_play");
} // namespace

CaveOrcLogic::CaveOrcLogic() { AllOrcs().push_back(this); }

CaveOrcLogic::~CaveOrcLogic()
{
    std::vector<CaveOrcLogic*>& all = AllOrcs();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Without a transform the answer is (0, 0), the value that ChooseActivityPoint reads as "no point
// chosen yet".
vec2i CaveOrcLogic::OwnCell() const { return GetTransform() ? GetTransform()->GetCell() : vec2i(0, 0); }

int32_t CaveOrcLogic::GetState() const { return GetStateObject() ? GetStateObject()->GetState() : StatePatrol; }

void CaveOrcLogic::SetState(int32_t state)
{
    if (IStateMachine* machine = GetStateObject())
        machine->SetState(state);
}

void CaveOrcLogic::Awake()
{
    // BuildTree takes the mob pointer and the weights as they stand when Start runs, so both have
    // to be set here.
    GameObject* owner = GetOwner();
    m_mob = dynamic_cast<BaseMob*>(owner);
    m_animation = owner ? owner->GetComponent<AnimationBehaviour>() : nullptr;
    m_totemItem = GetParam(HashString("totem_item")).c_str();
    // The order has to match the table of states in BuildTree, which pairs them by index: weight
    // 1, the one for sleeping, goes with StateGoSleep.
    const char* weights[5] = {"weight_patrol", "weight_sleep", "weight_idle", "weight_talk", "weight_dig"};
    for (int i = 0; i < 5; ++i)
        m_weights[i] = ReadWeight(GetParam(HashString(weights[i])));
    // The parameter may hold several radii: "8,12,20" gives the orc one of the three, drawn once
    // here. With no pieces the default stays.
    std::vector<String> pieces;
    GetParam(HashString("activity_radius")).Split(',', pieces);
    m_activityRadius = kDefaultActivityRadius;
    if (!pieces.empty())
        m_activityRadius = static_cast<int32_t>(
            EngStrToInt(pieces[static_cast<size_t>(Random::Int(static_cast<int>(pieces.size())))].c_str(), 10));
    m_lastCell = OwnCell();
}

void CaveOrcLogic::HoldDoorsOpen()
{
    IGameWorld* world = m_mob ? IGameWorld::OfMutable(m_mob->GetMoveWorld()) : nullptr;
    const vec2i cell = OwnCell();
    if (world)
    {
        // The orc's own cell and its four direct neighbours, not the diagonals. A door that
        // already carries either flag is passed over.
        const vec2i offsets[] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const vec2i& offset : offsets)
        {
            const CellPos at{cell.x + offset.x, cell.y + offset.y};
            if (world->FrontBlockHasProperty(at.x, at.y, Prop_door) && !world->TestCellFlags(at.x, at.y, kDoorKept) &&
                !world->TestCellFlags(at.x, at.y, kDoorOpen))
                world->SetCellFlags(at.x, at.y, kDoorOpen);
        }
    }
    // Entering a new cell arms WakeCompanions again, since Update calls this method on a change of
    // cell.
    m_wakeFlag = false;
}

void CaveOrcLogic::WakeCompanions()
{
    // The first blow wakes the companions; further blows in the same cell do nothing until
    // HoldDoorsOpen clears the flag at the next cell.
    if (!GetStateObject() || !GetTransform() || m_wakeFlag)
        return;
    m_wakeFlag = true;
    const Transform* parent = GetTransform()->GetParent();
    if (!parent)
        return;
    // The list may change while the sleepers wake: a copy of the few companions.
    const std::vector<Transform*> companions = parent->GetChildren();
    // The parent's children include this orc, so it rouses itself too. Children without a wake
    // interface are skipped.
    for (Transform* child : companions)
        if (IWakable* wakable = WakableOf(child->GetOwner()))
            wakable->WakeUp();
}

void CaveOrcLogic::Start()
{
    if (m_mob)
        m_mob->AddDamageListener([this](IEnemyBase*, float, int32_t) { WakeCompanions(); });
    BuildTree();
}

void CaveOrcLogic::BuildTree()
{
    auto machine = std::make_unique<StateMachine<State>>(nullptr);
    machine->Reset(StatePatrol, StateLast);
    machine->SetStateNames(kStateNames);
    machine->SetCallback(IStateMachine::kChangeCallback, nullptr);
    // Taken before the move below, which leaves the unique pointer empty; the root needs it at the
    // end.
    IStateMachine* state = machine.get();
    SetStateObject(std::move(machine));

    BaseMob* mob = m_mob;
    // A branch whose state is not the current one fails at its first step, the check. The setState
    // that closes a branch is what hands over to another.
    auto branch = [](const char* name, std::vector<NodePtr> nodes) {
        return std::make_unique<Sequence>(name, std::move(nodes));
    };
    auto setState = [](int32_t s) { return std::make_unique<Behaviour::SetState>(s); };
    auto check = [](int32_t s) { return std::make_unique<CheckState>(s); };
    auto toCentre = [mob] {
        return std::make_unique<Action>("goto block center", [mob] {
            if (mob)
                mob->ChangeState(AI::kStateStanding);
        });
    };
    auto ownCell = [this] { return OwnCell(); };

    auto patrol =
        branch("patrol", OrcList(check(StatePatrol), OrcWalk(mob, kWalkToPoint, [this] { return ChoosePatrolPoint(); }),
                                 setState(StateDecision)));
    // The orc stays in StateReturnToPortal while it fades, so this step can come round again. The
    // "fading" variable lets FadeOut run once, and the Succes wrapped around this sequence keeps
    // the refused repeats from failing the branch.
    auto fading = std::make_unique<Sequence>(
        "Sequence",
        OrcList(std::make_unique<Inverter>(std::make_unique<CheckVariable>("fading", SimpleVariant(true), kEqual)),
                std::make_unique<Action>("fade", [this] { FadeOut(); }),
                std::make_unique<Behaviour::SetVariable>("fading", SimpleVariant(true))));
    auto back = branch("return", OrcList(check(StateReturnToPortal),
                                         OrcWalk(mob, kWalkToPoint,
                                                 [this] {
                                                     const Transform* parent = GetTransform()->GetParent();
                                                     return parent ? parent->GetCell() : OwnCell();
                                                 }),
                                         std::make_unique<Succes>(std::move(fading))));
    // The result of RestoreTotem is dropped here, so the orc goes on to StateDecision whether or
    // not a totem was set up.
    auto totem =
        branch("build totem",
               OrcList(check(StateBuildTotem),
                       OrcWalk(mob, kWalkToPoint,
                               [this] {
                                   const ColonyBehaviour* colony = ColonyBehaviour::FindInParents(GetOwner());
                                   return colony ? colony->GetTransform()->GetCell() : OwnCell();
                               }),
                       toCentre(), std::make_unique<WaitDelta>("", 10.0f, 5.0f),
                       std::make_unique<Action>("restore totem", [this] { RestoreTotem(); }), setState(StateDecision)));
    // An orc that timed out on the way sleeps where it is; zeroing the velocity stops it there
    // before the state changes.
    auto goSleep = branch("go sleep", OrcList(check(StateGoSleep),
                                              OrcWalk(mob, kWalkToPoint, [this] { return ChooseActivityPoint(); }),
                                              std::make_unique<Action>("goto block center",
                                                                       [mob] {
                                                                           if (mob)
                                                                               mob->SetVelocity(vec2f(0.0f, 0.0f));
                                                                       }),
                                              setState(StateSleep)));
    // The wait can be cut short from outside: WakeUp moves a sleeping orc to StateIdle, and the
    // check of this branch then no longer holds.
    auto sleep = branch("sleep", OrcList(check(StateSleep), std::make_unique<AiSetState>(mob, AI::kStateSleeping),
                                         std::make_unique<WaitDelta>("", 60.0f, 30.0f), setState(StateDecision)));
    auto idle =
        branch("idle", OrcList(check(StateIdle), std::make_unique<WaitDelta>("", 5.0f, 2.5f), setState(StateDecision)));
    // The wait is the longest a dance lasts. Update ends it sooner when the orc moves sideways,
    // and so does WakeUp when a companion is hit.
    auto dancing = branch(
        "dancing", OrcList(check(StateDance), std::make_unique<WaitDelta>("", 40.0f, 8.0f), setState(StateDecision)));
    auto goDig = branch("go dig",
                        OrcList(check(StateGoDig), OrcWalk(mob, kWalkBeside, ownCell), toCentre(), setState(StateDig)));
    auto cannotDig = std::make_unique<Sequence>(
        "Sequence", OrcList(std::make_unique<Condition>("can`t dig", [] { return true; }), setState(StateIdle)));
    auto dig =
        branch("dig", OrcList(check(StateDig), std::make_unique<Selector>("Selector", OrcList(std::move(cannotDig)))));
    // Update looks for the nearest partner on each frame it finds the orc in this state. With none
    // found the target is the orc's own cell, and the talking branch then turns to StateIdle.
    auto goTalk = branch("go talking", OrcList(check(StateGoTalk),
                                               OrcWalk(mob, kWalkBeside,
                                                       [this] {
                                                           const ITalkable* partner = m_talkPartner;
                                                           const Transform* at =
                                                               partner ? partner->GetTalkerTransform() : nullptr;
                                                           return at ? at->GetCell() : OwnCell();
                                                       }),
                                               setState(StateTalk)));
    // Tried first by the selector. It sends the orc to StateIdle when there is no partner or the
    // partner cannot talk; when the condition fails, the selector goes on to the talk itself.
    auto cannotTalk = std::make_unique<Sequence>(
        "Sequence", OrcList(std::make_unique<Condition>("can`t talk",
                                                        [this] { return !m_talkPartner || !m_talkPartner->CanTalk(); }),
                            setState(StateIdle)));
    // The partner is tested again after the wait because Update repeats the search during
    // StateTalk and may have replaced or cleared it meanwhile.
    auto talk = std::make_unique<Sequence>(
        "Sequence", OrcList(std::make_unique<Action>("start talking with opponent",
                                                     [this] {
                                                         if (m_talkPartner)
                                                             m_talkPartner->Listen();
                                                         if (GameObject* owner = GetOwner())
                                                             MobSpeech::SayIfSilent(*owner, String(kDialogKey));
                                                     }),
                            std::make_unique<WaitDelta>("", 3.0f, 0.9f),
                            std::make_unique<Action>("finish talking with opponent",
                                                     [this] {
                                                         if (m_talkPartner)
                                                             m_talkPartner->Talk();
                                                     }),
                            setState(StateIdle)));
    auto talking = branch(
        "talking", OrcList(check(StateTalk), std::make_unique<Selector>(std::move(cannotTalk), std::move(talk))));
    auto listen = branch("talk listen", OrcList(check(StateTalkListen), std::make_unique<WaitDelta>("", 5.0f, 0.5f),
                                                setState(StateIdle)));

    const int32_t choices[5] = {StatePatrol, StateGoSleep, StateIdle, StateGoTalk, StateGoDig};
    std::vector<NodePtr> cases;
    for (int i = 0; i < 5; ++i)
        cases.push_back(std::make_unique<Case>(m_weights[i], setState(choices[i])));
    // An orc with an attack target stops at the condition, so no new task is drawn during a fight.
    // The wait comes before the draw, leaving a pause between tasks.
    auto decision = branch(
        "dicision",
        OrcList(check(StateDecision),
                std::make_unique<Condition>("is no enemy near", [mob] { return !mob || !mob->GetAttackTarget(); }),
                std::make_unique<WaitDelta>("", 5.0f, 2.5f),
                std::make_unique<WeightSwitch>("task switch", std::move(cases))));

    auto parallel = std::make_unique<Parallel>(
        "",
        OrcList(std::move(patrol), std::move(back), std::move(totem), std::move(goSleep), std::move(sleep),
                std::move(idle), std::move(dancing), std::move(goDig), std::move(dig), std::move(goTalk),
                std::move(talking), std::move(listen), std::move(decision)),
        1, 1);
    SetTreeRoot(std::make_unique<Root>(std::move(parallel), state));
}

bool CaveOrcLogic::CanTalk() const
{
    const int32_t state = GetState();
    // StateGoTalk is left out, so an orc already walking towards someone is not picked as a
    // partner; one on patrol or asleep is not either.
    return state == StateIdle || state == StateTalk || state == StateTalkListen;
}

Transform* CaveOrcLogic::GetTalkerTransform() const { return GetTransform(); }

void CaveOrcLogic::WakeUp()
{
    // Only sleeping and dancing orcs react. One still on its way to sleep walks on.
    const int32_t state = GetState();
    if (GetStateObject() && (state == StateSleep || state == StateDance))
        SetState(StateIdle);
}

void CaveOrcLogic::Command(int32_t command)
{
    if (!GetStateObject())
        return;
    // The current state is not looked at, so an order cuts off whatever task is running; other
    // command values are ignored.
    if (command == kWithdraw)
        SetState(StateReturnToPortal);
    else if (command == kBuildTotem)
        SetState(StateBuildTotem);
}

vec2i CaveOrcLogic::ChoosePatrolPoint() const
{
    // The first active scanner that covers the orc supplies a random cell of its own. Failing
    // that, the standable cell nearest to the parent is used, and (0, 0) when there is no parent
    // or no world.
    const vec2i own = OwnCell();
    if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        for (const GameObject* object : objects->GetObjects())
        {
            if (!object || !object->IsActiveInHierarchy())
                continue;
            const AreaScanAsyncBehaviour* scanner = object->GetComponent<AreaScanAsyncBehaviour>();
            if (!scanner)
                continue;
            const vec2i centre = object->GetTransform()->GetCell();
            const int32_t reach = scanner->GetRadius();
            // The reach is a square, not a circle. For a scanner at (50, 50) with reach 10 an orc
            // at (60, 41) is inside and one at (61, 50) is not.
            if (std::abs(own.x - centre.x) > reach || std::abs(own.y - centre.y) > reach)
                continue;
            const std::vector<CellPos>& cells = scanner->GetScannedCells();
            // A covering scanner with no cells ends the search: later scanners are not asked and
            // the parent's surroundings serve instead.
            if (cells.empty())
                break;
            const CellPos& cell = cells[static_cast<size_t>(Random::Int(static_cast<int>(cells.size())))];
            return vec2i(cell.x, cell.y);
        }
    const Transform* parent = GetTransform() ? GetTransform()->GetParent() : nullptr;
    const World* world = m_mob ? m_mob->GetMoveWorld() : nullptr;
    if (parent && world)
    {
        const CellPos cell = FindNearestStandableCell(world, CellPos{parent->GetCell().x, parent->GetCell().y});
        return vec2i(cell.x, cell.y);
    }
    return vec2i(0, 0);
}

vec2i CaveOrcLogic::ChooseActivityPoint()
{
    // The point from the last call is used again unless none was chosen or the orc already stands
    // on it.
    vec2i point = m_activityPoint;
    if (point == vec2i(0, 0) || point == OwnCell())
        point = ChoosePatrolPoint();
    // Bounded because ChoosePatrolPoint may have a single cell to offer, and each draw then gives
    // the taken cell again. After 50 tries the last draw is accepted as it is.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        bool taken = false;
        // Only the cells where the others stand now count, not the ones they are walking to.
        for (const CaveOrcLogic* other : AllOrcs())
            if (other != this && other->GetTransform() && other->OwnCell() == point)
                taken = true;
        if (!taken)
            break;
        point = ChoosePatrolPoint();
    }
    m_activityPoint = point;
    return point;
}

bool CaveOrcLogic::RestoreTotem()
{
    ColonyBehaviour* colony = ColonyBehaviour::FindInParents(GetOwner());
    if (!colony || !colony->GetOwner() || !(colony->GetTransform()->GetCell() == OwnCell()))
        return false;
    GameObject* colonyObject = colony->GetOwner();
    // A colony that already has a totem behaviour in its hierarchy gets no second one.
    if (colonyObject->GetComponentInChildren<TotemColonyBehaviour>())
        return false;
    IGameWorld* world = m_mob ? IGameWorld::OfMutable(m_mob->GetMoveWorld()) : nullptr;
    Item* item = world && !m_totemItem.empty() ? world->FindItem(HashString(m_totemItem.c_str())) : nullptr;
    if (!item)
        return false;
    const vec2i cell = colony->GetTransform()->GetCell();
    ItemEntity* entity = world->CreateItemEntity(item, CellPos{cell.x, cell.y}, nullptr, -1);
    if (!entity)
        return false;
    entity->AddComponent(new TotemColonyActivatorBehaviour());
    colony->GetTransform()->AddChild(entity->GetTransform());
    return true;
}

void CaveOrcLogic::FadeOut()
{
    if (!m_mob)
        return;
    // The qualified name calls IEnemyBase's own version and passes by any override.
    m_mob->IEnemyBase::Remove();
    // 0.3 is longer than the fade's 0.2, so the removal comes after the fade has finished.
    m_mob->ArmRemoval(0.3f);
    m_mob->AddComponent(new FaderBehaviour(0.2f, 0.0f));
}

void CaveOrcLogic::SearchTalkPartners()
{
    // Cleared before the tree is fetched, so without a quad tree the partner ends up null instead
    // of keeping an old pointer.
    m_talkPartners.clear();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (tree)
    {
        m_found.clear();
        tree->QueryCellRadius(OwnCell(), kTalkRadius, m_found, 0xFFFFFFFFu);
        for (QuadTrees::IQuadTreePoint* point : m_found)
        {
            auto* transform = dynamic_cast<Transform*>(point);
            GameObject* object = transform ? transform->GetOwner() : nullptr;
            if (!object)
                continue;
            ITalkable* talker = nullptr;
            for (GameBehaviour* behaviour : object->GetBehaviours())
                if ((talker = dynamic_cast<ITalkable*>(behaviour)) != nullptr)
                    break;
            // The search around the orc's own cell can return the orc itself, which has to be left
            // out.
            if (!talker || talker == this || !talker->CanTalk())
                continue;
            if (std::find(m_talkPartners.begin(), m_talkPartners.end(), talker) == m_talkPartners.end())
                m_talkPartners.push_back(talker);
        }
        const vec2f at = GetTransform()->GetPosition();
        // Squared distances sort the same way as real ones, which spares the root. The stable sort
        // keeps the tree's order for partners equally far away.
        const auto distance = [&at](const ITalkable* talker) {
            const vec2f d = talker->GetTalkerTransform()->GetPosition() - at;
            return d.x * d.x + d.y * d.y;
        };
        std::stable_sort(m_talkPartners.begin(), m_talkPartners.end(),
                         [&](const ITalkable* a, const ITalkable* b) { return distance(a) < distance(b); });
    }
    m_talkPartner = m_talkPartners.empty() ? nullptr : m_talkPartners.front();
}

void CaveOrcLogic::ChooseAnimation()
{
    static const HashString kRun("run"), kWalk("walk"), kSleep("sleep"), kJump("jump"), kClimb("climb"),
        kClimbDown("climb_down"), kClimbIdle("climb_idle"), kDie("die"), kAttack("attack"), kIdle("idle");
    const int32_t movement = m_mob->GetState();
    const HashString* name = &kIdle;
    int32_t last = movement;
    switch (movement)
    {
    // Update sets the factor to 1.3 during a fight and 1.0 otherwise, but only after this has run,
    // so the change between walk and run shows a frame later.
    case AI::kStateWalking: name = m_mob->GetSpeedFactor() > 1.0f ? &kRun : &kWalk; break;
    case AI::kStateSleeping: name = &kSleep; break;
    case AI::kStateJumpUp:
    case AI::kStateJumpAcross:
    case AI::kStateLongJump: name = &kJump; break;
    case AI::kStateClimbing:
    {
        // Rows grow downwards, so a negative velocity is a climb up.
        const float vy = m_mob->GetVelocity().y;
        name = vy < 0.0f ? &kClimb : (vy > 0.0f ? &kClimbDown : &kClimbIdle);
        break;
    }
    case AI::kStateDead: name = &kDie; break;
    case AI::kStateAttacking: name = &kAttack; break;
    case AI::kStateWaitingForPath:
        name = m_lastMovementState == AI::kStateClimbing ? &kClimbIdle : &kIdle;
        // The state before the wait is kept. If the wait itself were stored, an orc on a climb
        // would show climb_idle for one frame and then plain idle for the rest of the wait.
        last = m_lastMovementState;
        break;
    default: break;
    }
    m_lastMovementState = last;
    m_animation->SetState(*name);
}

void CaveOrcLogic::DrawDebug()
{
    GameObject* owner = GetOwner();
    const auto* animation = owner ? owner->GetComponent<AnimationBehaviour>() : nullptr;
    engFontManager* fonts = engFontManager::Instance();
    engFont* font = animation && fonts->GetFontCount() > 0 ? fonts->GetFont(0) : nullptr;
    if (!font)
        return;
    if (!font->IsPrecached())
        font->Precache();
    const IGameWorld* world = IGameWorld::Of(owner->GetWorld());
    const vec2f camera = world ? world->GetCameraOffset() : vec2f(0.0f, 0.0f);
    const vec2f& at = GetTransform()->GetPosition();
    const float zoom = Scale::GetZoom();
    // The camera offset is added before the zoom: x = 100, an offset of -40 and a zoom of 2 put
    // the text at 120.
    font->DrawText(vec2f((at.x + camera.x) * zoom, (at.y + camera.y) * zoom),
                   std::string_view(animation->GetCurrentState().Text().c_str()), 0.0f, vec2f(1.0f, 1.0f));
}

void CaveOrcLogic::Update(float dt)
{
    // The door rule runs whenever the orc enters another cell.
    if (const vec2i cell = OwnCell(); !(cell == m_lastCell))
    {
        m_lastCell = cell;
        HoldDoorsOpen();
    }
    // Counted down ahead of the early return, so the cooldown also runs out for a frozen mob.
    m_danceCooldown -= dt;
    if (!m_animation || !m_mob || m_mob->IsFrozen())
        return;
    // Runs before the rules below, so that they have the last word on the state of the frame.
    BaseLogicBehaviour::Update(dt);
    const bool dead = m_mob->GetState() == AI::kStateDead || m_mob->IsDead();
    if (dead)
    {
        // StateDeath is not among the states that ChooseAnimation serves below, so the die
        // animation set here stands while that state holds.
        SetState(StateDeath);
        static const HashString kDie("die");
        m_animation->SetState(kDie);
    }
    m_mob->SetSearchesTargets(true);
    int32_t state = GetState();
    if (state == StateTalk || state == StateGoTalk)
        SearchTalkPartners();
    if (const IEnemyBase* target = m_mob->GetAttackTarget())
    {
        // Repeated on each frame with a target, which takes the orc out of its task, even one it
        // was ordered to do.
        SetState(StateIdle);
        const vec2i d = target->GetCell() - OwnCell();
        // Straight-line distance from the orc itself. With a radius of 10, a target at (6, 8) is
        // exactly 10 away and is kept; one at (8, 7) is about 10.6 away and is let go.
        if (std::sqrt(static_cast<float>(d.x) * d.x + static_cast<float>(d.y) * d.y) >
            static_cast<float>(m_activityRadius))
            m_mob->ClearTarget();
    }
    else if ((state == StateIdle || state == StateTalk || state == StateDecision || state == StateSleep) &&
             Blackboard::GetValue(kWaveSound).AsInt(0) != 0 && m_danceCooldown <= 0.0f)
    {
        // Counted from the start of the dance, so the dance's own length is part of the cooldown.
        m_danceCooldown = kDanceCooldown;
        SetState(StateDance);
        // A path left over could keep the orc moving, and the velocity test below would then end
        // the dance at once.
        m_mob->GetPathContainer().Clear();
        m_mob->SetState(AI::kStateStanding);
        m_mob->SetActivity(0);
    }
    // Read again, since the rules above may have changed it.
    state = GetState();
    switch (state)
    {
    case StatePatrol:
    case StateIdle:
    case StateGoSleep:
    case StateSleep:
    case StateGoDance:
    case StateGoTalk:
    case StateTalkListen:
    case StateReturnToPortal:
    case StateDecision: ChooseAnimation(); break;
    default: break;
    }
    if (state == StateDance)
    {
        static const HashString kDance("dance");
        m_animation->SetState(kDance);
        if (std::fabs(m_mob->GetVelocity().x) > 0.1f)
            SetState(StateIdle);
    }
    if (state == StateTalk)
    {
        static const HashString kTalk("talk");
        m_animation->SetState(kTalk);
    }
    // Once detached, the orc is no longer among the children that its former companions go through
    // in WakeCompanions.
    if (dead)
        GetTransform()->SetParent(nullptr);
    m_mob->SetSpeedFactor(m_mob->GetActivity() == kActivityFight ? 1.3f : 1.0f);
}
