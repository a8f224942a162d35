// What the rooms and the totems ask of the folders above the buildings: the colony's experience
// and level, the quest events, the event log's house notices, the tutorial, the HUD's texts at
// cells and the ownership of beds. The running game installs a host; without one the requests are
// dropped and the questions get the plain answers below.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class House;

class IHouseHost
{
public:
    // Experience for the colony by the rule's name.
    virtual void AddExperience(const char* rule, int32_t amount, float factor) = 0;
    // The colony's level; the totem radius grows with it.
    virtual int32_t GetColonyLevel() const = 0;
    // A game event with its integer values for the quest tasks.
    virtual void RaiseQuestEvent(int32_t code, const std::vector<int32_t>& values) = 0;
    // The event log's notices that a room was built or broke open.
    virtual void PostBuildHouse(House* room, const CellPos& cell) = 0;
    virtual void PostCrashHouse(House* room, const CellPos& cell) = 0;
    virtual void ShowTutorial(const char* entry) = 0;
    // Whether the HUD shows texts at cells at all.
    virtual bool HasCellHints() const = 0;
    // Sets or replaces the HUD's text at the cell; an empty text removes it.
    virtual void SetCellText(const CellPos& cell, const std::u16string& text) = 0;
    // Whether no dwarf owns the bed at the cell.
    virtual bool IsBedFree(const CellPos& cell) const = 0;
    // The dwarves take back, or bind again, the beds of the room (or of all rooms for null).
    virtual void RestoreRoomBeds(House* room) = 0;
    virtual void RebindRoomBeds(House* room) = 0;

    static void Set(IHouseHost* host) { s_host = host; }
    static IHouseHost* Get() { return s_host; }

    // The forwards every caller uses; each does nothing (or answers level 1, no hints, a free
    // bed) without a host.
    static void Experience(const char* rule, int32_t amount, float factor)
    {
        if (s_host)
            s_host->AddExperience(rule, amount, factor);
    }
    static int32_t ColonyLevel() { return s_host ? s_host->GetColonyLevel() : 1; }
    static void QuestEvent(int32_t code, const std::vector<int32_t>& values)
    {
        if (s_host)
            s_host->RaiseQuestEvent(code, values);
    }
    static void BuildNotice(House* room, const CellPos& cell)
    {
        if (s_host)
            s_host->PostBuildHouse(room, cell);
    }
    static void CrashNotice(House* room, const CellPos& cell)
    {
        if (s_host)
            s_host->PostCrashHouse(room, cell);
    }
    static void Tutorial(const char* entry)
    {
        if (s_host)
            s_host->ShowTutorial(entry);
    }
    static bool CellHints() { return s_host && s_host->HasCellHints(); }
    static void CellText(const CellPos& cell, const std::u16string& text)
    {
        if (s_host)
            s_host->SetCellText(cell, text);
    }
    static bool BedFree(const CellPos& cell) { return !s_host || s_host->IsBedFree(cell); }
    static void RestoreBeds(House* room)
    {
        if (s_host)
            s_host->RestoreRoomBeds(room);
    }
    static void RebindBeds(House* room)
    {
        if (s_host)
            s_host->RebindRoomBeds(room);
    }

protected:
    ~IHouseHost() = default;

private:
    static inline IHouseHost* s_host = nullptr;
};
