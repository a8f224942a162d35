// The pirate's patrol and leaving: the tree, the choice of the next patrol point and the walk's
// target with footing.
#include "Source/Game/races/PirateBehaviour.h"

#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/creatures/TargetLogicBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "core/Random.h"

#include <memory>
#include <utility>

// Drives a pirate that has nobody to fight, through a behaviour tree whose branches are gated by a
// small state machine. Start fixes the owner, builds the tree and copies the patrol points of the
// spawner above it. While in Patrol, the tree picks a point, walks to the footing near it, rests
// and clears the target. With no points to pick from, SelectPatrolPoint switches the state to
// Leaving, where the pirate walks home and its object is destroyed.
REGISTER_GAME_BEHAVIOUR(PirateBehaviour)

namespace
{
// Collects the nodes in argument order, which is the order a Sequence runs them in. The nodes are
// move-only, so a braced initializer list, which copies its elements, could not fill the vector.
template <class... Nodes>
std::vector<Behaviour::NodePtr> PirateList(Nodes&&... nodes)
{
    std::vector<Behaviour::NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

// The request flag of a walk: ask for a path as the walk starts.
constexpr uint32_t kRequestPath = 1;

// A walk of the owner with a path search of its own, ended with success by the time-out.
Behaviour::NodePtr TimedWalk(BaseMob* owner, std::function<vec2i()> target)
{
    using namespace Behaviour;
    Ref<PathMaker> maker(owner ? new PathMaker(owner, &owner->GetPathContainer()) : nullptr);
    // The target is handed over as a function, not a cell: when the tree is built the patrol
    // target is still (0, 0), and the real one is chosen later.
    auto walk = std::make_unique<AIGoto>("AIGoto", owner, maker, kRequestPath, std::move(target));
    return std::make_unique<TimeOut>("TimeOut", PirateBehaviour::kWalkTimeOut, std::move(walk));
}
} // namespace

void PirateBehaviour::Start()
{
    BaseLogicBehaviour::Start();
    // Must come before BuildTree, whose nodes capture this pointer by value and would otherwise
    // keep the null.
    m_owner = dynamic_cast<BaseMob*>(GetOwner());
    BuildTree();
    const Transform* parent = GetTransform() ? GetTransform()->GetParent() : nullptr;
    const GameObject* holder = parent ? parent->GetOwner() : nullptr;
    // Only the direct parent's object is asked. Without a spawner there the list stays as it is,
    // and an empty one makes the first selection start the leaving.
    const PirateSpawner* spawner = holder ? holder->GetComponent<PirateSpawner>() : nullptr;
    if (!spawner)
        return;
    m_patrolPoints = spawner->GetPatrolPoints();
    ShuffleList(m_patrolPoints);
    ShuffleList(m_patrolPoints);
}

void PirateBehaviour::BuildTree()
{
    using namespace Behaviour;
    auto machine = std::make_unique<StateMachine<PirateState>>();
    machine->Reset(PirateState::Patrol, kStateCount);
    constexpr int32_t patrol = static_cast<int32_t>(PirateState::Patrol);
    constexpr int32_t leaving = static_cast<int32_t>(PirateState::Leaving);
    BaseMob* owner = m_owner;

    auto patrolBranch = std::make_unique<Sequence>(
        "go away after some time",
        PirateList(std::make_unique<CheckState>(patrol),
                   std::make_unique<Condition>("", [owner]() { return !owner || owner->GetAttackTarget() == nullptr; }),
                   std::make_unique<Action>("select patrol point", [this]() { SelectPatrolPoint(); }),
                   TimedWalk(owner, [this]() { return GetPatrolWalkTarget(); }),
                   std::make_unique<WaitDelta>("", kRestMean, kRestSpread),
                   std::make_unique<Action>("", [this]() { m_patrolTarget = vec2i(0, 0); })));
    // The closing removal does not check the cell again, so a walk ended by its time-out before
    // reaching home still removes the pirate.
    auto leaveBranch = std::make_unique<Sequence>(
        "go away process",
        PirateList(std::make_unique<CheckState>(leaving),
                   std::make_unique<Action>("",
                                            [this]() {
                                                if (m_owner && m_owner->GetCell() == m_owner->GetHomeCell())
                                                    RemoveOwner();
                                            }),
                   TimedWalk(owner, [owner]() { return owner ? owner->GetHomeCell() : vec2i(0, 0); }),
                   std::make_unique<Action>("", [this]() { RemoveOwner(); })));
    auto parallel = std::make_unique<Parallel>("", PirateList(std::move(patrolBranch), std::move(leaveBranch)));
    parallel->SetCounts(1, 1);
    // Taken before the machine is moved below; the move passes on ownership but leaves the object
    // where it is, so the root's pointer stays valid.
    IStateMachine* state = machine.get();
    SetTreeRoot(std::make_unique<Root>("Root", state, std::move(parallel)));
    SetStateObject(std::move(machine));
}

void PirateBehaviour::Update(float dt)
{
    // Set before the base update so that it already counts for this frame. One of the two values
    // differing from kIdleRest is enough to keep the tree awake, and so is a missing owner.
    if (Behaviour::Node* root = GetTreeRoot())
        root->SetActive(!m_owner || m_owner->GetActivity() != kIdleRest || m_owner->GetState() != kIdleRest);
    BaseLogicBehaviour::Update(dt);
}

void PirateBehaviour::SelectPatrolPoint()
{
    if (m_owner && m_patrolTarget == m_owner->GetCell())
        m_patrolTarget = vec2i(0, 0);
    // A target still held is kept, so a round broken off before its last action resumes towards
    // the same point.
    if (!(m_patrolTarget == vec2i(0, 0)))
        return;
    if (m_patrolPoints.empty())
    {
        if (IStateMachine* machine = GetStateObject())
            machine->SetState(static_cast<int32_t>(PirateState::Leaving));
        return;
    }
    // Covers the initial -1, the wrap at the end and a list replaced by a shorter one. With three
    // points the index picks 0, 1, 2, then stands at 3 and returns to 0.
    if (m_patrolIndex < 0 || m_patrolIndex >= static_cast<int32_t>(m_patrolPoints.size()))
        m_patrolIndex = 0;
    m_patrolTarget = m_patrolPoints[static_cast<size_t>(m_patrolIndex)];
    ++m_patrolIndex;
}

vec2i PirateBehaviour::GetPatrolWalkTarget() const
{
    const GameObject* owner = GetOwner();
    // m_patrolTarget itself stays unchanged. If the footing lies in another cell, the arrival test
    // in SelectPatrolPoint does not match, and the sequence's last action is what clears the
    // target.
    const CellPos cell = TargetLogicBehaviour::FootholdNear(owner ? owner->GetWorld() : nullptr,
                                                            CellPos{m_patrolTarget.x, m_patrolTarget.y});
    return vec2i(cell.x, cell.y);
}

PirateBehaviour::PirateState PirateBehaviour::GetState() const
{
    const IStateMachine* machine = GetStateObject();
    return machine ? static_cast<PirateState>(machine->GetState()) : PirateState::Patrol;
}

void PirateBehaviour::RemoveOwner()
{
    if (GameObject* owner = GetOwner())
        GameObject::Destroy(owner);
}
