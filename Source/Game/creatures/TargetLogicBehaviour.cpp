// The target-seeking tree: wait for a target, walk there, stay, forget it.
#include "Source/Game/creatures/TargetLogicBehaviour.h"

#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/lua/FindNearestFootholdCell.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"

#include <memory>
#include <utility>
#include <vector>

// Builds a two-state machine and a behaviour tree that pass control to each other through
// m_target. Setting a valid target lets the idle branch switch to Going; the other branch then
// walks, waits, clears the target and switches back to Waiting. Everything depends on Awake
// finding a BaseMob as the owner.
REGISTER_GAME_BEHAVIOUR(TargetLogicBehaviour)

namespace
{
// The nodes are move-only unique pointers, which an initializer list could not hand over, so they
// are pushed one by one in the order given.
template <class... Nodes>
std::vector<Behaviour::NodePtr> List(Nodes&&... nodes)
{
    std::vector<Behaviour::NodePtr> list;
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}
} // namespace

void TargetLogicBehaviour::Awake()
{
    using namespace Behaviour;
    m_mob = dynamic_cast<BaseMob*>(GetOwner());
    if (!m_mob)
        return;
    auto machine = std::make_unique<StateMachine<State>>();
    machine->Reset(State::Waiting, 2);
    constexpr int32_t waiting = static_cast<int32_t>(State::Waiting);
    constexpr int32_t going = static_cast<int32_t>(State::Going);

    BaseMob* mob = m_mob;
    Ref<PathMaker> maker(new PathMaker(mob, &mob->GetPathContainer()));
    // The path request flag: ask for a path as the walk starts.
    constexpr uint32_t kRequestPath = 1;
    // The destination is passed as a function because the target is usually set after the tree is
    // built.
    auto walk = std::make_unique<AIGoto>("AIGoto", mob, maker, kRequestPath, [this]() {
        const CellPos c = FindDestination();
        return vec2i(c.x, c.y);
    });
    // The steps run in this order, and only while the creature has no attack target at the start.
    // The target has to be cleared before the state returns to Waiting, or the idle branch would
    // find it still valid and send the creature off again.
    auto gotoBranch = std::make_unique<Sequence>(
        "goto dest point",
        List(std::make_unique<CheckState>("CheckState", std::initializer_list<int32_t>{going}),
             std::make_unique<Condition>("Condition", [mob]() { return mob->GetAttackTarget() == nullptr; }),
             std::make_unique<TimeOut>("TimeOut", kWalkTimeOut, std::move(walk)),
             std::make_unique<WaitDelta>("WaitDelta", kStayMean, kStaySpread),
             std::make_unique<Action>("Action", [this]() { m_target = InvalidCellPosition; }),
             std::make_unique<SetState>("SetState", waiting)));
    auto idleBranch = std::make_unique<Sequence>(
        "idle", List(std::make_unique<CheckState>("CheckState", std::initializer_list<int32_t>{waiting}),
                     std::make_unique<Condition>("Condition", [this]() { return !(m_target == InvalidCellPosition); }),
                     std::make_unique<SetState>("SetState", going)));
    auto parallel = std::make_unique<Parallel>("", List(std::move(gotoBranch), std::move(idleBranch)));
    parallel->SetCounts(1, 1);
    // Taken before the move below: the root keeps this plain pointer, while SetStateObject
    // receives the ownership. Moving the unique pointer leaves the machine at the same address.
    IStateMachine* state = machine.get();
    SetTreeRoot(std::make_unique<Root>("Root", state, std::move(parallel)));
    SetStateObject(std::move(machine));
}

TargetLogicBehaviour::State TargetLogicBehaviour::GetState() const
{
    // There is no machine before Awake or when the owner is not a BaseMob; both read as Waiting.
    const IStateMachine* machine = GetStateObject();
    return machine ? static_cast<State>(machine->GetState()) : State::Waiting;
}

CellPos TargetLogicBehaviour::FindDestination() const
{
    const GameObject* owner = GetOwner();
    return FootholdNear(owner ? owner->GetWorld() : nullptr, m_target);
}

CellPos TargetLogicBehaviour::FootholdNear(const World* world, const CellPos& cell)
{
    return FindNearestFootholdCell(world, cell);
}
