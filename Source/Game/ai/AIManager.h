// The dwarves of the colony and their job list.
// Stand-in: the list of dwarves (not owned: the object manager owns them), the list of jobs that
// the player's orders add and remove (dig, build, replace and extinguish, with the cell marks that
// show them), the queries on the job list, the cost of a job for a dwarf, the task-priority
// presets, the dwarf names, the wishes and the thought clouds, and a per-frame update that runs no
// jobs yet (it records that it ran for the frame's order); the assignment pass, the path requests,
// the other job kinds and the saved record come with the job system.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/TaskCandidate.h"
#include "Source/Game/ai/TaskPresets.h"
#include "Source/Game/ai/Wish.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IByteStream;
class HouseItem;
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
    // file leaves its list empty.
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
    // living dwarf dances. The object manager owns it. Stand-in: the first skill of a new dwarf
    // comes with the skills.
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
    // One offer of the assignment pass: a dwarf and a job, with the goals and the cost the pass
    // found. Stand-in until the assignment pass fills and reads the list.
    struct Candidate : public ReferenceCount
    {
        Worker* worker = nullptr;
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
    int32_t CountLivingWorkers() const;
    // The dwarves' values of siege mode let go when a world starts or siege mode ends. Stand-in
    // until the dwarves keep their shelter and horn values: counted.
    void ResetWorkerValues() { ++m_workerValueResets; }
    int GetWorkerValueResets() const { return m_workerValueResets; }
    // Tells every living dwarf to react (Worker::Dance), in list order.
    void StartDance();
    // The start menu's reset: every dwarf leaves control mode and the job list is emptied (the
    // cells lose their job marks).
    void ResetForStartMenu();
    void Update(float dt);
    // The job list's record: saved int, jobs, dwarf counter, dwarves, the last dug cell, the
    // second saved int, revive count, crafting queue, respawn countdown, dwarf number and death
    // counters, the creature block (MonstersManager) and the time of saving. Jobs, the crafting
    // queue and the dwarves' own saved state are not built yet: their counts are 0 and the
    // counters hold their starting values. False when a write failed.
    bool SaveState(IByteStream& stream) const;

    // ---- Jobs ----
    // A dig job for the front block of the cell; null without a world, outside the grid or
    // without a front block. A new job marks its cell ordered.
    CharTask* AddDigTask(const CellPos& cell);
    // The same for the back (wall) block.
    CharTask* AddDigWallTask(const CellPos& cell);
    // A dig job that removes the entity standing at the cell; null without an entity.
    CharTask* AddDigEntityTask(const CellPos& cell, ItemEntity* entity);
    // Replaces any extinguish job at the cell by a new one; null outside the grid.
    CharTask* AddExtinguishTask(const CellPos& cell);
    // Removes every job at the cell whose type matches the mask; true when one went.
    bool CancelTasksAt(const CellPos& cell, uint32_t mask);
    // The number of attackable objects at the cell. Stand-in: no creature registers its cell
    // yet; the cells given to SetEnemiesAtCell answer their count until the creature registry
    // keeps them.
    int32_t FindEnemiesAtCell(const CellPos& cell) const;
    void SetEnemiesAtCell(const CellPos& cell, int32_t count);
    // The first job whose target object is the entity, or null (null for null).
    CharTask* FindEntityTask(const ItemEntity* entity) const;
    // Removes the job; its cell loses its job marks when no other job is left there. A job not
    // in the list (or null) changes nothing.
    void RemoveTask(CharTask* task);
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
    // Puts the job on hold for the reason: inactive for the hold time "invalidtasklifetime", its
    // dwarf released. Stand-in until the job removal and hold rules come with the job system: the
    // hold marks of the cell and the reasons are not kept.
    void HoldTask(CharTask* task, int32_t reason);
    // Whether a storage-path request of the job is still running. Stand-in: false until the job
    // manager keeps its path requests.
    bool HasPendingPathRequest(const CharTask& task) const;
    // Ends a drag: no job keeps its created-by-this-gesture mark.
    void ClearNewTaskMarks();

    // ---- What the dwarves' job road asks of the job system ----
    // Stand-ins until the assignment pass and the job upkeep come with the job system: each does
    // the least the dwarves' side needs, as described.
    // Puts the job and every other listed job at its cell on hold (HoldTask) and makes their
    // dwarves abort them. The job's refusal list is emptied. Null is ignored.
    void PostponeTask(CharTask* task, int32_t reason);
    // No job at the cell keeps its dwarf.
    void UnassignTasksAt(const CellPos& cell) { ReleaseJobsAt(cell); }
    // Tells every dwarf but the taker that the job is taken (Worker::GiveUpTakenJob) with minus
    // the cost of the taker's assignment, or 0 without one.
    void WithdrawFromOthers(CharTask* task, Worker* taker);
    // Whether the cell gives shelter in siege mode. Stand-in until houses are known to the job
    // system: within a squared cell distance of 16 of the world's start cell.
    bool IsShelterCell(const CellPos& cell) const;
    // A listed, valid build or replace job without a dwarf whose resource the dwarf carries;
    // null when none.
    CharTask* FindBuildTaskForCarried(Worker& worker) const;
    // Finishes a build job at the cell: one carried unit of the job's resource leaves the dwarf
    // (or, when it carries none, the stock), the job's block is placed on the job's layer and the
    // job is removed. False when no listed build job lies at the cell or its block is unknown.
    bool CompleteBuild(const CellPos& cell, Worker* worker);
    // The same for a replace job: the block at the cell is replaced by the job's block.
    bool ReplaceBlock(const CellPos& cell, Worker* worker);
    // Asks the other dwarves standing on the cell to step away; true while someone is still in
    // the way. Stand-in: creatures other than the dwarves are not asked yet.
    bool ClearCellOfOthers(const CellPos& cell, Worker* asking);
    // Whether the build job's cell can still take its block: the job is valid and its block type
    // exists. Stand-in until the job system's build rules come.
    bool CanStillBuild(const CharTask& task) const;
    // A living dwarf other than the one asking that stands idle on the cell; null when none.
    Worker* FindIdleDwarfAt(const CellPos& cell, const Worker* asking) const;
    // The player's point-and-click order: every dwarf within the radius "pointandclickradius"
    // (cells) of the cell receives it (Worker::SetClickTarget). A cell outside the grid is
    // ignored. Stand-in: other objects and behaviours that take the order come with their own
    // subsystems.
    void PointAndClickAt(const CellPos& cell);
    // Siege mode of the running game, told by the game when it changes.
    bool IsSiegeMode() const { return m_siegeMode; }
    void SetSiegeMode(bool on) { m_siegeMode = on; }

    // ---- Build and replace orders ----
    // A dig job for the front block when the cell has one, else for its back block; null when
    // neither exists.
    CharTask* AddDigOrderAt(const CellPos& cell);
    // A dig job for the tree at the cell (its front block).
    CharTask* AddCutTask(const CellPos& cell) { return AddDigTask(cell); }
    // A new build job (type 2) of the resource at the cell, not yet listed (ListTask lists it); null
    // when the resource
    // is unknown, when the same block was ordered there already (that order is taken back), when
    // two or more other build orders stand there, when the world refuses the block beside the
    // remaining order's block, or when no unit of the resource is free. Stand-in: the refusals show
    // no hint until the hints of the job system exist.
    Ref<CharTask> AddBuildTask(int32_t x, int32_t y, int32_t resource);
    // Lists the job (once) and marks its cell ordered; the listed job, or null for null or a job
    // outside the grid.
    CharTask* ListTask(const Ref<CharTask>& task);
    // The action menu's build order: a replace of the wall for a "crash_back" block over a back
    // block; build jobs cancelled for an unknown resource; otherwise AddBuildTask, listed.
    void OrderBuild(int32_t x, int32_t y, int32_t resource);
    // A replace job (type 128) of the front (or back) block by the resource, when that block can
    // be replaced ("can_replace"; for the back block also any block under a "crash_back" one) and a
    // unit is free; null otherwise.
    CharTask* AddReplaceBlockTask(const CellPos& cell, int32_t resource);
    CharTask* AddReplaceWallTask(const CellPos& cell, int32_t resource);
    // The orders of a build drag's cells, in order; each cell's build orders are cancelled first.
    // The list is left empty.
    void OrderBuildSelection(std::vector<SelectedCell>& cells);
    void OrderReplaceBlockSelection(std::vector<SelectedCell>& cells);
    void OrderReplaceWallSelection(std::vector<SelectedCell>& cells);
    // False where the level forbids building. Stand-in: true, until the level configuration keeps
    // the special rules of the throne levels.
    bool CanBuildAt(const CellPos& cell, int32_t resource) const;
    // Units of the resource free for new orders: the stock, plus one for every dwarf on a build or
    // replace job that holds the resource, less the listed build and replace jobs of it, never
    // below 0 (0 for an unknown resource).
    int32_t AvailableAmount(int32_t resource) const;
    const std::vector<Ref<CharTask>>& GetTasks() const { return m_tasks; }
    // The marks of the jobs, drawn in the job-mark layer under the blocks (14): a frame round each
    // ordered cell in the colour of its order. Stand-in: the mark pictures come with
    // the job system.
    void DrawJobMarks(int32_t layer) const;

    // ---- Movement, path neighbours, passability and transport ----

    // ---- Digging, animation choice, drawing and speech ----
    // The last block a dwarf dug out: its cell and the dwarf (not owned; cleared when that dwarf
    // leaves the job system).
    void NoteDugCell(int32_t x, int32_t y, Worker* worker);
    const CellPos& GetLastDugCell() const { return m_lastDugCell; }
    Worker* GetLastDigger() const { return m_lastDigger; }
    // Readies a build over a block whose old block the dwarf just broke. Stand-in until the job
    // system's build rules come: the job stays as it is and the dwarf's build routine works it.
    void PrepareBuildOverBlock(Worker* worker, int32_t x, int32_t y);

    // ---- The saved record, death and the ghost ----
    // Seconds until the next dwarf arrives, and the number of dwarves that died. Stand-in: kept
    // and set by the deaths; the arrivals that use the countdown come with the job manager's update.
    float GetArrivalCountdown() const { return m_arrivalCountdown; }
    void SetArrivalCountdown(float seconds) { m_arrivalCountdown = seconds; }
    int32_t GetDeadWorkerCount() const { return m_deadWorkers; }
    void SetDeadWorkerCount(int32_t count) { m_deadWorkers = count; }

    // ---- Carrying, hauling and crafting ----
    // One record of the crafting queue: the workplace kind, the product, the craft time, the group
    // id its crafting jobs carry (objectId), the progress, whether its jobs are of the second kind
    // (0x8000) and the saved value.
    struct VoduvOrder
    {
        int32_t workplace = 0;
        int32_t resource = -1;
        float time = 0.0f;
        uint64_t group = 0;
        float progress = 1.0f;
        uint8_t started = 0;
        int32_t value = 0;
    };
    // Appends count records of the product (nothing without a recipe): 5 s per ingredient entry,
    // divided by (produce count - 5) when the recipe makes more than 5; each with a fresh group.
    void AddVoduvOrders(int32_t resource, int32_t count, bool started);
    // The records of the product whose started flag is clear, and set.
    int32_t CountVoduvOrders(int32_t resource) const;
    int32_t CountVariantVoduvOrders(int32_t resource) const;
    std::vector<VoduvOrder>& GetVoduvOrders() { return m_voduvOrders; }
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
    // One record of the crafting queue: the workplace property, the product, the group its jobs
    // share and the started flag. Stand-in until the crafting queue's own services come: the
    // assignment pass reads the records, and tests fill them.
    struct CraftingOrder
    {
        int32_t workplace = 0;
        int32_t resource = -1;
        uint64_t group = 0;
        uint8_t started = 0;
    };
    std::vector<CraftingOrder>& GetCraftingOrders() { return m_craftingOrders; }
    // Where the notices of the job manager go (kind, cell); none set: they are only counted.
    using NoticeHook = void (*)(int32_t kind, const CellPos& cell);
    static void SetNoticeHook(NoticeHook hook);
    int32_t GetNoticeCount() const { return m_noticeCount; }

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
    // The hunters' step of a pass: each dwarf with a "hunter" value marks the nearest living
    // animal at least as far as the previous hunter's.
    void UpdateHunters();

    // The assignment pass: rebuilds and sorts the candidates, then hands each free dwarf at
    // most one piece of work, in candidate order.
    void AssignTasks();
    void CollectCandidates();
    // The skill a job trains and is judged by; 0 for none.
    static int32_t GetTaskSkill(const CharTask& job);
    // Whether the dwarf may take the job as far as specialists are concerned; may reserve the job
    // for a specialist (then false).
    bool CheckSkillReservation(Worker* dwarf, CharTask* job);
    // Appends one dwarf job candidate; key = distance + skill bonus.
    void MakeCandidate(Worker* dwarf, CharTask* job, bool carried, int32_t distance, const CellPos& storage,
                       int32_t skillBonus);
    // The cells of the devices that serve a craft order of the workplace kind, appended; true
    // when one was found.
    bool FindWorkplaceCells(int32_t kind, std::vector<CellPos>& cells) const;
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
    // Whether another dwarf walks just ahead of the dwarf in the same direction.
    bool IsBlockedAhead(Worker* dwarf) const;

    // ---- Orders, job hold and removal, services and the job list's record ----

private:
    // The shared end of a build or replace job of the given kinds at the cell: a new block
    // through the world's placing, a replaced one set in place.
    bool FinishBlockJob(const CellPos& cell, Worker* worker, uint32_t kinds, bool replace);
    CharTask* AddTask(const CellPos& cell, uint32_t type, int32_t layer, int32_t removeBlock, ItemEntity* entity);
    CharTask* AddReplaceTask(const CellPos& cell, int32_t resource, bool front);
    void OrderReplaceSelection(std::vector<SelectedCell>& cells, bool front);

    std::vector<Worker*> m_workers;
    std::vector<Ref<Candidate>> m_candidates;
    int32_t m_recordedWorkers = 0;
    std::vector<Ref<CharTask>> m_tasks;
    std::vector<std::pair<CellPos, int32_t>> m_enemyCells;
    int m_workerValueResets = 0;
    bool m_siegeMode = false;
    TaskPresets m_presets;
    std::vector<std::string> m_maleNames;
    std::vector<std::string> m_femaleNames;
    std::vector<Ref<Wish>> m_wishes;
    std::array<int32_t, 3> m_clouds{-1, -1, -1};

    // ---- Movement, path neighbours, passability and transport ----

    // ---- Digging, animation choice, drawing and speech ----
    CellPos m_lastDugCell{0, 0};
    Worker* m_lastDigger = nullptr;

    // ---- The saved record, death and the ghost ----
    float m_arrivalCountdown = 0.0f;
    int32_t m_deadWorkers = 0;

    // ---- Carrying, hauling and crafting ----
    std::vector<VoduvOrder> m_voduvOrders;

    // ---- Hunger, sleep and wishes ----

    // ---- Fighting, danger and fleeing ----

    // ---- The job manager's cadences, assignment and queries ----
    void RunAssignmentStep();
    // The candidate steps of one free dwarf.
    void CollectDwarfCandidates(Worker* dwarf, int32_t category, const std::vector<CellPos>& storages);
    void CollectDroppedForDwarf(Worker* dwarf, int32_t category);
    void CreateCraftingJobs();
    void SortCandidates();
    // Fades a dropped item whose resource is at the cap; true when it did.
    static bool FadeAtCap(DynamicEntity& item, int32_t cap);
    // Lets every candidate entry naming the dwarf go (a dwarf leaving).
    void DropTaskCandidatesOf(const Worker* worker);

    std::vector<TaskCandidate> m_taskCandidates;
    // The sort's keys: the key and build position it sorts by (an upper dig job takes those of
    // the dig job below it), its row and its own build position.
    struct SortEntry
    {
        int32_t key;
        uint32_t anchor;
        int32_t y;
        uint32_t index;
    };
    struct DigEntry
    {
        int32_t y;
        int32_t x;
        uint32_t index;
    };
    std::vector<SortEntry> m_sortEntries;
    std::vector<DigEntry> m_digEntries;
    std::vector<TaskCandidate> m_sortScratch;
    std::vector<CraftingOrder> m_craftingOrders;
    // Scratch lists of the pass, kept for their capacity.
    std::vector<Worker*> m_freeDwarves;
    std::vector<int32_t> m_presentCategories;
    std::vector<CharTask*> m_chosenJobs;
    std::vector<CellPos> m_storageCells;
    std::vector<CellPos> m_portalCells;
    std::vector<const Worker*> m_usedDwarves;
    std::vector<const CharTask*> m_takenBuildJobs;
    std::vector<size_t> m_orderIndices;
    std::vector<CellPos> m_workplaceCells;
    Ref<CharTask> m_collectProbe;
    int32_t m_overflowBudget = 0;
    size_t m_previousCandidates = 0;
    float m_assignmentTimer = kAssignmentInterval;
    float m_storageTimer = 0.0f;
    float m_noticeTimer = 0.0f;
    float m_siegeHintCooldown = 0.0f;
    int32_t m_noticeCount = 0;
    bool m_assignmentEnabled = true;
    bool m_storageRefreshEnabled = true;

    // ---- Orders, job hold and removal, services and the job list's record ----
};
