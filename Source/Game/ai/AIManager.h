// The dwarves of the colony and their job list (the job manager): the
// list of dwarves (not owned: the object manager owns them), the job list that the player's orders
// and the crafting queue fill (with the cell marks that show them), its queries, the cost of a job
// for a dwarf, the task-priority presets, the dwarf names, the wishes and the thought clouds, the
// colony-wide services for dwarves and buildings, the per-frame update with its assignment pass,
// job upkeep and path requests, and the saved record.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/GroupWalkMemory.h"
#include "Source/Game/ai/JobCellIndex.h"
#include "Source/Game/ai/PathCalcContainer.h"
#include "Source/Game/ai/TaskCandidate.h"
#include "Source/Game/ai/TaskPresets.h"
#include "Source/Game/ai/Wish.h"
#include "Source/Game/ai/WorkerCellIndex.h"
#include "core/Color3i.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class AI;
class BlockWaterPond;
class GameObject;
class IByteStream;
class IEnemyBase;
class House;
class HouseItem;
class ItemEntity;
class ITaskWorker;
class Worker;

class AIManager : public IInstance<AIManager>
{
public:
    // Reads the presets' defaults, then runs Init.
    AIManager();
    // Releases the cloud images.
    ~AIManager();
    AIManager(const AIManager&) = delete;
    AIManager& operator=(const AIManager&) = delete;

    // ---- Names, wishes and thought clouds ----
    static constexpr const char* kWishesFile = "data/wishes.xml";
    static constexpr const char* kMaleNamesFile = "data/names.txt";
    static constexpr const char* kFemaleNamesFile = "data/names_female.txt";
    static constexpr const char* kCloudImages[3] = {"gfx/characters/Ico_Char_emot/cloud",
                                                    "gfx/characters/Ico_Char_emot/cloud_speach",
                                                    "gfx/characters/Ico_Char_emot/cloud_angry"};
    // Loads the three cloud images, then the wishes of "data/wishes.xml", then the names.
    void Init();
    // Reads both name lists again, each replacing its list: one name a line, spaces cut from both
    // ends, an empty line kept as an empty name so that the indices of later names stay. A missing
    // file leaves its list empty. The lines that give no plain name are told once per file, and a
    // file without any name is an error.
    void LoadNames();
    // Appends one wish per "wish" element below the document's root element, in document order:
    // the "before", "show" and "interval" pairs, "showcounts", "name" and the picture "icon".
    void LoadWishes(const std::string& path);
    // The first wish of the name (exact match), or null.
    Wish* FindWish(const std::string& name) const;
    const std::vector<std::string>& GetMaleNames() const { return m_maleNames; }
    const std::vector<std::string>& GetFemaleNames() const { return m_femaleNames; }
    const std::vector<Ref<Wish>>& GetWishes() const { return m_wishes; }
    // The engine image of a cloud (0 thought, 1 speech, 2 anger); -1 when it did not load.
    int32_t GetCloudImage(size_t index) const { return index < m_clouds.size() ? m_clouds[index] : -1; }

    // ---- Task-priority presets ----
    TaskPresets& GetPresets() { return m_presets; }
    const TaskPresets& GetPresets() const { return m_presets; }

    // ---- Dwarves ----
    // The creature definitions of the two genders.
    static constexpr const char* kWorkerDefinition = "worker";
    static constexpr const char* kFemaleWorkerDefinition = "worker_female";
    // A new dwarf of the gender's definition in the world in use: its definition is applied
    // (Worker::LoadParams), it is an ordinary dwarf (no monk kind) and it joins the list. When the
    // living dwarves then outnumber the colony's recorded count, the count grows by one and every
    // living dwarf dances. The object manager owns it. The loading of the dwarf list makes its
    // dwarves here, their skills then read from their records; a dwarf new to the colony gets its
    // profession from the spawning form (AIManagerCreate.cpp).
    Worker* CreateWorker(bool female);
    // The same, standing at the cell (its centre).
    Worker* SpawnWorker(const CellPos& cell, bool female);
    int32_t GetRecordedWorkerCount() const { return m_recordedWorkers; }
    void SetRecordedWorkerCount(int32_t count) { m_recordedWorkers = count; }

    // Appends the dwarf once (null is ignored).
    void AddWorker(Worker* worker);
    // Takes the dwarf out of the list and drops every entry of the assignment candidates that
    // names it; the dwarf's destructor calls it.
    void RemoveWorker(Worker* worker);
    // The dwarves walking to their work (activities dig, build, unload, sleep, collect, fight and
    // walk-to) within the radius (world units) of the point plan their way again, as a dwarf that
    // got stuck does: a new portal may shorten it.
    void RepathNear(const vec2f& point, float radius);
    // The collector on its way to fetch a drop that a spell took (activity collect) drops its job
    // and stops as at a broken path; anything else is left alone.
    void ReleaseFetcher(GameObject* collector);
    // An offer to a dwarf (the candidate record that Worker::TakeTask takes): a dwarf and a job,
    // with the goals and the cost. The list is the job system's per-dwarf entry list: a dwarf
    // leaving drops its entries; the assignment pass keeps its own TaskCandidate list.
    struct Candidate : public ReferenceCount
    {
        ITaskWorker* worker = nullptr;
        Ref<CharTask> task;
        CellPos goal{0, 0};
        uint32_t flags = 0;
        int32_t cost = 0;
        CellPos secondGoal{0, 0};
        // The object the job works on (an item to collect when there is no job).
        Ref<ItemEntity> target;
        // The dwarf holds the job's resources already (no stock run first).
        bool hasResources = false;
    };
    void AddCandidate(const Ref<Candidate>& candidate) { m_candidates.push_back(candidate); }
    const std::vector<Ref<Candidate>>& GetCandidates() const { return m_candidates; }
    const std::vector<Worker*>& GetWorkers() const { return m_workers; }
    // The same dwarves in the same order as the job system sees them (ITaskWorker).
    const std::vector<ITaskWorker*>& GetTaskWorkers() const { return m_taskWorkers; }
    int32_t CountLivingWorkers() const;
    // Whether CountLivingWorkers() would be above 0: stops at the first living dwarf, as the
    // creatures ask it every frame.
    bool HasLivingWorker() const;
    // Whether a dwarf of the list that is neither dead nor in the dead state stands within the
    // squared distance (in cells) of the cell. Asked by every creature every frame: answered
    // from the dwarves' cells bucketed, built again once a dwarf has moved or the list changed.
    bool IsLivingWorkerNear(const vec2i& cell, int64_t radiusSquared) const;
    // The dwarves' values of siege mode let go when a world starts or siege mode ends. Stand-in
    // until the dwarves keep their shelter and horn values: counted.
    void ResetWorkerValues() { ++m_workerValueResets; }
    int GetWorkerValueResets() const { return m_workerValueResets; }
    // Tells every living dwarf to react (Worker::Dance), in list order.
    void StartDance();
    // The start menu's reset: every dwarf leaves control mode and, unless keepJobs, the job list
    // is emptied (the cells lose their job marks).
    void ResetForStartMenu(bool keepJobs = false);
    void Update(float dt);
    // The job list's record (AIManagerRecord.cpp): the player's presets file is written apart;
    // then the saved int, the jobs, the dwarf counter, the dwarves, the last dug cell, the second
    // saved int, the revive count, the crafting queue, the respawn countdown, the dwarf number and
    // death counters, the creature block (MonstersManager) and the time of saving. False when a
    // write failed.
    bool SaveState(IByteStream& stream) const;

    // ---- Jobs ----
    // A dig job for the front block of the cell, listed and validated (ValidateTask), with the
    // sound "select_dig"; null without a world, outside the grid or without a front block.
    CharTask* AddDigTask(const CellPos& cell);
    // The same for the back (wall) block.
    CharTask* AddDigWallTask(const CellPos& cell);
    // A dig job that removes the entity standing at the cell (marked ordered for removal), listed
    // and validated; null without an entity.
    CharTask* AddDigEntityTask(const CellPos& cell, ItemEntity* entity);
    // Replaces any extinguish job at the cell by a new one; null outside the grid.
    CharTask* AddExtinguishTask(const CellPos& cell);
    // Removes every job at the cell whose type has a bit of the mask (its dwarf aborts it, its
    // entity loses its removal mark); true when one went.
    bool CancelTasksAt(const CellPos& cell, uint32_t mask);
    // The first job whose target object is the entity, or null (null for null).
    CharTask* FindEntityTask(const ItemEntity* entity) const;
    // Takes the job out of the list (the last job moves into its slot) and undoes its marks: a dig
    // job clears the cell flags 0x1, 0x4 and 0x20 and completes the cell's pending mark; the job
    // goes inactive, its entity loses its removal mark and its dwarf aborts it. A build or replace
    // job raises "RefreshResourceCount" with its resource and answers it; -1 otherwise (and for
    // null). A job not in the list still undoes its marks.
    int32_t RemoveTask(CharTask* task);
    // The first job at the cell whose type matches the mask, in list order, or null.
    CharTask* FindTask(const CellPos& cell, uint32_t mask) const;
    // Every job at the cell whose type matches the mask, in list order.
    std::vector<CharTask*> TasksAt(const CellPos& cell, uint32_t mask) const;
    // The build jobs at the cell, in list order.
    std::vector<CharTask*> BuildTasksAt(const CellPos& cell) const;
    // True when a build or replace job lies at the cell.
    bool HasBuildTaskAt(const CellPos& cell) const;
    // No job at the cell keeps its dwarf (a dwarf that aborts lets its cell's jobs go).
    void ReleaseJobsAt(const CellPos& cell);
    // Appends the job unless that very job is listed: its index, or -1 (nothing added, also for
    // null).
    int32_t AddTaskUnlessPresent(const Ref<CharTask>& task);
    // Fills the job's cost and collect cell for the dwarf; true when the dwarf can use the job now.
    // Distance jobs cost the dwarf's distance, or less through a portal; build, replace and
    // device jobs need the paths of every collect point (the storages), and cost the shortest way
    // from a storage through the dwarf's own storage paths, else the nearest visible warehouse. A
    // job none of whose paths reached it goes on hold.
    bool EvaluateJobCost(ITaskWorker& dwarf, CharTask& job, const std::vector<CellPos>& collectPoints);
    // Puts an active job and every other job at its cell on hold (inactive for the hold time
    // "invalidtasklifetime", their dwarves abort them), updates the job's group, and when a dig job
    // is left without an active group member marks the cell held (0x20), writes the reason's
    // extra flags (1 to 4: 0x4, 0x8, 0x10, 0x14) and makes the cell blink. A held job (or null)
    // changes nothing.
    void HoldTask(CharTask* task, int32_t reason);
    // Whether a storage-path request of the job is still running in the job manager's holder.
    bool HasPendingPathRequest(const CharTask& task) const;
    // Ends a drag: no job keeps its created-by-this-gesture mark, and every dig job whose cell is
    // not ready (World::GetJobReadiness below 5) goes on hold with that code.
    void ClearNewTaskMarks();

    // ---- What the dwarves' job road asks of the job system ----
    // The job system's services as the dwarves use them.
    // Puts the job and every other listed job at its cell on hold (HoldTask) and makes their
    // dwarves abort them. The job's refusal list is emptied. Null is ignored.
    void PostponeTask(CharTask* task, int32_t reason);
    // No job at the cell keeps its dwarf.
    void UnassignTasksAt(const CellPos& cell) { ReleaseJobsAt(cell); }
    // Tells every dwarf but the taker that the job is taken (Worker::GiveUpTakenJob) with minus
    // the cost of the taker's assignment, or 0 without one.
    void WithdrawFromOthers(CharTask* task, Worker* taker);
    // Whether the cell gives shelter in siege mode: a built room holds it (the world's
    // rooms); while the colony has no built room, within a squared cell distance of 16 of the
    // world's start cell.
    bool IsShelterCell(const CellPos& cell) const;
    // A listed, valid build or replace job without a dwarf whose resource the dwarf carries;
    // null when none.
    CharTask* FindBuildTaskForCarried(ITaskWorker& dwarf) const;
    // Whether the build job's cell can still take its block: the job is valid and its block type
    // exists. Material and the cell's build test are the job upkeep's (CanStartBuild).
    bool CanStillBuild(const CharTask& task) const;
    // A living dwarf other than the one asking that stands idle on the cell; null when none.
    Worker* FindIdleDwarfAt(const CellPos& cell, const Worker* asking) const;
    // The player's point-and-click order at the cell (DispatchPointAndClick at its centre); a
    // cell outside the grid is ignored.
    void PointAndClickAt(const CellPos& cell);
    // Siege mode of the running game, told by the game when it changes.
    bool IsSiegeMode() const { return m_siegeMode; }
    void SetSiegeMode(bool on) { m_siegeMode = on; }

    // ---- Build and replace orders ----
    // A dig job for the block the dwarves prefer ("land", "resource", "dig_action", or a yield
    // used for mining; the front block first), else for the front block, else the back block;
    // listed, validated, with "select_dig". Null when the cell has no block.
    CharTask* AddDigOrderAt(const CellPos& cell);
    // A dig job for the tree at the cell: its front block must have "tree" (itself or through its
    // base); null otherwise.
    CharTask* AddCutTask(const CellPos& cell);
    // A new build job (type 2) of the resource at the cell, not yet listed (ListTask lists it); null
    // when the resource is unknown, when the same block was ordered there already (that order is
    // taken back), when two or more other build orders stand there, when the world refuses the
    // block beside the remaining order's block (hint "MsgBuildBackWallOnly" or
    // "MsgBuildUnableHere"), or when no unit of the resource is free (hint "MsgBuildNoResources"
    // and an on-screen message).
    Ref<CharTask> AddBuildTask(int32_t x, int32_t y, int32_t resource);
    // Lists the job (once); the listed job, or null for null or a job outside the grid.
    CharTask* ListTask(const Ref<CharTask>& task);
    // The action menu's build order: a replace of the wall for a "crash_back" block over a back
    // block; build jobs cancelled for an unknown resource; otherwise AddBuildTask, its group
    // updated, listed, idle dwarves woken (a bed outside every room shows "MsgBuildBedOutHouse");
    // then "RefreshResourceCount".
    void OrderBuild(int32_t x, int32_t y, int32_t resource);
    // A replace job (type 128) of the front (or back) block by the resource, when that block can
    // be replaced ("can_replace"; for the back block also any block under a "crash_back" one) and a
    // unit is free (else the hint "MsgBuildNoResources" and the message); null otherwise. Raises
    // "RefreshResourceCount" unless material was missing.
    CharTask* AddReplaceBlockTask(const CellPos& cell, int32_t resource);
    CharTask* AddReplaceWallTask(const CellPos& cell, int32_t resource);
    // The orders of a build drag's cells, in order; each cell's build orders are cancelled first.
    // The list is left empty.
    void OrderBuildSelection(std::vector<SelectedCell>& cells);
    void OrderReplaceBlockSelection(std::vector<SelectedCell>& cells);
    void OrderReplaceWallSelection(std::vector<SelectedCell>& cells);
    // False where the level forbids building (hint "MsgBuildUnableHere"): in a level of the
    // special rules of kind 6, a cell with flag 0x100 less than 10 cells from the knights' throne.
    // True for an unknown resource.
    bool CanBuildAt(const CellPos& cell, int32_t resource) const;
    // Units of the resource free for new orders: the stock, plus one for every dwarf on a build or
    // replace job that holds the resource, less the listed build and replace jobs of it, never
    // below 0 (0 for an unknown resource).
    int32_t AvailableAmount(int32_t resource) const;
    const std::vector<Ref<CharTask>>& GetTasks() const { return m_tasks; }
    // The marks of the jobs (AIManagerMarks.cpp), drawn at once in their layer's turn: layer 14
    // the marks of cells whose front block is drawn in the back level (or that hold only a back
    // block), layer 82 the others, layer 96 the water and fire marks and the build ghosts; then
    // the selection mark on each visible cell of the selection (the build brush's cells). Jobs
    // of burning lights show nothing; every job out of view costs one test.
    void DrawJobMarks(int32_t layer, std::span<const SelectedCell> selection = {}) const;

    // ---- Movement, path neighbours, passability and transport ----
    // The game's switch that lets a dwarf under direct control pass through a usable portal it
    // steps on (off until the game turns it on).
    bool ArePortalsOpenToSteered() const { return m_portalsOpenToSteered; }
    void SetPortalsOpenToSteered(bool on) { m_portalsOpenToSteered = on; }

    // ---- Digging, animation choice, drawing and speech ----
    // The last block a dwarf dug out: its cell and the dwarf (not owned; cleared when that dwarf
    // leaves the job system).
    void NoteDugCell(int32_t x, int32_t y, Worker* worker);
    const CellPos& GetLastDugCell() const { return m_lastDugCell; }
    Worker* GetLastDigger() const { return m_lastDigger; }

    // ---- The saved record, death and the ghost ----
    // Seconds until the next dwarf arrives, and the number of dwarves that died. Stand-in: kept
    // and set by the deaths; the arrivals that use the countdown come with the job manager's update.
    float GetArrivalCountdown() const { return m_arrivalCountdown; }
    void SetArrivalCountdown(float seconds) { m_arrivalCountdown = seconds; }
    int32_t GetDeadWorkerCount() const { return m_deadWorkers; }
    void SetDeadWorkerCount(int32_t count) { m_deadWorkers = count; }
    // The three counts of dwarves on their way to the colony: the first is the party a biome
    // match's start sends (kMatchDwarvesOnTheWay), the third counts the dwarves the player called with
    // the HUD's call button (kCalledDwarvesOnTheWay), which the dwarf spawner consumes as it queues
    // their arrivals.
    static constexpr size_t kOnTheWayCounts = 3;
    static constexpr size_t kMatchDwarvesOnTheWay = 0;
    static constexpr size_t kCalledDwarvesOnTheWay = 2;
    int32_t GetWorkersOnTheWay(size_t which) const { return which < kOnTheWayCounts ? m_onTheWay[which] : 0; }
    void SetWorkersOnTheWay(size_t which, int32_t count)
    {
        if (which < kOnTheWayCounts)
            m_onTheWay[which] = count;
    }
    // A dwarf came out of the main warehouse's portal (or the kind asked for could not be made):
    // one fewer of the party is on its way, never fewer than none.
    void NoteWorkerArrived()
    {
        if (m_onTheWay[kMatchDwarvesOnTheWay] > 0)
            --m_onTheWay[kMatchDwarvesOnTheWay];
    }
    // Seconds until a called dwarf arrives.
    float GetCallCountdown() const { return m_callCountdown; }
    void SetCallCountdown(float seconds) { m_callCountdown = seconds; }

    // ---- Carrying, hauling and crafting ----
    // A record of the crafting queue (the services keep the queue).
    struct VoduvOrder;
    // The first record of the group; null when none.
    VoduvOrder* FindVoduvOrder(uint64_t group);
    // Removes the first record of the group, the last record taking its place; false when none.
    bool RemoveVoduvOrder(uint64_t group);

    // ---- Hunger, sleep and wishes ----
    // The colony's first free bed: dwarves with a pending bed cell are linked to their bed first;
    // then the valid houses in order, each bed in order, the first one that no dwarf holds and
    // no dwarf sleeps on. Null when none. (Defined with the dwarves' sleep, which knows houses.)
    HouseItem* FindFreeBed();
    // Whether a dwarf other than this one has satiety below 3.
    bool IsAnyOtherDwarfHungry(const Worker* worker) const;
    // Whether no dwarf outside activity 16 holds the bed at the cell as its sleeping place.
    bool IsBedFreeAt(const CellPos& cell) const;

    // ---- Fighting, danger and fleeing ----

    // ---- The job manager's cadences, assignment and queries ----
    // The block type (its id) of the first job at the cell with a type whose placeResource builds
    // a block that has the property (without false) or lacks it (without true); properties past
    // the table count as absent. -1 when no job matches.
    int32_t FindJobBlockTypeByProperty(const CellPos& cell, int32_t property, bool without) const;
    // Seconds between two assignment passes, two job upkeeps and two zero-weight notices.
    static constexpr float kAssignmentInterval = 0.15f;
    static constexpr float kUpkeepInterval = 1.0f;
    static constexpr float kNoticeInterval = 60.0f;
    // The kind of the notice that a category weight of the current preset is 0.
    static constexpr int32_t kZeroWeightNotice = 32;
    // The recent craft products keep at most this many entries.
    static constexpr size_t kRecentProductsMax = 20;
    // Dropped items beyond this candidate index get the overflow mark; marked items come back
    // only after a run of fewer than kOverflowReturnBelow candidates, at most
    // kOverflowReturnBudget per run.
    static constexpr int32_t kOverflowIndex = 1000;
    static constexpr size_t kOverflowReturnBelow = 500;
    static constexpr int32_t kOverflowReturnBudget = 50;
    // Where the notices of the job manager go (kind, cell); none set: they go nowhere.
    using NoticeHook = void (*)(int32_t kind, const CellPos& cell);
    static void SetNoticeHook(NoticeHook hook);
    // Whether a living fish stands on one of the pond's cells; none set: no pond holds a fish.
    using PondFishHook = bool (*)(const BlockWaterPond& pond);
    static void SetPondFishHook(PondFishHook hook);

    // The update without the assignment pass and the job upkeep: both enable flags are off for
    // the one call.
    void UpdateWithoutAssignment(float dt);
    bool IsAssignmentEnabled() const { return m_assignmentEnabled; }
    bool IsStorageRefreshEnabled() const { return m_storageRefreshEnabled; }
    float GetAssignmentTimer() const { return m_assignmentTimer; }
    float GetStorageTimer() const { return m_storageTimer; }
    float GetSiegeHintCooldown() const { return m_siegeHintCooldown; }
    void SetSiegeHintCooldown(float seconds) { m_siegeHintCooldown = seconds; }
    // The job upkeep of the once-a-second step: drops assignees that stopped, keeps holds and
    // waits, removes jobs whose reason went away and puts blocked ones on hold.
    void UpkeepTasks();
    // The colony's dwarves, each once a frame (the object manager leaves their update to this).
    void UpdateWorkers(float dt);
    // The copies of other players' dwarves, each once a frame by index, after the colony's: a copy
    // that lives and stands in the scene runs its copy update (it follows its owner); a dead,
    // removed or destroyed one leaves the list (the last one takes its place).
    void UpdateRemoteWorkers(float dt);
    // The hunters' step of a pass: each dwarf with a "hunter" value marks the nearest living
    // animal at least as far as the previous hunter's.
    void UpdateHunters();

    // The assignment pass: rebuilds and sorts the candidates, then hands each free dwarf at
    // most one piece of work, in candidate order.
    void AssignTasks();
    void CollectCandidates();
    // The carrier creatures' share of the pass (AIManagerCarriers.cpp): each free carrier is
    // offered the nearest unclaimed, ready, landed item of its collect state whose wait has run
    // more than 20 s (the offer stops the wait) and whose resource is below the stock cap.
    void OfferDropsToCarriers();
    // The skill a job trains and is judged by; 0 for none.
    static int32_t GetTaskSkill(const CharTask& job);
    // Whether the dwarf may take the job as far as specialists are concerned; may reserve the job
    // for a specialist (then false).
    bool CheckSkillReservation(ITaskWorker* dwarf, CharTask* job);
    // Adds one dwarf job candidate to the pass being collected; key = distance + skill bonus.
    void MakeCandidate(ITaskWorker* dwarf, CharTask* job, bool carried, int32_t distance, const CellPos& storage,
                       int32_t skillBonus);
    // The cells of the devices that serve a craft order of the workplace kind, appended; true
    // when one was found.
    bool FindWorkplaceCells(int32_t kind, std::vector<CellPos>& cells) const;
    // The placed devices of the workplace kind that serve craft orders: revealed and not switched
    // off; empty when none stands (or without a world).
    std::vector<ItemEntity*> FindDevicesOfKind(int32_t kind) const;
    // The products of the last craft orders served, newest first, for the whole program.
    static std::vector<int32_t>& RecentVoduvProducts();
    const std::vector<TaskCandidate>& GetTaskCandidates() const { return m_taskCandidates; }
    // The dwarf as the job system sees it (null for null).
    static ITaskWorker* AsTaskWorker(Worker* worker);

    // Queries over the dwarves and jobs.
    // Stock count plus the units the dwarves carry or bring into stock; 0 for an unknown resource.
    int32_t CountResourceAvailable(int32_t resource) const;
    // Dwarves busy in the priority category.
    int32_t CountWorkersInCategory(int32_t category) const;
    // Active jobs whose type has a bit of the mask.
    int32_t CountActiveTasks(uint32_t mask) const;
    // The first dwarf whose cell is the cell, or null.
    Worker* FindWorkerAtCell(const CellPos& cell) const;
    // True when the index is valid and the stock or the shared store has some, or a dwarf in
    // play carries one.
    bool IsResourceObtainable(int32_t resource) const;
    // An active job of exactly the type at the cell or one of its four neighbours.
    bool HasTaskNear(const CellPos& cell, uint32_t type) const;
    // Marks that the job's collecting found no way to the stock (null is ignored).
    static void MarkCollectBlocked(CharTask* job);
    // The first dwarf other than the excluded one that stands still, in play, at the cell.
    Worker* FindIdleCreatureAt(const CellPos& cell, const Worker* excluded) const;
    // Whether another dwarf walks or climbs the same way on the next cell ahead of the dwarf,
    // within its width (height when climbing); a dwarf beside it in its own cell does not count.
    bool IsBlockedAhead(const ITaskWorker* dwarf) const;
    // Queries over the dwarves and the creatures (dwarves/JobManagerDwarfServices.cpp).
    // Dwarves alive or with an attached mob, not dead and not held.
    int32_t CountDwarvesInPlay() const;
    // The dwarf panel's count: dwarves alive or with an attached mob and without a specialisation
    // (monk kind), in play or waiting to respawn.
    int32_t CountPanelDwarves() const;
    // Living dwarves, not held, none of whose behaviours is a hero.
    int32_t CountDwarvesWithoutHero() const;
    // False when a bed of a built house stands at the cell and a dwarf not asleep owns it.
    bool IsBedFree(const CellPos& cell) const;
    // Dwarves in play whose attack target is the entry.
    int32_t CountDwarvesTargeting(const IEnemyBase* entry) const;
    // The first creature, other than the excluded one and in play, standing at the cell or
    // escaping to it along a path of two points or more; null when none.
    AI* FindCreatureBoundFor(const CellPos& cell, const AI* excluded) const;
    // The dwarf a click at the point (world units) selects: the nearest living dwarf-type entry
    // of the attackable registry within 60 units; null when none.
    AI* FindDwarfNearPoint(const vec2f& point) const;
    // Flips the order mark of the registry's creature with the id (not for type codes 8192 and
    // 1062, nor a dead one); a mark taken away also takes it from the dwarves attacking it.
    void ToggleCreatureMark(uint64_t id);
    // The first fighting creature at the cell in the registry's order, other than the excluded
    // object and in play; with restingOnly only one standing (movement state 0 or 11). Null when
    // none.
    AI* FindEnemiesAtCell(const CellPos& cell, const GameObject* excluded = nullptr, bool restingOnly = false) const;
    // The cells of the living monsters of the registry, for the pass's hostile test of drops.
    void CollectHostileCells(std::vector<CellPos>& out) const;

    // Storage paths (dwarves/JobManagerStoragePaths.cpp). The dwarves' searches to the storages
    // and the jobs' searches from the storages wait in two holders, stepped at the end of every
    // update (the dwarves' first); the job holder steps at most "pathcalcwarehousesmax" + 1
    // searches a frame.
    PathCalcContainer& GetWorkerPathRequests() { return m_workerPathRequests; }
    PathCalcContainer& GetTaskPathRequests() { return m_taskPathRequests; }
    // Whether a storage search of the dwarf is still running.
    bool HasPendingWorkerPathRequest(const Worker* worker) const;
    // Ends the running storage searches of the job, of the dwarf, or all of them (their results
    // are dropped).
    void CancelTaskPathRequests(const CharTask* task);
    void CancelWorkerPathRequests(const Worker* worker);
    void CancelAllPathRequests();
    // The hidden dwarf that is the mover of the jobs' storage searches: never listed, not in the
    // registry of attackable objects, not updated; made on first use for the world in use (made
    // anew, its searches ended, when the world changed). Null without a world.
    Worker* GetTemplateWorker();
    // The storages the upkeep, the pass and the dwarves' own searches work with: on a client of the
    // second network layer (the hosting machine's included) the home object alone, when it stands;
    // otherwise the cells of the world's warehouses whose cell is not hidden, in the world's order.
    static void CollectStorageCells(const class World& world, std::vector<CellPos>& out);
    // The home object of a client of the second network layer: this machine's own shared
    // warehouse (the placed entity with the property "hearthlink_warehouse" that no other machine
    // controls); null before it is built and outside such a game.
    static const class ItemEntity* FindHomeObject(const class World& world);
    // Whether the job places the shared warehouse ("hearthlink_warehouse") on a client of the
    // second network layer whose home object is not built: such a job needs no storage to fetch
    // from (the client has none yet).
    static bool PlacesMissingHomeObject(const CharTask& job);
    // A build, replace or device job that is active, has fewer path results than there are
    // storages and no search running gets one search from each storage (nearest first, the list
    // sorted in place) to its cell, the template dwarf as mover; each result joins the job's paths.
    // False when nothing was requested.
    bool RequestTaskStoragePaths(CharTask& job, std::vector<CellPos>& storages);

    // ---- Orders, job hold and removal, services and the job list's record ----
    // Drops the links between the manager's records and a dwarf: its current job, the first job
    // of the list it works and the first dropped item it claimed.
    void ReleaseWorker(ITaskWorker* worker);
    // Takes the dwarf that died first (the smallest positive death number) out of the dwarf list;
    // the others keep their order. Nothing when no dwarf has died.
    void RemoveEarliestDead();
    // Counts the levels gained in a level whose mode value is 1.
    void OnLevelUp(int32_t oldLevel, int32_t newLevel);
    int32_t GetLevelUpCount() const { return m_levelUpCount; }
    // One record of the crafting queue: an item ordered and not yet crafted; the assignment pass
    // turns it into crafting jobs whose objectId is the group.
    struct VoduvOrder
    {
        // The recipe's workplace property.
        int32_t workplace = 0;
        // The product; -1 when its definition is missing.
        int32_t resource = -1;
        // Craft time in seconds.
        float time = 0.0f;
        float progress = 1.0f;
        uint64_t group = 0;
        // 0: its crafting jobs are of type 0x100; 1: of type 0x8000.
        uint8_t started = 0;
        // The record's word behind the started flag; 0 when queued.
        int32_t value = 0;
    };
    const std::vector<VoduvOrder>& GetVoduvOrders() const { return m_voduvOrders; }
    std::vector<VoduvOrder>& GetVoduvOrders() { return m_voduvOrders; }
    // The values of the job list's record that the manager keeps beside its lists (the dwarf
    // counter is the recorded count of living dwarves, GetRecordedWorkerCount).
    struct RecordCounters
    {
        int32_t savedInt = 0;
        // The last dug cell record: pending flag, cell and dwarf (not owned).
        uint8_t lastDugPending = 0;
        CellPos lastDugCell{0, 0};
        Worker* lastDugWorker = nullptr;
        int32_t secondSavedInt = 0;
        int32_t reviveCount = 0;
        // Seconds until a new dwarf arrives.
        float respawnCountdown = 0.0f;
        int32_t dwarfNumberCounter = 0;
        int32_t deathCounter = 0;
        // The time of saving read from the file (0 when the file has none).
        int32_t saveTime = 0;
    };
    RecordCounters& GetRecordCounters() { return m_record; }
    const RecordCounters& GetRecordCounters() const { return m_record; }
    // Reads the job list's record in the layout of the file's version (FileUtils::GetLoadVersion)
    // into this fresh manager: the player's presets file, the jobs (shear, free and device-service
    // jobs dropped, a relight kept only while its light is out), the dwarves (a dead one that does
    // not wait to respawn is released again), the last dug cell, the counters, the crafting queue
    // and the creature block. False at the first read that fails; what was read until then stays.
    // Every count is checked against what remains of the stream before anything is made for it.
    bool LoadState(IByteStream& stream);
    // The dwarf's own part of its entry in the record, after its name. Until the dwarves keep a
    // saved state of their own it writes and reads nothing; the dwarf's record installs itself
    // here. Null restores the default.
    using WorkerStateIo = bool (*)(IByteStream& stream, Worker& worker);
    static void SetWorkerStateIo(WorkerStateIo save, WorkerStateIo load);
    // Empties the dwarf list (the dwarves stay in the world) and the candidate records.
    void ClearDwarfLists();
    // Takes every listed dwarf off the lists and out of the scene at once and deletes it, while
    // this manager and the other managers of its world still stand: a world read over a running
    // one brings its own dwarves, under the same ids.
    void DeleteWorkers();

    // Orders (AIManagerOrders.cpp). Each answers the listed job or null; see the dig orders above.
    // A type 1 job that takes the water block out of the cell (back layer), validated.
    CharTask* AddGatherWaterTask(const CellPos& cell);
    // AddDigEntityTask for the placed entity of the network id; null for 0 or an unknown id.
    CharTask* AddDigEntityTask(const CellPos& cell, uint64_t entityId);
    // Plain jobs added unless present: fishing (16), relight (8), serving a device (0x20000, with
    // the device's resource and demand).
    CharTask* AddFishingTask(const CellPos& cell);
    CharTask* AddBurnLightTask(const CellPos& cell);
    CharTask* AddDeviceServiceTask(const CellPos& cell, int32_t resource, int32_t serviceValue);
    // Checks the listed job at the index (nothing outside the list): a job whose cell is not ready
    // goes on hold with the readiness code (not while a drag is in progress: its end holds it),
    // a ready one updates its group; the hints "SiegeModeEnabled" (siege mode, outside the colony
    // area, 5 s apart), "NotReadyCollect" and "TaskDisabled" (its category weighs 0) at its cell,
    // the last two with a hold time of 1.0 s.
    void ValidateTask(int32_t index);
    // Whether the cell is protected in siege mode: IsShelterCell.
    bool IsInColonyArea(const CellPos& cell) const { return IsShelterCell(cell); }
    // Told by the world input while a drag creates jobs.
    void SetDragInProgress(bool on) { m_dragInProgress = on; }
    // Counts the siege hint's cool-down down; the manager's update calls it every frame.
    void CountDownOrderTimers(float dt);
    // The dwarf's dig work notes the cell it dug (saved with the record); a "spawn_resource" block
    // standing there afterwards is ordered dug again.
    void NoteDugCell(const CellPos& cell, Worker* worker);
    // The world click's build: build jobs at the cell cancelled; a "water" resource gets a type 2
    // job in the back layer without placement test, listed. Null otherwise.
    CharTask* AddBuildTaskDirect(int32_t x, int32_t y, int32_t resource);
    // Whether the build job may be worked now: its resource is valid and some unit exists (stock
    // and shared store, else carried by a dwarf on a build job, else a ready drop), no other build
    // job at the cell is of its block or layer kind, and the world accepts its block beside the
    // last other build job's block.
    bool CanStartBuild(const CharTask& job);

    // Hold, removal and world hooks (AIManagerJobs.cpp).
    // Collects the job's group (jobs on 4-neighbouring cells, dig jobs only on hidden or water
    // cells) and either shows it alive (some member active: hold marks cleared, keepMarker 1, hold
    // time renewed) or lets it go (keepMarker 0). Null is ignored.
    // Members of a group let go are appended to letGo when given.
    void UpdateJobGroup(CharTask* job, std::vector<const CharTask*>* letGo = nullptr);
    // The group walks kept while it is open (the assignment pass opens it while it collects its
    // candidates, where only its own holds change jobs and nothing changes a cell): an update of a
    // job of a kept group reads the members found then instead of walking the group again. A
    // change of the list or of a cell (OnCellChanged, OnCellFlagsCleared) forgets them.
    GroupWalkMemory& GetGroupWalks() { return m_groupWalks; }
    // Moves a job to another cell (a job that follows a creature); listed or not. Null is ignored.
    void MoveTask(CharTask* job, const CellPos& cell);
    // A block changed at the cell: build and replace jobs whose paths pass it lose their paths;
    // jobs within squared distance 5 (dig jobs only on hidden or water cells) become active, held
    // ones losing their paths, and update their groups.
    void OnCellChanged(const CellPos& cell);
    // A crashed block: for a workplace block its crafting jobs at the cell go, and when no other
    // workplace of the first queued workplace kind it serves remains, that kind's queue records
    // go with their ingredients refunded.
    void OnBlockRemoved(const CellPos& cell, int32_t blockType);
    // Gives back the ingredients of count crafts of the resource's recipe: per distinct
    // ingredient count x entries / produce count (a produce count below 1 becomes 1).
    void RefundVoduv(int32_t resource, int32_t count);
    // Every dwarf aborts its job and the job list is emptied.
    void ClearAllTasks();
    // The world cleared cell flags: a revealed cell (0x2) tells the host in a client's game
    // (message 60: the byte 60, then x and y as 32-bit integers).
    void OnCellFlagsCleared(const CellPos& cell, uint16_t flags);
    // Message 60 for the cell, as written.
    static std::vector<uint8_t> CellRevealedMessage(const CellPos& cell);
    // Shows the respawn countdown on the HUD while one runs (whole seconds, each change once) and
    // hides it once when none runs. Stand-in until the dwarves keep their own countdowns: the
    // manager's countdown alone counts.
    void UpdateRespawnCountdown();
    int32_t GetShownCountdown() const { return m_shownCountdown; }

    // Services (AIManagerServices.cpp).
    // Appends count crafting-queue records of the resource's recipe (none without one): time 5 s
    // per ingredient entry, divided by (produce count - 5) above 5; a fresh random group each.
    void AddVoduvOrders(int32_t resource, int32_t count, uint8_t started);
    // The crafting panel cancels a crafting job (0x100 or 0x8000): the job goes; with all, every
    // queue record of its product goes with its jobs (not one whose job a dwarf is carrying to its
    // workplace). A started job gives the units back, another refunds the crafts.
    void CancelVoduvJob(CharTask* job, bool all);
    // Queue records of the resource with the started flag clear (set).
    int32_t CountVoduvOrders(int32_t resource) const;
    int32_t CountVariantVoduvOrders(int32_t resource) const;
    // Whether the creature is one of the listed dwarves.
    bool IsWorker(const AI* creature) const;
    // The nearest other dwarf, not player controlled, in the movement state within the radius
    // (cells); null when none.
    Worker* FindNearestDwarfInState(const ITaskWorker* dwarf, int32_t radius, int32_t state) const;
    // A dwarf on its way to unload (activity 15) looks for work at once: the assignment pass runs at
    // the next frame.
    void WakeIdleDwarves();
    // In biome games, a dwarf at the cell near (squared distance 36) an active grave point wakes
    // it: the grave count grows (at most 4) and that many "zombie_boost" creatures rise there,
    // message 55 tells the peers, and the point goes out. Elf points come with the world's list
    // of them.
    void CheckAmbush(const CellPos& cell);
    int32_t GetGraveCount() const { return m_graveCount; }
    // Message 55 (a grave) or 56 (an elf point) for the cell, as written.
    static std::vector<uint8_t> AmbushMessage(uint8_t id, const CellPos& cell);

    // Build completion (dwarves/JobManagerDwarfServices.cpp, beside the dwarves).
    // The dwarf's dig work at a replace job's cell: when the dwarf carries the job's resource and
    // the world's replace test accepts its block against the block of the job's layer, that
    // block's drops are rolled (into the dwarf's hands while it holds fewer than three units, the
    // rest dropped at the cell), "World_CrashBlock" is raised and the layer is cleared.
    void TakeOutReplacedBlock(Worker* dwarf, const CellPos& cell);
    // The dwarf's build work on arrival (build jobs, and replace jobs whose new block lacks
    // "can_replace"): a carried unit (or the shared warehouse resource) that the world accepts at
    // the cell is built there; the dwarf's job is removed and the cell's change told in any case.
    void FinishBuild(Worker* dwarf, const CellPos& cell);
    // The end of a replace job whose new block has "can_replace": a carried unit becomes the front
    // block (the world's build) or, in the back layer, the matched wall with "build_block"
    // experience, and a block tells the quests (event 1); the neighbour masks are refreshed and
    // the dwarf's job removed in any case.
    void CompleteBuild(Worker* dwarf, const CellPos& cell);
    // Before a block goes into the cell: the other dwarves in the way (on the cell, or covering
    // more than four times their width of its box) are sent out of it, and true; else a living
    // attackable creature standing there is told to "escape", and true; else false.
    bool ClearCellForBuild(const CellPos& cell, Worker* dwarf);

    // Lights (AIManagerJobs.cpp). A light (or switch) at the cell goes out (a relight task, flag
    // 0x40, its static light record taken out) or is lit again (flag cleared, a light record for a
    // "light" block); the light tree is rebuilt. Nothing for other blocks or a door.
    void SetLightState(int32_t x, int32_t y, bool lit);
    // Elf points woken so far (CheckAmbush).
    int32_t GetElfCount() const { return m_elfCount; }
    // A peer's message 55 (a grave point) or 56 (an elf point), as AmbushMessage writes it: the
    // point at its cell goes out without releasing anything here. False, and nothing changed, for
    // a message of another length or id, a cell outside the grid or no active point there.
    bool ApplyAmbushMessage(const uint8_t* data, size_t size);

    // Services for the dwarves and the buildings (dwarves/JobManagerDwarfServices.cpp).
    // The attacked dwarf's call for help: every other dwarf within the radius (cells) that is not
    // player controlled, in play and able to fight takes the attacker as its target and fights
    // it; defenders must be standing against the kinds 0x4000 and 3081 and not be busy (25, 26,
    // 16), guards must have stood (state 0 or 30) for 3 s. Never for the attacker kind 35848.
    void CallDefenders(Worker* attacked, IEnemyBase* attacker, int32_t radius);
    void CallGuards(Worker* attacked, IEnemyBase* attacker, int32_t radius);
    // A rebuilt house: dwarves whose bed stands at one of its bed cells take that bed object; a
    // dwarf without a bed whose home cell is a bed cell takes that bed and forgets the cell.
    void RelinkBeds(House* house);
    // Every dwarf with a bed takes the bed object now found at its bed's cell.
    void RelinkAllBeds();
    // A bed at the cell burnt or crashed: its owners lose it, a sleeper wakes.
    void OnBedRemoved(const CellPos& cell);
    // A monster wave or an enemy portal: every dwarf in play starts its alarm reaction.
    void AlarmDwarves();
    // The best free training device of the skill for the dwarf at the cell: nearest, less 30
    // squared cells per unit of its "efficiency"; the earlier on ties; null when none qualifies.
    ItemEntity* FindTrainingDevice(int32_t skill, const CellPos& cell, const Worker* dwarf) const;
    // Passes a click at the point (world units) to every object within "pointandclickradius"
    // cells that takes clicks (the object itself, else its first behaviour that does); true when
    // one took it.
    bool DispatchPointAndClick(const vec2f& point);
    // Where the job manager's quest events go (event, parameters); none set: nowhere.
    using QuestEventHook = void (*)(int32_t event, const std::vector<int32_t>& parameters);
    static void SetQuestEventHook(QuestEventHook hook);

    // ---- Creature orders: shearing, catching and freeing ----
    // The player's orders on a creature of the attackable registry, by its network id: a creature
    // without an order gets it (its order mark and a job at its cell: shear only for a creature
    // that can be sheared, which then stands still); a second order takes it back (the jobs at its
    // cell, or its freeing job, and the mark). Nothing for an unknown id.
    void OrderShear(uint64_t id);
    void OrderCatch(uint64_t id);
    void OrderFree(uint64_t id);

    // ---- Dwarf creation, the creatures' base record and the job marks ----
    // The name text of a dwarf drawn while the name list it would take its name from is empty.
    static constexpr const char* kNamelessWorker = "Who am I?";
    // A colony dwarf of this player (AIManagerCreate.cpp): the kind's creature definition must
    // carry "params/ai" "worker" exactly, else null and nothing is made. The dwarf reads its
    // definition, takes a queued lobby record or one random skill at 10, stands on the cell, takes
    // the running dwarf number, joins the dwarf list and gets its starting kit (helmet and clothes
    // outside biome games, never the same helmet twice in a row while there is a choice; a weapon
    // and second clothing always), each item added to the stock and then equipped. When the
    // living dwarves then outnumber the recorded count, the count grows by one and every available
    // dwarf reacts. Outside biome games a dwarf without a name of its own draws one from the list
    // of its gender. The world reveals radius 5 around the cell. The object manager owns it.
    Worker* CreateWorker(const String& kind, const CellPos& cell, bool start);
    // The local replica of another player's dwarf ("worker_female" for female 1, else "worker"):
    // a remote dwarf with the network id, colour and owner; a name index other than -1 is kept.
    // It joins the remote dwarf list and stands on the cell; this manager updates it (its copy
    // update, never the colony dwarf's). Null without the kind's definition.
    Worker* SpawnWorker(bool female, const CellPos& cell, uint64_t id, const Color3i& colour, int32_t owner, bool start,
                        int32_t nameIndex);
    const std::vector<Worker*>& GetRemoteWorkers() const { return m_remoteWorkers; }
    // The colony's list of the cells other players' machines reported (message 60), in arrival
    // order. Held to kMaxPeerCells: a peer that never stops cannot grow it without end.
    static constexpr size_t kMaxPeerCells = 65536;
    const std::vector<CellPos>& GetPeerCells() const { return m_peerCells; }
    // Appends a reported cell; false, nothing kept, once the list is full.
    bool AddPeerCell(const CellPos& cell)
    {
        if (m_peerCells.size() >= kMaxPeerCells)
            return false;
        m_peerCells.push_back(cell);
        return true;
    }
    // Takes a replica out of the remote list (its destructor and a peer's leaving call it).
    void RemoveRemoteWorker(Worker* worker);
    // The starting helmet chosen last (a resource index; -1 for none).
    int32_t GetLastStartingHelmet() const { return m_lastStartingHelmet; }
    // What the creation remembers of a replica that the dwarf itself does not keep yet: its owner,
    // colour and start flag, in the remote list's order. Stand-in until the dwarf's remote copy
    // keeps them (the dwarves' network part).
    struct RemoteWorkerInfo
    {
        const Worker* worker = nullptr;
        int32_t owner = 0;
        Color3i colour{255, 255, 255};
        bool start = false;
    };
    const RemoteWorkerInfo* FindRemoteInfo(const Worker* worker) const;
    // A queued dwarf record of the older multiplayer lobby that a biome game hands to its next new
    // dwarf: id, name and skills. The lobby's layer fills the queue; the creation takes one at
    // random and releases it.
    struct QueuedDwarf
    {
        int32_t id = 0;
        std::string name;
        std::vector<std::pair<std::string, float>> skills;
    };
    std::vector<QueuedDwarf>& GetLobbyQueue() { return m_lobbyQueue; }

private:
    // Calls visit(entity, cell) for each device that FindDevicesOfKind lists, in the world's order.
    template <class Visit>
    void VisitDevicesOfKind(int32_t kind, Visit&& visit) const;
    // The job list's changes, which keep the index by cell.
    void ListJob(const Ref<CharTask>& job);
    // Takes the job at the index out; the last job moves into its slot.
    void UnlistJobAt(size_t index);
    // The index by cell, made again first if a change of the list went past it.
    JobCellIndex& TaskCells() const;
    // Whether the job is in the list (by its list index).
    bool IsListed(const CharTask* job) const;
    CharTask* AddTask(const CellPos& cell, uint32_t type, int32_t layer, int32_t removeBlock, ItemEntity* entity);
    CharTask* AddReplaceTask(const CellPos& cell, int32_t resource, bool front);
    void OrderReplaceSelection(std::vector<SelectedCell>& cells, bool front);

    // The dwarf list, and the same dwarves as the job system sees them: both change together
    // (AddWorker, RemoveWorker, ClearDwarfLists), so an index names the same dwarf in each.
    std::vector<Worker*> m_workers;
    std::vector<ITaskWorker*> m_taskWorkers;
    // The dwarves' cells, built on the next question after a change (IsLivingWorkerNear).
    mutable WorkerCellIndex m_workerCells;
    std::vector<Ref<Candidate>> m_candidates;
    int32_t m_recordedWorkers = 0;
    std::vector<Ref<CharTask>> m_tasks;
    // The listed jobs by cell; every change of m_tasks goes through ListJob and UnlistJobAt (or
    // rebuilds it). Mutable: a query may bring it up to date.
    mutable JobCellIndex m_taskCells;
    GroupWalkMemory m_groupWalks;
    int m_workerValueResets = 0;
    bool m_siegeMode = false;
    TaskPresets m_presets;
    std::vector<std::string> m_maleNames;
    std::vector<std::string> m_femaleNames;
    std::vector<Ref<Wish>> m_wishes;
    std::array<int32_t, 3> m_clouds{-1, -1, -1};

    // ---- Movement, path neighbours, passability and transport ----
    bool m_portalsOpenToSteered = false;

    // ---- Digging, animation choice, drawing and speech ----
    CellPos m_lastDugCell{0, 0};
    Worker* m_lastDigger = nullptr;

    // ---- The saved record, death and the ghost ----
    float m_arrivalCountdown = 0.0f;
    int32_t m_deadWorkers = 0;
    std::array<int32_t, kOnTheWayCounts> m_onTheWay{};
    float m_callCountdown = 0.0f;

    // ---- Carrying, hauling and crafting ----

    // ---- Hunger, sleep and wishes ----

    // ---- Fighting, danger and fleeing ----

    // ---- The job manager's cadences, assignment and queries ----
    void RunAssignmentStep();
    // The candidate steps of one free dwarf.
    void CollectDwarfCandidates(ITaskWorker* dwarf, int32_t category, const std::vector<CellPos>& storages);
    // The list positions of the jobs that were open to offers (active, not dropped, not a mark of
    // a drag in progress) when they were last gathered: the pass's steps close jobs but open
    // none, so each dwarf walks these instead of the whole list. A change that may open a job or
    // change the list moves the list stamp, and the next walk reads the whole list from there.
    void GatherOpenJobs();
    template <class Visit>
    void ForEachOfferedJob(bool everyJob, Visit&& visit);
    std::vector<uint32_t> m_openJobs;
    uint64_t m_jobListStamp = 0;
    uint64_t m_openJobsStamp = ~0ull;
    // EvaluateJobCost with the portal cells and the dwarf's smallest distance to one of them (-1
    // without portals) given: the pass reads them once, not once for each of its jobs.
    bool EvaluateJobCost(ITaskWorker& dwarf, CharTask& job, const std::vector<CellPos>& collectPoints,
                         const std::vector<CellPos>& portals, int32_t nearestPortal);
    // The dwarf's smallest distance to one of the portal cells; -1 without portals.
    static int32_t NearestPortalDistance(const ITaskWorker& dwarf, const std::vector<CellPos>& portals);
    // largest holds, per category, the largest cost among the jobs of the drawn category (and the
    // extinguish jobs) that the dwarf may take; the nearby jobs of other categories do not count.
    void CollectDroppedForDwarf(ITaskWorker* dwarf, int32_t category, const std::array<int32_t, 9>& largest);
    void CreateCraftingJobs();
    void SortCandidates();
    // Fades a dropped item whose resource is at the cap; true when it did.
    static bool FadeAtCap(DynamicEntity& item, int32_t cap);
    // Lets every candidate entry naming the dwarf go (a dwarf leaving).
    void DropTaskCandidatesOf(const ITaskWorker* dwarf);

    std::vector<TaskCandidate> m_taskCandidates;
    // The last pass's records while a pass runs (the published list is empty then): the new
    // records overwrite them in place, so that a record naming the same job or item as before
    // changes no reference count. Empty between passes.
    std::vector<TaskCandidate> m_formerCandidates;
    // The candidates are ordered by (key, anchor, row, build position): the anchor is the build
    // position, except that an upper dig job takes the key and anchor of the dig job below it.
    // A sort entry is small, so that the sort moves little: the key (biased, so that unsigned
    // order is the signed one) and the build position, whose top bit marks an entry that took
    // another's place; the anchors of those are kept by build position (m_entryAnchors).
    struct SortEntry
    {
        uint32_t key;
        uint32_t index;
    };
    static constexpr uint32_t kMovedEntry = 0x80000000u;
    struct DigEntry
    {
        int32_t y;
        int32_t x;
        uint32_t index;
        // The (biased) key and anchor the entry sorts by: its own, or those of a job below.
        uint32_t key;
        uint32_t anchor;
    };
    // A run of equal keys that holds a moved entry is sorted by these.
    struct TieEntry
    {
        uint32_t anchor;
        int32_t y;
        uint32_t index;
    };
    std::vector<SortEntry> m_sortEntries;
    std::vector<SortEntry> m_sortEntriesScratch;
    std::vector<DigEntry> m_digEntries;
    // The anchor of each moved entry, by build position (read only for entries marked moved),
    // and the row of each candidate's cell, by build position: a tied run reads both in place.
    std::vector<uint32_t> m_entryAnchors;
    std::vector<int32_t> m_seedRows;
    std::vector<TieEntry> m_tieEntries;
    void OrderTiedRuns();
    // The settled rows of the sorted dig entries: a row and its first and end settled cell.
    std::vector<std::array<int32_t, 3>> m_digRows;
    // What the pass reads of a dropped item that no dwarf's step changes, read once per pass.
    // What the pass reads of a drop, once: every dwarf tests every drop, and the drops are apart
    // in memory. The collect state and the overflow mark are copies that the pass changes together
    // with the item's own (it is the only one that changes them while it runs).
    struct DropView
    {
        DynamicEntity* item;
        const class VoduvResource* resource;
        CellPos cell;
        int32_t collectState;
        bool overflow;
        // Whether the item lists dwarves that must not collect it.
        bool hasExcluded;
        bool fresh;
        bool atCap;
        bool linkedBlocked;
        bool hostileNear;
        // None of the flags above is set, the collect state is 0 and the resource is no
        // equipment: nothing but the dwarf's own tests can pass the drop over (no step of the
        // pass changes that).
        bool plain;
        // What the drop's value takes off its key.
        int32_t valueBonus;
    };
    std::vector<DropView> m_dropViews;
    // Whether some view was read with an overflow mark or at its resource's cap: the drops' own
    // upkeep in the dwarves' steps (returning marks, fading) may have work then.
    bool m_dropsNeedUpkeep = false;
    std::vector<CellPos> m_hostileCells;
    void ReadDropViews(class World& world);
    // The once-a-second step's storage-path part: the template dwarf takes the colony's swimming
    // ability.
    void RefreshTemplateAbilities();
    // The template dwarf and the holders go, the holders' searches ended first (the destructor).
    void ReleaseStoragePathState();
    PathCalcContainer m_workerPathRequests;
    PathCalcContainer m_taskPathRequests;
    std::unique_ptr<Worker> m_templateWorker;
    std::vector<CellPos> m_upkeepStorages;
    // Why the free dwarves of a pass got no job, counted only while the debug log is on: the
    // jobs each one passed over by the first test that refused them, and its candidates the
    // hand-out let go. One tally a free dwarf, in the order of m_freeDwarves.
    struct IdleTally
    {
        int32_t jobs = 0;
        int32_t undrawn = 0;
        int32_t notOpen = 0;
        int32_t otherKind = 0;
        int32_t refused = 0;
        int32_t reserved = 0;
        int32_t noWay = 0;
        int32_t offered = 0;
        int32_t full = 0;
        int32_t streak = 0;
        int32_t nearer = 0;
    };
    std::vector<IdleTally> m_idleTallies;
    IdleTally* TallyOf(const ITaskWorker* dwarf);
    // The debug log's line for each free dwarf that stood idle a while and got no job.
    void LogIdleDwarves();
    // The debug log's line for each dropped item that no dwarf may collect, and why.
    void LogUncollectedDrop(const DynamicEntity& item, const DropView& view);
    // Scratch lists of the pass, kept for their capacity.
    std::vector<ITaskWorker*> m_freeDwarves;
    std::vector<int32_t> m_presentCategories;
    std::vector<CharTask*> m_chosenJobs;
    std::vector<CellPos> m_storageCells;
    std::vector<CellPos> m_portalCells;
    std::vector<const ITaskWorker*> m_usedDwarves;
    std::vector<const CharTask*> m_takenBuildJobs;
    std::vector<size_t> m_orderIndices;
    std::vector<CellPos> m_workplaceCells;
    // The held jobs of the current upkeep whose group was let go: a group let go stays so while
    // the upkeep removes its members, so it is collected once.
    std::vector<const CharTask*> m_groupsLetGo;
    // Counts the upkeeps: a job let go in this one carries it in letGoRound.
    uint32_t m_upkeepRound = 0;
    Ref<CharTask> m_collectProbe;
    int32_t m_overflowBudget = 0;
    size_t m_previousCandidates = 0;
    float m_assignmentTimer = kAssignmentInterval;
    float m_storageTimer = 0.0f;
    float m_noticeTimer = 0.0f;
    float m_siegeHintCooldown = 0.0f;
    bool m_assignmentEnabled = true;
    bool m_storageRefreshEnabled = true;
    // The candidates as the collecting steps build them: a small seed each, in build order (its
    // position is the candidate's sort entry index), made into the full record only in sorted
    // order. A seed's source is a drop view's position, or with kJobSeed a job seed's.
    struct CandidateSeed
    {
        ITaskWorker* dwarf;
        uint32_t source;
        int32_t key;
    };
    struct JobSeed
    {
        CharTask* job;
        CellPos cell;
        CellPos storage;
        int32_t skillBonus;
        uint8_t carried;
    };
    static constexpr uint32_t kJobSeed = 0x80000000u;
    void AddCandidateSeed(ITaskWorker* dwarf, uint32_t source, int32_t key, const CellPos& cell, bool dig);
    std::vector<CandidateSeed> m_candidateSeeds;
    std::vector<JobSeed> m_jobSeeds;

    // ---- Orders, job hold and removal, services and the job list's record ----
    int32_t m_levelUpCount = 0;
    // The dwarf entries of the record (dwarves/JobManagerDwarfList.cpp): the count, then each
    // dwarf's name and own state.
    bool SaveWorkerEntries(IByteStream& stream) const;
    // Reads the count and the entries; read gets one slot per entry in record order (null for a
    // dwarf released again). False at the first failed read.
    bool LoadWorkerEntries(IByteStream& stream, std::vector<Worker*>& read);
    // Whether some listed dwarf waits to respawn.
    bool AnyWorkerWaitingToRespawn() const;
    // The creature manager's block of the record (creatures/JobManagerCreatures.cpp).
    static bool SaveCreatureBlock(IByteStream& stream);
    static bool LoadCreatureBlock(IByteStream& stream);
    // Appends the kept jobs; each kept job's worker index (its dwarf's place among the dwarf
    // entries) goes to workerIndices.
    bool LoadJobEntries(IByteStream& stream, std::vector<std::pair<CharTask*, int32_t>>& workerIndices);
    bool LoadVoduvOrders(IByteStream& stream);

    // An ambush creature (creatures/JobManagerCreatures.cpp).
    static bool CreateAmbushCreature(const char* kind, const CellPos& cell);
    // Lists the new job and validates it; the listed job.
    CharTask* ListAndValidate(const Ref<CharTask>& task);
    // The plain form of the fishing, relight and device orders.
    CharTask* AddPlainTask(const CellPos& cell, uint32_t type, int32_t resource);
    // Shows the hint of the key at the cell (with the argument for "%1").
    static void ShowHint(const char* key, const CellPos& cell, const std::string& argument = std::string());
    static void ShowNoMaterial(const CellPos& cell);
    static void ReportQuestEvent(int32_t event, const std::vector<int32_t>& parameters);
    void CallForHelp(Worker* attacked, IEnemyBase* attacker, int32_t radius, bool guards);

    std::vector<VoduvOrder> m_voduvOrders;
    RecordCounters m_record;
    bool m_dragInProgress = false;
    int32_t m_shownCountdown = -1;
    int32_t m_graveCount = 0;
    int32_t m_elfCount = 0;
    static inline WorkerStateIo s_saveWorkerState = nullptr;
    static inline WorkerStateIo s_loadWorkerState = nullptr;

    // ---- Creature orders: shearing, catching and freeing ----
    // The shared road of the three orders (order kind 1 shear, 2 catch, 3 free).
    void OrderCreature(uint64_t id, int32_t kind);
    // A creature order's job at the cell for the creature of the id, appended.
    CharTask* AddCreatureJob(const CellPos& cell, uint32_t type, uint64_t objectId);

    // ---- Dwarf creation, the creatures' base record and the job marks ----
    // The dwarf-side steps of the creation (dwarves/JobManagerDwarfList.cpp, beside the dwarves).
    static Worker* NewWorker(const String& kind);
    static AI* AsCreature(Worker* worker);
    static int32_t GenderOf(const Worker* worker);
    static void GiveSkill(Worker* worker, const std::string& skill, float value);
    static void CopyQueuedDwarf(Worker* worker, const QueuedDwarf& record);
    // A starting piece of equipment: one unit into the stock, then into the dwarf's slot.
    static void EquipStarting(Worker* worker, int32_t resource);
    static void EquipWorker(Worker* worker, int32_t resource);
    static void NameWorker(Worker* worker, int32_t index, const std::string& text);
    static void RequestOwnPaths(Worker* worker);
    static void AlarmWorker(Worker* worker);
    // The names of the skill definitions (loaded when none are), in their order.
    static std::vector<std::string> SkillDefinitionNames();
    // Creates the kind's dwarf with its definition read; null when the registry lacks the kind.
    Worker* BuildWorker(const String& kind);
    // One uniform pick among the enabled resources with the property (and class, when not -1),
    // a male dwarf skipping "female" ones; -1 when none is left.
    static int32_t PickStartingItem(int32_t property, int32_t itemClass, bool female);
    void PickStartingHelmet(Worker* worker);

    std::vector<Worker*> m_remoteWorkers;
    std::vector<CellPos> m_peerCells;
    std::vector<RemoteWorkerInfo> m_remoteInfo;
    std::vector<QueuedDwarf> m_lobbyQueue;
    int32_t m_lastStartingHelmet = -1;
};
