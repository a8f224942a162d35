// The lurker colony's scores, its waking one lurker at a time, and its removal once empty.
#include "Source/Game/races/LurkerColonyAwakener.h"

#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IScoreHandler.h"
#include "Source/Game/objects/IWakable.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/LurkerCellEvent.h"
#include "core/GlobalEvents.h"

#include <algorithm>
#include <utility>

// Turns cell events into scores for the lurkers, which are the child transforms of this object,
// and wakes them in turn. Awake binds the events; they lead through AddScoreNear or OnHitBlock to
// WakeColony, which fills the wake queue. A scheduled task then empties the queue through
// WakeNext, one entry per run, driven by Update. The queue and the pending flag together ensure
// that only one such task exists at a time.
REGISTER_GAME_BEHAVIOUR(LurkerColonyAwakener)

namespace
{
// Gives the first behaviour in the object's list that implements the interface, or null if there
// is none or the object is null.
template <class Interface>
Interface* FirstBehaviourOf(GameObject* object)
{
    if (!object)
        return nullptr;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* found = dynamic_cast<Interface*>(behaviour))
            return found;
    return nullptr;
}

// The square is enough for ordering by distance, so no root is taken.
float SquaredDistance(const vec2f& a, const vec2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

LurkerColonyAwakener::LurkerColonyAwakener() { SetSaveable(true); }

// Each listener holds a plain pointer to this object, so they must be gone before it is.
LurkerColonyAwakener::~LurkerColonyAwakener() { RemoveGlobalEventListeners(this); }

void LurkerColonyAwakener::Awake()
{
    using Event = LurkerCellEvent<LurkerColonyAwakener>;
    // Clearing first keeps a repeated Awake from binding the listeners twice, which would count
    // each event's score double.
    RemoveGlobalEventListeners(this);
    AddGlobalEventListener(HashString(kDigEvent),
                           GlobalEventListener{new Event(this, &LurkerColonyAwakener::OnDigComplete), this});
    AddGlobalEventListener(HashString(kBuildEvent),
                           GlobalEventListener{new Event(this, &LurkerColonyAwakener::OnBuildComplete), this});
    // Unlike the other three, this event's name comes from the behaviour's parameters.
    AddGlobalEventListener(HashString(GetParam(HashString("event_position_change"))),
                           GlobalEventListener{new Event(this, &LurkerColonyAwakener::OnPositionChange), this});
    AddGlobalEventListener(HashString(kHitEvent),
                           GlobalEventListener{new Event(this, &LurkerColonyAwakener::OnHitBlock), this});
    m_scoreRadius = BehaviourParamInt(*this, "score_radius");
    m_digScore = BehaviourParamFloat(*this, "score_dig");
    m_walkScore = BehaviourParamFloat(*this, "score_walk");
    m_buildScore = BehaviourParamFloat(*this, "score_build");
    m_wakeupDuration = BehaviourParamFloat(*this, "wakeup_duration");
}

void LurkerColonyAwakener::Update(float dt)
{
    TaskBehaviour::Update(dt);
    GameObject* owner = GetOwner();
    // The destroyed test avoids asking for the removal again if the owner is already marked.
    if (owner && !owner->IsDestroyed() && GetTransform() && GetTransform()->GetChildren().empty())
        GameObject::Destroy(owner);
}

void LurkerColonyAwakener::AddScoreNear(const vec2i& cell, float score, float radius)
{
    if (!GetTransform())
        return;
    // A handler may wake the colony, which only fills the queue: the children stay as they are.
    for (Transform* lurker : GetTransform()->GetChildren())
    {
        const vec2i at = lurker->GetCell();
        const int64_t dx = static_cast<int64_t>(at.x) - cell.x;
        const int64_t dy = static_cast<int64_t>(at.y) - cell.y;
        // The comparison is strict: with radius 3 a lurker 3 cells away fails (9 < 9), while one
        // at an offset of 2 and 2 passes (8 < 9). The walking radius of 1 leaves only the lurker's
        // own cell. The 64-bit differences keep the squares from overflowing for distant cells.
        if (!(static_cast<float>(dx * dx + dy * dy) < radius * radius))
            continue;
        IScoreHandler* handler = FirstBehaviourOf<IScoreHandler>(lurker->GetOwner());
        if (!handler)
            continue;
        // Lurkers after the one that reports get no score from this event.
        if (handler->AddScore(score))
        {
            WakeColony(lurker->GetOwner());
            return;
        }
    }
}

void LurkerColonyAwakener::OnHitBlock(const vec2i& cell)
{
    if (!GetTransform())
        return;
    // Rows count downwards, so a strike on (5, 12) looks for a lurker at (5, 11).
    const vec2i above(cell.x, cell.y - 1);
    for (Transform* lurker : GetTransform()->GetChildren())
        if (lurker->GetCell() == above)
        {
            WakeColony(lurker->GetOwner());
            return;
        }
}

void LurkerColonyAwakener::WakeColony(GameObject* trigger)
{
    if (!m_wakeQueue.empty() || !trigger || !GetTransform())
        return;
    // The trigger must have a transform. Being at distance 0 from itself, it ends up at the back
    // of the queue and is among the first to wake.
    const vec2f from = trigger->GetTransform()->GetPosition();
    std::vector<std::pair<float, GameObject*>> order;
    order.reserve(GetTransform()->GetChildren().size());
    for (Transform* lurker : GetTransform()->GetChildren())
        if (lurker->GetOwner())
            order.emplace_back(SquaredDistance(lurker->GetPosition(), from), lurker->GetOwner());
    // Sorted farthest first so that WakeNext can pop from the back: squared distances 0, 9, 4
    // become 9, 4, 0 and wake as 0, 4, 9. Among equal distances the later child wakes first.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : order)
        m_wakeQueue.push_back(std::make_unique<SafeRef<GameObject>>(entry.second));
    if (m_wakeQueue.empty())
        return;
    // The task of an earlier waking may still be pending for its closing delay: it goes on
    // with the new queue.
    if (m_taskPending)
        return;
    m_taskPending = true;
    // Whole milliseconds; a negative or unreadable duration wakes at once.
    const tsc::Duration delay = DelayOfSeconds(m_wakeupDuration);
    GetScheduler().Schedule([delay] { return delay; },
                            [this](tsc::TaskContext context) {
                                // The task repeats even after the last lurker, so three lurkers
                                // take four runs, and the fourth clears the flag. A waking that
                                // starts before that last run refills the queue and is carried on
                                // by this same task.
                                if (m_wakeQueue.empty())
                                {
                                    m_taskPending = false;
                                    return;
                                }
                                WakeNext();
                                context.Repeat();
                            });
}

void LurkerColonyAwakener::WakeNext()
{
    if (m_wakeQueue.empty())
        return;
    GameObject* lurker = m_wakeQueue.back()->Get();
    // A lurker that was destroyed or has left the colony is not woken, but it still uses up its
    // turn and its delay.
    if (lurker && !lurker->IsDestroyed() && lurker->GetTransform()->GetParent() == GetTransform())
        if (IWakable* wakable = FirstBehaviourOf<IWakable>(lurker))
            wakable->WakeUp();
    // The entry is removed after the wake-up call, so a WakeColony call made from within it still
    // finds the queue filled and is ignored.
    m_wakeQueue.pop_back();
}
