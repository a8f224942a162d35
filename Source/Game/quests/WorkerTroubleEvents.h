// The event log's entries about a dwarf in trouble: attacked (kind 0, the battle notice), hungry
// without food (kind 3), drowning (kind 4) and badly hurt (kind 5). Each holds the dwarf (the entry outlives no dwarf: once the
// dwarf is gone the entry is invalid), stays valid only while the trouble lasts and answers the
// player's click.
#pragma once

#include "Source/Game/quests/InfoEvent.h"
#include "core/BlockPool.h"
#include "core/SafeRef.h"

#include <cstddef>
#include <cstdint>

class GameObject;
class Worker;

class WorkerTroubleEvent : public InfoEvent
{
public:
    WorkerTroubleEvent(int32_t kind, Worker& dwarf);
    ~WorkerTroubleEvent() override;

    // A hungry or drowning dwarf raises its event again and again, each replacing the one before:
    // the four kinds (all of this size) take their blocks from a shelf.
    static void* operator new(size_t size) { return BlockPool<WorkerTroubleEvent>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<WorkerTroubleEvent>::Give(block, size); }

    // The dwarf's cell now; the event's cell once the dwarf is gone.
    vec2i GetCell() const override;
    // The same kind about the same dwarf.
    bool Equals(const InfoEvent& other) const override;
    GameObject* GetSubject() const override;
    // The dwarf; null once it is gone.
    Worker* GetWorker() const;

    // Makes the event of the kind about the dwarf and hands it to the event log; another kind is
    // ignored. A battle notice of a dwarf on screen is not added while the log holds one already. The running game registers it as the dwarves' maker of trouble events.
    static void Raise(Worker& dwarf, int32_t kind);

protected:
    // The dwarf exists and is not out of play.
    bool IsDwarfInPlay() const;

private:
    SafeRef<GameObject> m_dwarf;
};

class WorkerBattleEvent : public WorkerTroubleEvent
{
public:
    static constexpr int32_t kKind = 0;
    explicit WorkerBattleEvent(Worker& dwarf) : WorkerTroubleEvent(kKind, dwarf) {}
    // While the dwarf is under attack (its under-attack timer runs).
    bool IsValid() const override;
    // The battle notices' merge rule: about the same creature, or within seven cells of it.
    bool Equals(const InfoEvent& other) const override;
};

class WorkerHungryEvent : public WorkerTroubleEvent
{
public:
    static constexpr int32_t kKind = 3;
    explicit WorkerHungryEvent(Worker& dwarf) : WorkerTroubleEvent(kKind, dwarf) {}
    // Satiety 3 or less.
    bool IsValid() const override;
};

class WorkerInWaterEvent : public WorkerTroubleEvent
{
public:
    static constexpr int32_t kKind = 4;
    explicit WorkerInWaterEvent(Worker& dwarf) : WorkerTroubleEvent(kKind, dwarf) {}
    // Still swimming.
    bool IsValid() const override;
    // Shows the "inwater" wish anew over a dwarf that still swims.
    void OnClick() override;
};

class WorkerLowHealtEvent : public WorkerTroubleEvent
{
public:
    static constexpr int32_t kKind = 5;
    explicit WorkerLowHealtEvent(Worker& dwarf) : WorkerTroubleEvent(kKind, dwarf) {}
    // Health 3 or less.
    bool IsValid() const override;
    // Shows the dwarf in the character panel, found by its network id.
    void OnClick() override;
    // The character panel's show operation; registered by the HUD, nothing happens without it.
    using ShowInPanelFn = void (*)(uint64_t networkId);
    static void SetShowInPanelHook(ShowInPanelFn hook) { s_showInPanel = hook; }

private:
    static inline ShowInPanelFn s_showInPanel = nullptr;
};
