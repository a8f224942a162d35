// The trouble events about a dwarf.
#include "Source/Game/quests/WorkerTroubleEvents.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/quests/BattleEvent.h"
#include "Source/Game/quests/EventsManager.h"

namespace
{
// The trouble line shared by the three kinds.
constexpr float kTroubleLine = 3.0f;

// The dwarf the event is about; null once it is gone.
IDwarf* DwarfOf(GameObject* subject) { return IDwarf::OfObject(subject); }
} // namespace

// The dwarf's cell at this moment goes to the base class, where GetCell finds it again through
// StoredCell once the dwarf is gone.
WorkerTroubleEvent::WorkerTroubleEvent(int32_t kind, Worker& dwarf)
    : InfoEvent(kind, IDwarf::Of(&dwarf)->Creature().GetOccupiedCell())
{
    m_dwarf.Set(&IDwarf::Of(&dwarf)->Creature());
}

WorkerTroubleEvent::~WorkerTroubleEvent() = default;

Worker* WorkerTroubleEvent::GetWorker() const
{
    IDwarf* dwarf = DwarfOf(m_dwarf.Get());
    return dwarf ? &dwarf->Self() : nullptr;
}

GameObject* WorkerTroubleEvent::GetSubject() const { return m_dwarf.Get(); }

vec2i WorkerTroubleEvent::GetCell() const
{
    const IDwarf* dwarf = DwarfOf(m_dwarf.Get());
    return dwarf ? dwarf->Creature().GetOccupiedCell() : StoredCell();
}

// The subject must not be null: otherwise two events whose dwarfs are both gone would compare null
// with null and count as the same.
bool WorkerTroubleEvent::Equals(const InfoEvent& other) const
{
    return other.GetKind() == GetKind() && GetSubject() && other.GetSubject() == GetSubject();
}

bool WorkerTroubleEvent::IsDwarfInPlay() const
{
    const IDwarf* dwarf = DwarfOf(m_dwarf.Get());
    return dwarf && !dwarf->IsOutOfPlay();
}

void WorkerTroubleEvent::Raise(Worker& dwarf, int32_t kind)
{
    EventsManager* events = EventsManager::InstanceIfExists();
    if (!events)
        return;
    switch (kind)
    {
    case WorkerBattleEvent::kKind:
        // The scan looks at the kind alone, so a notice about another dwarf also holds this one
        // back. A dwarf off screen skips the scan and goes straight to the log.
        if (IDwarf::Of(&dwarf)->IsCellOnScreen())
            for (const Ref<InfoEvent>& event : events->GetEvents())
                if (event && event->GetKind() == WorkerBattleEvent::kKind)
                    return;
        events->AddEvent(new WorkerBattleEvent(dwarf));
        return;
    case WorkerHungryEvent::kKind: events->AddEvent(new WorkerHungryEvent(dwarf)); return;
    case WorkerInWaterEvent::kKind: events->AddEvent(new WorkerInWaterEvent(dwarf)); return;
    case WorkerLowHealtEvent::kKind: events->AddEvent(new WorkerLowHealtEvent(dwarf)); return;
    default: return;
    }
}

bool WorkerBattleEvent::IsValid() const
{
    // IsDwarfInPlay has to stand first: it proves that DwarfOf returns a dwarf, which the right
    // side uses without a null test. The other IsValid methods below rely on the same order.
    return IsDwarfInPlay() && DwarfOf(GetSubject())->GetUnderAttackTimer() > 0.0f;
}

bool WorkerBattleEvent::Equals(const InfoEvent& other) const
{
    // Replaces the base rule of one dwarf, so notices about different dwarfs can merge when they
    // belong to one fight.
    return other.GetKind() == kKind && BattleEvent::IsSameFight(*this, other);
}

bool WorkerHungryEvent::IsValid() const
{
    return IsDwarfInPlay() && DwarfOf(GetSubject())->Creature().GetSatietyReserve() <= kTroubleLine;
}

bool WorkerInWaterEvent::IsValid() const { return IsDwarfInPlay() && DwarfOf(GetSubject())->Creature().IsSwimming(); }

void WorkerInWaterEvent::OnClick()
{
    IDwarf* dwarf = DwarfOf(GetSubject());
    // The dwarf may have left the water or be gone by the time of the click, so both are tested
    // again here.
    if (!dwarf || !dwarf->Creature().IsSwimming())
        return;
    Wish* wish = dwarf->GetNeedWish("inwater");
    // Taken off first and then added, so a wish already shown starts afresh.
    dwarf->RemoveWish(wish);
    dwarf->AddWish(wish, 0, false, -1);
}

bool WorkerLowHealtEvent::IsValid() const
{
    return IsDwarfInPlay() && DwarfOf(GetSubject())->GetHealth() <= kTroubleLine;
}

void WorkerLowHealtEvent::OnClick()
{
    const IDwarf* dwarf = DwarfOf(GetSubject());
    const BaseIdentifierItem* identity = dwarf ? dwarf->Creature().GetIdentity() : nullptr;
    // Needs a living reference, a network identity and the registered hook; if one is missing the
    // click does nothing.
    if (identity && s_showInPanel)
        s_showInPanel(identity->GetIdentifier());
}
