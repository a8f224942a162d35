// The event log's notice of a new dwarf: kind 6 ("new") at the dwarf's cell, valid while the
// dwarf exists and lives.
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/quests/InfoEvent.h"
#include "core/SafeRef.h"

class WorkerNewCharEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 6;

    explicit WorkerNewCharEvent(Worker* dwarf) : WorkerNewCharEvent(dwarf ? &IDwarf::Of(dwarf)->Creature() : nullptr) {}

    bool IsValid() const override
    {
        const AI* dwarf = m_dwarf.Get();
        return dwarf && !dwarf->IsDead();
    }
    vec2i GetCell() const override
    {
        const AI* dwarf = m_dwarf.Get();
        return dwarf ? dwarf->GetOccupiedCell() : StoredCell();
    }
    GameObject* GetSubject() const override { return m_dwarf.Get(); }

private:
    explicit WorkerNewCharEvent(AI* dwarf)
        : InfoEvent(kKind, dwarf ? dwarf->GetOccupiedCell() : vec2i(0, 0)), m_dwarf(dwarf)
    {
    }

    // The dwarf as its creature: the reference is cleared when the dwarf goes.
    SafeRef<AI> m_dwarf;
};
