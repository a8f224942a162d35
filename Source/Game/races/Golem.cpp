// The golem: its state machine and tree, waking, fighting, resistances, path rules, messages,
// network state, record and factory row.
#include "Source/Game/races/Golem.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BehaviourAniNodes.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/dwarves/WorkerRecordAccess.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureAnimationTable.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldCell.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <utility>
#include <vector>

namespace
{
// Runs the golem as a cycle of five states: Dormant, Activating, Active, ReturningHome,
// Deactivating and back to Dormant. LoadParams builds the state machine and the behaviour tree
// that moves it along; Update ticks the tree, and the other methods ask GetGolemState what is
// allowed. Only an Active golem fights and takes damage. Until LoadParams has run there is no
// machine, and the golem counts as Dormant. m_homeCell is the post it walks back to: placement, a
// message, the network's owner or a loaded record may set it, and the walk home itself may shift
// it.
[[maybe_unused]] const bool s_golemRow = MonstersManager::RegisterSpecies(
    Golem::kKind, [](const String& kind, World* world) -> Creature* { return new Golem(kind, world); });

constexpr CreatureAnimation kGolemAnimations[] = {
    {"activation", Golem::kAnimActivation},
    {"deactivation", Golem::kAnimDeactivation},
    {"inactive", Golem::kAnimInactive},
};
// A squared distance that a target has to stay below: a dwarf 60 by 80 cells away gives 3600 +
// 6400 = 10000 and is not chosen, whatever the radius.
constexpr int64_t kGolemNoTarget = 10000;
constexpr int32_t kGolemDrawLayer = 83;
constexpr int32_t kGolemSoundAction = 9;
// The camera shake of a step: frequency, amplitude, seconds.
constexpr float kGolemShake[3] = {5.0f, 2.0f, 0.3f};

// Squared, so that callers compare with a squared radius and need no root: cells 3 and 4 apart
// give 25, just within radius 5. The differences are taken in 64 bits so that distant cells cannot
// overflow.
int64_t GolemSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The nodes are move-only, and a vector's initializer list could only copy them. The fold pushes
// them from left to right, so the children keep the order of the arguments, on which the sequences
// depend.
template <class... Nodes>
std::vector<Behaviour::NodePtr> GolemNodes(Nodes&&... nodes)
{
    std::vector<Behaviour::NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

bool IsLivingDwarf(const Worker* dwarf)
{
    return dwarf && !dwarf->IsOutOfPlay() && !dwarf->IsDead() && dwarf->GetState() != AI::kStateDead;
}
} // namespace

Golem::Golem(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeGolem);
    // Its tree walks it; the creature base's own go-to and wander handling would stop every walk.
    SetUseGoToHandling(false);
    GetSolidRules().Add(new PassRightsBlockDoor());
    AddTag(HashString("dig_obstacle"));
}

Golem::~Golem()
{
    // The tree holds a plain pointer to the machine, so it goes first.
    m_root.reset();
    m_machine.reset();
}

// ---- Parameters ----

TiXmlElement* Golem::LoadParams()
{
    // Each load starts with a fresh machine in Dormant and a fresh tree.
    BuildBehaviour();
    TiXmlElement* definition = Monster::LoadParams();
    // Read as a whole number, then used as a divisor: with the default of 3, 30 arrow damage
    // becomes 10.
    m_arrowResistance =
        static_cast<float>(XmlParam::ReadInt(definition, "params/arrow_resist", static_cast<int>(kDefaultResistance)));
    m_magicResistance =
        static_cast<float>(XmlParam::ReadInt(definition, "params/magic_resist", static_cast<int>(kDefaultResistance)));
    // The golem walks on the bottom of water unless its definition says otherwise.
    if (!XmlParam::HasChild(definition, "params/water_immune"))
        SetWaterImmune(true);
    if (!XmlParam::HasChild(definition, "params/can_swim"))
        SetCanSwim(false);
    LoadCreatureAnimations(*this, definition, "animations", kGolemAnimations, kAnimationSlots);
    return definition;
}

void Golem::BuildBehaviour()
{
    using namespace Behaviour;
    // The old tree must be gone before the machine it points to is replaced below.
    m_root.reset();
    m_machine = std::make_unique<StateMachine<GolemState>>(this);
    m_machine->Reset(GolemState::Dormant, kStateCount);
    // Indexed by the value of GolemState, from 0 for Active to 4 for ReturningHome; a change to
    // the enum needs the same change here.
    static const char* const kNames[] = {"active", "inactive", "deactivating", "activating", "go home"};
    m_machine->SetStateNames(kNames);
    const auto state = [](GolemState s) { return static_cast<int32_t>(s); };

    // The state leaves Dormant before the activation animation starts. In Dormant,
    // OnAnimationEvent puts the inactive animation back whenever another one is set, and would
    // replace it.
    auto inactive = std::make_unique<MemSequence>(
        "inactive",
        GolemNodes(std::make_unique<Behaviour::CheckState>("", state(GolemState::Dormant)),
                   std::make_unique<Behaviour::Wait>("Wait", 2.0f, 0.05f),
                   std::make_unique<Behaviour::Condition>("dwarf near", [this] { return IsDwarfNear(GetRadius()); }),
                   std::make_unique<Behaviour::Wait>("Wait", 1.0f, 0.5f),
                   std::make_unique<Behaviour::SetState>("", state(GolemState::Activating)),
                   std::make_unique<Behaviour::StartAni>("activation", this, kAnimActivation, false),
                   std::make_unique<Behaviour::Action>("activate", [this] {
                       if (SoundInstance* sound = GetSound(kGolemSoundAction))
                           sound->Start(GetPosition(), -1.0f, false);
                   })));
    auto activating = std::make_unique<MemSequence>(
        "activating", GolemNodes(std::make_unique<Behaviour::CheckState>("", state(GolemState::Activating)),
                                 std::make_unique<WaitForAniDone>(this, kAnimActivation),
                                 std::make_unique<Behaviour::SetState>("", state(GolemState::Active))));
    // Two cells wider than the waking radius, so a dwarf on the edge does not make the golem wake
    // and leave by turns. With radius 6 it wakes for a dwarf within 6 cells and goes home once
    // none is within 8; one at 7 changes neither state.
    auto active = std::make_unique<MemSequence>(
        "is active", GolemNodes(std::make_unique<Behaviour::CheckState>("", state(GolemState::Active)),
                                std::make_unique<Behaviour::Wait>("Wait", 5.0f, 0.05f),
                                std::make_unique<Behaviour::Condition>(
                                    "no dwarf near", [this] { return !IsDwarfNear(GetRadius() + 2); }),
                                std::make_unique<Behaviour::SetState>("", state(GolemState::ReturningHome))));
    Ref<PathMaker> maker(new PathMaker(this, new PathContainer()));
    // No step here looks for dwarves: once on its way the golem finishes the walk and lies down,
    // and only the Dormant sequence can wake it again.
    auto goHome = std::make_unique<MemSequence>(
        "go home",
        GolemNodes(
            std::make_unique<Behaviour::CheckState>("", state(GolemState::ReturningHome)),
            std::make_unique<AiSetTask>("", this, kActivityWalkTo),
            std::make_unique<Behaviour::Action>(
                "refresh spawn point",
                [this] {
                    // The post may have been dug away or blocked since. The nearest standable cell
                    // replaces it for good, so later walks and the saved record use the new one;
                    // the goal below is read through a lambda and therefore sees it.
                    const CellPos home = FindNearestStandableCell(GetMoveWorld(), CellPos{m_homeCell.x, m_homeCell.y});
                    m_homeCell = vec2i(home.x, home.y);
                }),
            // The walk ends on the post itself: a search with no arrival rule never finds one.
            std::make_unique<TimeOut>(60.0f, std::make_unique<AIGoto>("AIGoto", this, maker, PathContainer::kOnGoal,
                                                                      [this] { return m_homeCell; })),
            std::make_unique<Behaviour::SetState>("", state(GolemState::Deactivating)),
            std::make_unique<Behaviour::StartAni>("deactivation", this, kAnimDeactivation, false)));
    auto deactivating = std::make_unique<MemSequence>(
        "activating", GolemNodes(std::make_unique<Behaviour::CheckState>("", state(GolemState::Deactivating)),
                                 std::make_unique<WaitForAniDone>(this, kAnimDeactivation),
                                 std::make_unique<Behaviour::SetState>("", state(GolemState::Dormant)),
                                 std::make_unique<Behaviour::StartAni>("inactive", this, kAnimInactive, true)));
    // The sequences stand side by side, and each opens with a check of its own state, which
    // decides the one that starts.
    auto parallel = std::make_unique<Parallel>("",
                                               GolemNodes(std::move(inactive), std::move(activating), std::move(active),
                                                          std::move(goHome), std::move(deactivating)),
                                               1, 1);
    m_root = std::make_unique<Root>(std::move(parallel), m_machine.get());
}

// ---- The frame ----

void Golem::Update(float dt)
{
    // A dead golem is no longer driven by the tree, while its animations and the base update go
    // on.
    if (m_root && GetState() != kStateDead && !IsDead())
        m_root->Tick(Behaviour::TickContext{dt, nullptr, nullptr});
    UpdateAnimations(dt);
    Monster::Update(dt);
    // Set again each frame after the base update, so that the golem's own layer prevails.
    SetBaseDrawLayer(kGolemDrawLayer);
    if (m_machine)
        m_machine->Update();
    // Asked after the tree and the machine have run, so a change of state made there counts in
    // this same frame.
    if (GetGolemState() == GolemState::Active)
    {
        UpdateBattle(dt);
        UpdateMissileHits();
        if (IAnimation* current = GetCurrentAnimation(); current && current->GetEvent() == "step")
        {
            // Cleared at once, or the same step would sound and shake again on the next frame.
            current->ClearEvent();
            OnStepEvent();
        }
    }
    // Runs in every state and may sink below zero; FindTarget only asks whether it is above.
    m_targetCooldown -= dt;
    // While hooked the golem neither falls nor collides. Both are set every frame, so they return
    // by themselves when the hook lets go.
    const bool free = GetState() != kStateHooked;
    SetGravity(free);
    SetCollides(free);
}

void Golem::OnAnimationEvent(float dt)
{
    const GolemState state = GetGolemState();
    // The tree waits for these two animations to end, so no other one is chosen meanwhile.
    if (state == GolemState::Activating || state == GolemState::Deactivating)
    {
        RefreshEquipmentSlots(false);
        return;
    }
    if (state == GolemState::Dormant)
    {
        if (GetAnimationIndex() != kAnimInactive && GetAnimation(kAnimInactive))
        {
            SetAnimation(kAnimInactive);
            PlayCurrentAnimation(true);
        }
        RefreshEquipmentSlots(false);
        return;
    }
    // An index from 40 up is left over from waking or lying down. It is replaced by the stop
    // animation, and from the next event on the base class chooses again.
    if (GetAnimationIndex() >= kAnimActivation)
        SetAnimation(kAnimStop);
    else
        Monster::OnAnimationEvent(dt);
}

// Any code that places the golem through this call moves its post as well; to keep the old post,
// set it again with SetHomeCell.
void Golem::SetCell(int32_t x, int32_t y)
{
    Monster::SetCell(x, y);
    m_homeCell = vec2i(x, y);
}

// ---- Waking ----

bool Golem::IsDwarfNear(int32_t radius) const
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    const vec2i own = AI::GetCell();
    // A golem on a hidden cell sees nobody, which keeps a dormant one asleep and sends an active
    // one home.
    if (world && world->IsInside(own.x, own.y) && world->TestCellFlags(own.x, own.y, CellFlags::kHidden))
        return false;
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves)
        return false;
    const int64_t radiusSq = static_cast<int64_t>(radius) * radius;
    // A sheltering dwarf counts here although FindTarget passes it over: it keeps the golem awake
    // without being attacked.
    for (const Worker* dwarf : dwarves->GetWorkers())
        if (IsLivingDwarf(dwarf) && GolemSquaredCells(dwarf->GetCell(), own) <= radiusSq)
            return true;
    return false;
}

// ---- Fighting ----

IEnemyBase* Golem::FindTarget()
{
    // Cleared before the early return, so a golem that may not look for targets does not keep an
    // old count.
    SetCandidateCount(0);
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (GetState() == kStateHooked || m_targetCooldown > 0.0f || !dwarves)
        return nullptr;
    const vec2i own = AI::GetCell();
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kGolemNoTarget;
    int32_t candidates = 0;
    for (Worker* dwarf : dwarves->GetWorkers())
    {
        if (!IsLivingDwarf(dwarf) || dwarf->IsSheltering())
            continue;
        const int64_t distance = GolemSquaredCells(dwarf->GetCell(), own);
        IEnemyBase* object = static_cast<IEnemyBase*>(dwarf);
        if (distance > radiusSq || IsRememberedAttacker(object))
            continue;
        ++candidates;
        // Strictly nearer, so of two dwarves at the same distance the first in the list stays the
        // target.
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

void Golem::Strike()
{
    Monster::Strike();
    // The pause makes FindTarget return nothing for 2 plus a random part, counted down by dt.
    // ApplyDamage does not look at it, so an attacker can still become the target meanwhile.
    m_targetCooldown = 2.0f + Random::Float();
    SetAttackTarget(nullptr);
}

void Golem::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    if (GetGolemState() != GolemState::Active)
        return;
    // A resistance of 0 means no reduction, and the test also keeps the division from a zero
    // divisor.
    if (kind == kDamageArrow && m_arrowResistance != 0.0f)
        damage /= m_arrowResistance;
    else if ((kind == kDamageFireball || kind == kDamageIceArrow || kind == kDamageSpark) && m_magicResistance != 0.0f)
        damage /= m_magicResistance;
    Monster::ApplyDamage(attacker, damage, kind);
    // Asked after the damage, since the blow may have finished the golem. It turns on the attacker
    // unless it is already attacking and not digging, or the attacker is its present target or a
    // remembered one.
    if (!attacker || IsGone() || (GetActivity() == kActivityAttack && GetState() != kStateDigging) ||
        attacker == GetAttackTarget() || IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    ApproachTarget();
}

void Golem::ApproachTarget()
{
    if (GetState() != kStateHooked)
        Monster::ApproachTarget();
}

// ---- The path search ----

bool Golem::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    // Refuses every step up, so the search finds the golem only routes without climbing.
    return false;
}

bool Golem::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    return false;
}

bool Golem::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    (void)node;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    const int32_t cell = world ? world->GetCellSize() : 60;
    // Headroom matters from one full cell up: with cells of 60, a height of 60 needs the cell
    // above free and 59 does not. Without a world 60 is assumed.
    if (GetHeight() >= cell && !IsCellAboveFree(neighbour))
        return false;
    return CanEnterCell(neighbour.x, neighbour.y, true, true);
}

// ---- Messages and network ----

void Golem::OnMessage(const String& message, const SimpleVariant& value)
{
    Monster::OnMessage(message, value);
    // Makes the cell where the golem stands at this moment its post.
    if (message == String("TempleGuardian"))
        m_homeCell = AI::GetCell();
}

void Golem::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    Monster::OnNetParamChanged(nameHash, value);
    // The machine ignores a value outside its five states: it comes from a peer.
    if (m_machine)
        m_machine->OnNetworkParam(nameHash, value);
}

void Golem::OnStepEvent()
{
    PlayStepSound();
    IGameCamera* camera = IGameCamera::Get();
    const Frustum* view = Frustum::InstanceIfExists();
    // The sound above plays in any case. The shake is left out while another camera animation
    // runs, so the steps of several golems do not pile up.
    if (!camera || camera->GetCameraAnimation().IsAnyPlaying() || !view)
        return;
    const vec2f at = GetPosition();
    const float half = static_cast<float>(GetHeight()) / 2.0f;
    // One visible point of three is enough: the position and half a height to either side of it.
    // For a height of 120 that is 60 each way, so a golem partly in view still shakes the camera.
    if (view->IsPointVisible(at) || view->IsPointVisible(vec2f(at.x, at.y - half)) ||
        view->IsPointVisible(vec2f(at.x, at.y + half)))
        camera->GetCameraAnimation().AddAnimation(new AniShake(kGolemShake[0], kGolemShake[1], kGolemShake[2], 0));
}

// ---- The record ----

void Golem::SaveState(IByteStream& stream)
{
    // The post comes before the base record, and LoadState must read in the same order. The
    // machine's state is not written here.
    FileUtils::WriteInt(stream, m_homeCell.x);
    FileUtils::WriteInt(stream, m_homeCell.y);
    Monster::SaveState(stream);
}

bool Golem::LoadState(IByteStream& stream)
{
    // The plain mob's record of the project's own files before the species holds the home cell
    // first too: both layouts read alike.
    if (FileUtils::GetLoadVersion() >= SaveVersion::kGolemHomeCell)
    {
        vec2i home;
        // Read into a local first, so a failed read leaves the present post whole.
        if (!FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y))
            return false;
        m_homeCell = home;
    }
    return Monster::LoadState(stream);
}
