// The arrivals of new colony members: decides how many ordinary dwarves, monks, heroes and
// revived dwarves the colony is owed, queues one arrival task per missing member with a waiting
// time, and when a task's time is up asks the building that delivers it: the main warehouse's
// portal for dwarves, heroes and revived dwarves, a temple for monks. In the normal game mode the
// colony has one ordinary dwarf per experience level. The task list lives only in memory: a loaded
// game plans again from the dwarves that exist.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

#include <cstdint>
#include <string>
#include <vector>

class Worker;
struct CellPos;

class DwarfSpawner : public TaskBehaviour
{
public:
    enum Kind : int32_t
    {
        kDwarf = 0,
        kMonk = 1,
        kHero = 2,
        kRevival = 3,
    };
    struct Task
    {
        int32_t kind = kDwarf;
        // Seconds left before the arrival starts.
        float time = 0.0f;
        // The arrival has been handed to a building.
        bool started = false;
        std::string name;
    };
    // The wait of a member who arrives soon; 0 while the colony is at level 1.
    static constexpr float kShortWait = 5.0f;
    // The wait of a dwarf the player called.
    static constexpr float kRequestedWait = 5.0f;
    // The wait of the extra dwarf of a new highest level.
    static constexpr float kNewLevelWait = 2.0f;
    static constexpr float kReplanPeriod = 1.0f;
    // A random number up to this chooses the male definition.
    static constexpr float kMaleChance = 0.6f;

    // Plans once, then again every second.
    void Start() override;
    // The scheduler, then the arrival step of the first task.
    void Update(float dt) override;
    // The planning pass.
    void Replan();

    const std::vector<Task>& GetTasks() const { return m_tasks; }
    std::vector<Task>& GetTasks() { return m_tasks; }
    int32_t GetHighestLevel() const { return m_highestLevel; }

    // The dwarves the player called and the dwarves owed to the colony, which the planning pass
    // consumes. The called ones are the job manager's count of called dwarves on their way, which
    // the HUD's call button raises; without a job manager there is no count to raise.
    static void RequestDwarf();
    static int32_t GetRequestedCount();
    static void AddOwedDwarves(int32_t count) { s_owed += count; }
    static int32_t GetOwedCount() { return s_owed; }
    static void ResetCounts();
    // The colony level changed from old to level: in the permanent-death game mode the levels
    // gained are owed as dwarves.
    static void OnLevelChanged(int32_t old, int32_t level);
    // A player new to a joined game is owed one dwarf per colony level once the host's world has
    // come (a returning player's dwarves come with its saved state instead).
    static void OweStartingDwarves();

    // The scene's spawner for a world that starts or was loaded, made once and then reused: its
    // plan, its highest values and the counts of called and owed dwarves start from nothing.
    static DwarfSpawner* StartInScene();

    // Installs the arrivals of the main warehouse and the temples (done at program start).
    static bool InstallArrivals();

private:
    // One frame of the first task.
    void StepArrival(float dt);
    // Starts the first task's arrival; false when it has to wait.
    bool StartArrival(Task& task);
    // Brings the dwarf of the definition or name into the world at the cell, with the monk kind
    // (-1 an ordinary dwarf). The one place the arrivals create a dwarf.
    static Worker* MakeDwarf(const std::string& name, const CellPos& cell, int32_t monkKind);
    // The main warehouse's arrivals: the new dwarf, the revival of a waiting one, and its entry.
    class WarehouseArrivals;
    static uint64_t OnMonkArrival(int32_t kind, const CellPos& cell, uint64_t templeId);

    std::vector<Task> m_tasks;
    int32_t m_highestLevel = 0;
    int32_t m_highestStatues = 0;
    int32_t m_highestTemples = 0;
    static inline int32_t s_owed = 0;
};
