// The event log's notice of a new dwarf: kind 6 ("new") at the dwarf's cell, valid while the
// dwarf exists and lives.
#pragma once

#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/quests/InfoEvent.h"
#include "core/SafeRef.h"

class WorkerNewCharEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 6;

    explicit WorkerNewCharEvent(Worker* dwarf)
        : InfoEvent(kKind, dwarf ? dwarf->GetOccupiedCell() : vec2i(0, 0)), m_dwarf(dwarf)
    {
    }

    bool IsValid() const override
    {
        const Worker* dwarf = m_dwarf.Get();
        return dwarf && !dwarf->IsDead();
    }
    vec2i GetSubjectCell() const override
    {
        const Worker* dwarf = m_dwarf.Get();
        return dwarf ? dwarf->GetOccupiedCell() : GetCell();
    }
    GameObject* GetSubject() const override { return m_dwarf.Get(); }

private:
    SafeRef<Worker> m_dwarf;
};
