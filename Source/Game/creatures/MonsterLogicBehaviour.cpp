// The script-driven patrol tree.
#include "Source/Game/creatures/MonsterLogicBehaviour.h"

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/TargetLogicBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "core/PathUtils.h"
#include "core/Random.h"

#include <utility>
#include <vector>

// Drives a mob through a behaviour tree with three states: walking to a destination, wandering
// around, and returning to the spawn cell to be destroyed. Awake finds the mob, Start records the
// spawn cell, creates the optional script and builds the tree, and Update then runs the base
// behaviour and the script. The tree's nodes and the script request share the destination field,
// where cell (0,0) means that none is set. The script factory has to be registered before Start,
// while the walk factory is looked up anew for each wander.
REGISTER_GAME_BEHAVIOUR(MonsterLogicBehaviour)

namespace MonsterLogicParts
{
MonsterLogicBehaviour::ScriptFactory s_scriptFactory = nullptr;
MonsterLogicBehaviour::WalkFactory s_walkFactory = nullptr;

// The go-to nodes ask for their path as they start.
constexpr uint32_t kRequestPath = 1;

// An initializer list would copy its elements, which the move-only node pointers do not allow, so
// they are pushed one by one in argument order.
template <class... Nodes>
std::vector<Behaviour::NodePtr> List(Nodes&&... nodes)
{
    std::vector<Behaviour::NodePtr> list;
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

// A go-to whose path maker is made anew at every start (the wander draws its side each time).
class FreshWalk : public Behaviour::Node
{
public:
    FreshWalk(BaseMob* mob, std::function<PathMaker*()> makeMaker)
        : Node("AIGoto"), m_mob(mob), m_makeMaker(std::move(makeMaker))
    {
    }
    void Start() override
    {
        Node::Start();
        // The factory hands back a raw pointer, and the Ref takes hold of it at once. Without a
        // maker m_go becomes null, which also drops the walk of the previous start, and Tick then
        // reports failure.
        Ref<PathMaker> maker(m_makeMaker ? m_makeMaker() : nullptr);
        m_go = maker ? std::make_unique<Behaviour::AIGoto>("AIGoto", m_mob, maker, kRequestPath, nullptr) : nullptr;
        if (!m_go)
            return;
        // The inner go-to is created outside the tree's construction, so it gets its parent and
        // root by hand before it starts.
        m_go->SetParent(this);
        m_go->SetRoot(GetRoot());
        m_go->Start();
    }
    Behaviour::NodeStatus Tick(Behaviour::TickContext time) override
    {
        return m_go ? m_go->Tick(time) : Behaviour::kFailure;
    }
    void Finish() override
    {
        if (m_go)
            m_go->Finish();
        Node::Finish();
    }

private:
    BaseMob* m_mob;
    std::function<PathMaker*()> m_makeMaker;
    std::unique_ptr<Behaviour::AIGoto> m_go;
};
} // namespace MonsterLogicParts

void MonsterLogicBehaviour::SetScriptFactory(ScriptFactory factory) { MonsterLogicParts::s_scriptFactory = factory; }

void MonsterLogicBehaviour::SetWalkFactory(WalkFactory factory) { MonsterLogicParts::s_walkFactory = factory; }

MonsterLogicBehaviour::~MonsterLogicBehaviour() = default;

// An owner that is not a BaseMob leaves m_mob null, and Start and Update then do nothing.
void MonsterLogicBehaviour::Awake() { m_mob = dynamic_cast<BaseMob*>(GetOwner()); }

CellPos MonsterLogicBehaviour::OwnCell() const
{
    const Transform* transform = GetTransform();
    const vec2i cell = transform ? transform->GetCell() : vec2i(0, 0);
    return CellPos{cell.x, cell.y};
}

void MonsterLogicBehaviour::Start()
{
    if (!m_mob)
        return;
    // Recorded before the mob moves, since the go-away branch walks back to this cell.
    spawnCell = OwnCell();
    const std::string script = GetParam(HashString("script"));
    // A script that is unnamed, fails the path check or has no factory leaves m_script null; the
    // tree is still built, but new destinations are then not requested.
    if (!script.empty() && PathUtils::IsRelativeInside(script) && MonsterLogicParts::s_scriptFactory)
        m_script = MonsterLogicParts::s_scriptFactory(*this, script);
    BuildTree();
}

void MonsterLogicBehaviour::BuildTree()
{
    using namespace Behaviour;
    using MonsterLogicParts::List;
    auto machine = std::make_unique<StateMachine<State>>();
    machine->Reset(State::GotoDest, 4);
    const auto state = [](State s) { return static_cast<int32_t>(s); };

    BaseMob* mob = m_mob;
    const auto noTarget = [mob] {
        return std::make_unique<Condition>("Condition", [mob] { return !mob->GetAttackTarget(); });
    };
    // The target is passed as a function because the destination changes long after the tree is
    // built. The path maker is created once here and writes into the mob's own path container.
    const auto go = [mob](std::function<vec2i()> target) {
        Ref<PathMaker> maker(new PathMaker(mob, &mob->GetPathContainer()));
        return std::make_unique<TimeOut>(
            "TimeOut", kWalkTimeOut,
            std::make_unique<AIGoto>("AIGoto", mob, maker, MonsterLogicParts::kRequestPath, std::move(target)));
    };
    // The node lambdas keep raw pointers to this behaviour and its mob, so the tree must not
    // outlive either.
    const auto destroy = [this] {
        return std::make_unique<Action>("Action", [this] { GameObject::Destroy(GetOwner()); });
    };

    auto gotoDest = std::make_unique<Sequence>(
        "goto dest point",
        List(std::make_unique<CheckState>(state(State::GotoDest)), noTarget(),
             std::make_unique<Action>("select patrol point", [this](TickContext) { return OnDestPointRequest(); }),
             go([this] {
                 const GameObject* owner = GetOwner();
                 const CellPos c = FindStandCell(owner ? owner->GetWorld() : nullptr, destination);
                 return vec2i(c.x, c.y);
             }),
             std::make_unique<WaitDelta>("WaitDelta", kStayMean, kStaySpread),
             std::make_unique<Action>("Action",
                                      [this] {
                                          // Cleared only once the walk and the wait have
                                          // succeeded, so a failed walk keeps its destination for
                                          // the next try. Without patrolNearPoint the condition
                                          // below stops the sequence, and the state stays at
                                          // GotoDest for another request.
                                          destination = CellPos{0, 0};
                                      }),
             std::make_unique<Condition>("Condition", [this] { return patrolNearPoint; }),
             std::make_unique<Behaviour::SetState>(state(State::Walking))));
    auto walking = std::make_unique<Sequence>(
        "walking",
        List(std::make_unique<CheckState>(state(State::Walking)), noTarget(),
             std::make_unique<TimeOut>("TimeOut", kWalkTimeOut,
                                       std::make_unique<MonsterLogicParts::FreshWalk>(
                                           mob,
                                           [this, mob]() -> PathMaker* {
                                               // A patrolRadius of 6 gives the walk factory 6 or -6
                                               // with equal chance. The draw sits inside the
                                               // callback so that each start picks its side again.
                                               const int32_t side = Random::Int(2) == 0 ? -1 : 1;
                                               return MonsterLogicParts::s_walkFactory
                                                          ? MonsterLogicParts::s_walkFactory(mob, patrolRadius * side)
                                                          : nullptr;
                                           })),
             std::make_unique<Behaviour::SetState>(state(State::GotoDest))));
    auto goAway = std::make_unique<Sequence>("go away process",
                                             List(std::make_unique<CheckState>(state(State::GoAway)),
                                                  std::make_unique<Action>("Action",
                                                                           [this] {
                                                                               // A mob already on its spawn cell is destroyed
                                                                               // without waiting for the walk. This branch has no
                                                                               // target condition, so an attack target does not
                                                                               // hold it back.
                                                                               if (spawnCell == OwnCell())
                                                                                   GameObject::Destroy(GetOwner());
                                                                           }),
                                                  go([this] { return vec2i(spawnCell.x, spawnCell.y); }), destroy()));
    // Each branch opens with a check for its own state, so the three can sit side by side and the
    // state decides which one goes on.
    auto parallel = std::make_unique<Parallel>("", List(std::move(gotoDest), std::move(walking), std::move(goAway)));
    parallel->SetCounts(1, 1);
    // Taken before the machine is moved away below: the root and GetStateObject must refer to the
    // same machine.
    IStateMachine* machineRef = machine.get();
    SetTreeRoot(std::make_unique<Root>("Root", machineRef, std::move(parallel)));
    SetStateObject(std::move(machine));
}

void MonsterLogicBehaviour::Update(float dt)
{
    if (!m_mob)
        return;
    BaseLogicBehaviour::Update(dt);
    if (m_script)
        m_script->Update(dt);
}

// Success lets the walk begin, and that needs a destination set earlier and not yet reached.
// Starting from (0,0), one request may fill in (12,30) and still fail; the next one succeeds
// unless the mob already stands on (12,30).
Behaviour::NodeStatus MonsterLogicBehaviour::OnDestPointRequest()
{
    // Arrival is tested first, as a reached destination would otherwise pass the next check and
    // start a pointless walk.
    if (destination == OwnCell())
    {
        destination = CellPos{0, 0};
        if (patrolNearPoint)
            SetState(State::Walking);
        return Behaviour::kFailure;
    }
    if (!(destination == CellPos{0, 0}))
        return Behaviour::kSuccess;
    if (!m_script)
        return Behaviour::kFailure;
    m_script->RequestDestination();
    // When the script sets nothing, the world's home cell stands in. With no world the destination
    // stays empty, and the next request asks the script again.
    if (destination == CellPos{0, 0})
        if (const IGameWorld* world = IGameWorld::Of(GetOwner() ? GetOwner()->GetWorld() : nullptr))
            destination = world->GetHomeCell();
    return Behaviour::kFailure;
}

CellPos MonsterLogicBehaviour::FindStandCell(const World* world, const CellPos& destination)
{
    return TargetLogicBehaviour::FootholdNear(world, destination);
}

MonsterLogicBehaviour::State MonsterLogicBehaviour::GetState() const
{
    const IStateMachine* machine = GetStateObject();
    // Before the tree is built this answers GotoDest, the same state the machine starts in.
    return machine ? static_cast<State>(machine->GetState()) : State::GotoDest;
}

void MonsterLogicBehaviour::SetState(State state)
{
    // A state set before the machine exists is dropped, not remembered.
    if (IStateMachine* machine = GetStateObject())
        machine->SetState(static_cast<int32_t>(state));
}
