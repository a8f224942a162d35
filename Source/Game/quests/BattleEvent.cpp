// The battle notice about a fighting creature.
#include "Source/Game/quests/BattleEvent.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/quests/EventsManager.h"

// A battle notice takes its cell from the creature when it is made and keeps a reference to it
// that may become null. Validity follows the creature's present state, while merging compares
// subjects first and then the stored cells.
BattleEvent::BattleEvent(AI& source) : InfoEvent(kKind, source.GetOccupiedCell()) { m_source.Set(&source); }

BattleEvent::~BattleEvent() = default;

AI* BattleEvent::GetSource() const { return dynamic_cast<AI*>(m_source.Get()); }

GameObject* BattleEvent::GetSubject() const { return m_source.Get(); }

bool BattleEvent::IsValid() const
{
    const AI* source = GetSource();
    return source && source->GetState() == AI::kStateAttacking;
}

bool BattleEvent::IsSameFight(const InfoEvent& a, const InfoEvent& b)
{
    // The null check keeps two notices whose creatures are both gone from counting as one subject;
    // they are compared by distance.
    if (a.GetSubject() && a.GetSubject() == b.GetSubject())
        return true;
    const vec2i p = a.GetCell();
    const vec2i q = b.GetCell();
    // Widened to 64 bits before subtracting, so distant cells cannot overflow. Offsets of (4, 5)
    // give 41 and merge; (7, 0) gives 49 and does not.
    const int64_t dx = static_cast<int64_t>(p.x) - q.x;
    const int64_t dy = static_cast<int64_t>(p.y) - q.y;
    return dx * dx + dy * dy <= kMergeDistanceSq;
}

bool BattleEvent::Equals(const InfoEvent& other) const { return IsSameFight(*this, other); }

void BattleEvent::Raise(AI& source, bool sourceOnScreen)
{
    EventsManager* events = EventsManager::InstanceIfExists();
    if (!events)
        return;
    if (sourceOnScreen && events->CountOnScreen(kKind, &source) != 0)
        return;
    events->AddEvent(new BattleEvent(source));
}
