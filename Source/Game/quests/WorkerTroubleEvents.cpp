// The trouble events about a dwarf.
#include "Source/Game/quests/WorkerTroubleEvents.h"

#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/quests/EventsManager.h"

namespace
{
// The trouble line shared by the three kinds.
constexpr float kTroubleLine = 3.0f;
} // namespace

WorkerTroubleEvent::WorkerTroubleEvent(int32_t kind, Worker& dwarf) : InfoEvent(kind, dwarf.GetOccupiedCell())
{
    m_dwarf.Set(&dwarf);
}

WorkerTroubleEvent::~WorkerTroubleEvent() = default;

Worker* WorkerTroubleEvent::GetWorker() const { return dynamic_cast<Worker*>(m_dwarf.Get()); }

GameObject* WorkerTroubleEvent::GetSubject() const { return m_dwarf.Get(); }

vec2i WorkerTroubleEvent::GetSubjectCell() const
{
    const Worker* dwarf = GetWorker();
    return dwarf ? dwarf->GetOccupiedCell() : GetCell();
}

bool WorkerTroubleEvent::IsSameAs(const InfoEvent& other) const
{
    return other.GetKind() == GetKind() && GetSubject() && other.GetSubject() == GetSubject();
}

bool WorkerTroubleEvent::IsDwarfInPlay() const
{
    const Worker* dwarf = GetWorker();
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
        if (dwarf.IsCellOnScreen())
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

bool WorkerBattleEvent::IsValid() const { return IsDwarfInPlay() && GetWorker()->GetUnderAttackTimer() > 0.0f; }

bool WorkerHungryEvent::IsValid() const { return IsDwarfInPlay() && GetWorker()->GetSatietyReserve() <= kTroubleLine; }

bool WorkerInWaterEvent::IsValid() const { return IsDwarfInPlay() && GetWorker()->IsSwimming(); }

void WorkerInWaterEvent::Activate()
{
    Worker* dwarf = GetWorker();
    if (!dwarf || !dwarf->IsSwimming())
        return;
    Wish* wish = dwarf->GetNeedWish("inwater");
    dwarf->RemoveWish(wish);
    dwarf->AddWish(wish, 0, false, -1);
}

bool WorkerLowHealtEvent::IsValid() const { return IsDwarfInPlay() && GetWorker()->GetHealth() <= kTroubleLine; }

void WorkerLowHealtEvent::Activate()
{
    const Worker* dwarf = GetWorker();
    const BaseIdentifierItem* identity = dwarf ? dwarf->GetIdentity() : nullptr;
    if (identity && s_showInPanel)
        s_showInPanel(identity->GetIdentifier());
}
