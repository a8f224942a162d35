// Block water: fifths of a cell stored in the world's cells, the sea beyond the land outline, and
// the simulation that lets water fall, slide, settle in bodies, soak into the ground and reach the
// peers of a networked game.
//
// A water unit is one fifth of a cell, addressed by its column x and its height u counted in fifths
// from the bottom edge of the grid: the lowest unit of cell (x, row) is (height - row - 1) * 5.
// The queries are static and answer from the cells of the world they are given, so that every
// folder can ask them of any world; the simulation is the singleton of one world (Water::For).
#pragma once

#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class World;
class WaterBody;
struct CellPos;

class Water : public IInstance<Water>
{
public:
    // A unit position that lies in no grid: no source, or a search that found nothing.
    static constexpr int32_t kNoUnitCoordinate = -99999;
    static inline const vec2i kNoUnit{kNoUnitCoordinate, kNoUnitCoordinate};
    // Seconds between two flow steps, and the life of a transition or waterfall record.
    static constexpr float kStepSeconds = 0.18f;
    // The water byte's bits: the five fifths and the changed mark.
    static constexpr uint8_t kFifthsMask = 0x1F;
    static constexpr uint8_t kChangedMark = 0x80;
    // The extra-flags byte's surface marks of a body.
    static constexpr uint8_t kRisingMark = 0x1;
    static constexpr uint8_t kFallingMark = 0x2;
    // Network messages: a cell's whole water byte, and a splash or waterfall to replay.
    static constexpr uint8_t kCellMessage = 19;
    static constexpr size_t kCellMessageSize = 9;
    static constexpr uint8_t kEffectMessage = 20;
    static constexpr size_t kEffectMessageSize = 13;
    static constexpr uint8_t kEffectSplash = 0;
    static constexpr uint8_t kEffectWaterfall = 1;
    // Rows below the horizon row in which sea counts as water for HasWater.
    static constexpr int32_t kSeaBandRows = 7;

    // ---- Queries of any world (read the cells; outside the grid: empty, 0 or false) ----
    // The cell's water in fifths, 0 to 5; sea: 5 below the horizon row, 2 on it.
    static int32_t GetWaterLevel(const World& world, const CellPos& cell);
    // As GetWaterLevel, but sea answers 7 below the horizon row and 6 on it (open sea for the
    // drawing and the rain).
    static int32_t GetWaterDrawLevel(const World& world, const CellPos& cell);
    // The fifths of the cell's own bits; sea cells give 0.
    static int32_t GetInlandWaterLevel(const World& world, const CellPos& cell);
    // True in the sea band (the horizon row and the 6 rows below it, outside the land outline);
    // otherwise when the five-bit mask read as a number is at least 2^fifths - 1, so a mask filled
    // from the bottom compares as "at least that many fifths".
    static bool HasWater(const World& world, const CellPos& cell, int32_t fifths);
    // Any of the cell's fifths set.
    static bool CellHasWater(const World& world, const CellPos& cell);
    // True for a lava cell: the front block is the world's lava block or has "lava".
    static bool IsLavaCell(const World& world, const CellPos& cell);
    // 5 for a lava cell, else 0.
    static int32_t GetLavaLevel(const World& world, const CellPos& cell);
    // The depth of the continuous water column through the cell's lowest unit, counted down from
    // its top, at most limit; 0 when the cell's lowest unit is empty.
    static int32_t GetWaterDepthAt(const World& world, const CellPos& cell, int32_t limit);
    // True when water at the cell can move down: the cell below lies in the grid, is not blocked
    // from the cell and is not full.
    static bool CanFallFrom(const World& world, const CellPos& cell);
    // Whether the unit is filled; with includeSea, sea cells answer by the sea's fill.
    static bool HasWaterUnit(const World& world, int32_t x, int32_t u, bool includeSea);
    static bool HasWaterUnitAt(const World& world, const vec2i& unit, bool includeSea = false);
    // Counts the filled units u, u + step, u + 2 * step ... from the unit, at most limit.
    static int32_t CountColumnUnits(const World& world, const vec2i& unit, int32_t limit, int32_t step,
                                    bool includeSea);
    // The topmost filled unit of the continuous column through the unit (the unit when empty).
    static vec2i FindWaterTop(const World& world, const vec2i& unit, bool includeSea);
    static vec2i ColumnTop(const World& world, const vec2i& unit);
    // The lowest filled unit of the continuous column through the unit (the unit when empty).
    static vec2i ColumnBottom(const World& world, const vec2i& unit);
    // The lowest unit of the cell above is empty and not blocked for water from this cell's top.
    static bool IsOpenAbove(const World& world, const CellPos& cell);
    static bool IsOpenAboveUnit(const World& world, int32_t x, int32_t u);
    // Walks along the water's top to the left, then to the right, and answers the first
    // neighbouring column's top whose unit above is open; kNoUnit when a neighbour is dry first.
    static vec2i FindOpenSurfaceBeside(const World& world, const vec2i& unit);
    // -1 when the unit's cell carries the falling mark of a body's surface, 1 the rising mark.
    static int32_t GetSurfaceMark(const World& world, const vec2i& unit);
    static bool IsSeaWaterCell(const World& world, const CellPos& cell);
    // The unit's cell holds a "sea_water" block; on the horizon row only its two lowest units count.
    static bool IsSeaWaterUnit(const World& world, int32_t x, int32_t u);
    // The unit's cell stops water entering from the source unit (kNoUnit for none): never a
    // "water_permeable" block, otherwise as the world's blocking test. Outside the grid stops water.
    static bool IsBlockedForWater(const World& world, int32_t x, int32_t u, const vec2i& source);
    static bool IsCellBlockedForWater(const World& world, int32_t x, int32_t row, const CellPos& source);
    // In the grid, empty, not blocked from the source and not in a lava cell.
    static bool CanFlowInto(const World& world, int32_t x, int32_t u, const vec2i& source);
    // The conversions: a cell's lowest unit; a world point (truncated to whole numbers first) to its
    // unit; a unit to the top-left corner of its fifth.
    static vec2i CellToUnit(const World& world, const CellPos& cell);
    static vec2i PointToUnit(const World& world, const vec2f& point);
    static vec2f UnitToPoint(const World& world, const vec2i& unit);
    // The simulation's mark of the unit: positive while its body rises, negative while it sinks.
    static int32_t GetUnitCounter(const World& world, const vec2i& unit);
    // The number of units in the body of water through the cell's lowest unit; 0 when dry.
    static int32_t GetWaterBodyAt(const World& world, const CellPos& cell);

    // ---- Changes that callers make on a world (through its simulation) ----
    // The cell's water becomes that many fifths (0 to 5) from the bottom: see SetCellWater below.
    static void SetCellWater(World& world, const CellPos& cell, int32_t fifths);
    // One fifth more water in the cell, set at the next flow step; nothing for a full cell.
    static void RaiseCellWater(World& world, const CellPos& cell);
    // Wakes the cell's water for the next flow step.
    static void ActivateCell(World& world, const CellPos& cell);
    // Splashes every animated surface of the scene at the point (DynamicWater::Splash).
    static void SplashAllWater(const vec2f& point, float strength, float width);
    // The cells in the grid that ActivateCell was asked to wake so far, of any world.
    static int32_t GetActivationCount();
    // The per-frame update of the current world's water.
    static void Update(float dt);

    // ---- The simulation of one world ----
    // The world's simulation: the current instance when it belongs to the world, otherwise a new
    // one for it (which replaces the current one).
    static Water& For(World& world);
    // The current instance when it belongs to the world; null otherwise.
    static Water* FindFor(const World& world);
    // Forgets the simulation of a world that goes away or gets a new grid.
    static void ForgetWorld(const World& world);
    // A flooded switched light's burning task (installed by the task manager above).
    using FloodedLightFn = void (*)(const vec2i& cell);
    static void SetFloodedLightHook(FloodedLightFn fn) { s_floodedLight = fn; }

    explicit Water(World& world);
    ~Water() override;
    Water(const Water&) = delete;
    Water& operator=(const Water&) = delete;

    World& GetWorld() const { return *m_world; }
    int32_t GetDeadline() const { return m_deadline; }
    void SetDeadline(int32_t deadline) { m_deadline = deadline; }
    // The indices looked up at construction (-1 when absent).
    int32_t GetStoneIndex() const { return m_stoneIndex; }
    int32_t GetDirtIndex() const { return m_dirtIndex; }
    int32_t GetSandIndex() const { return m_sandIndex; }
    int32_t GetWaterIndex() const { return m_waterIndex; }
    int32_t GetSeaUpIndex() const { return m_seaUpIndex; }
    int32_t GetSeaIndex() const { return m_seaIndex; }
    int32_t GetSeaDownIndex() const { return m_seaDownIndex; }
    int32_t GetWaterResourceIndex() const { return m_waterResourceIndex; }

    // Sets the unit's bit and the changed mark and records a transition; a unit at the second or
    // third fifth of a switched light's cell hands the light to its burning task.
    void SetUnit(int32_t x, int32_t u);
    // Clears the unit's bit and records a transition.
    void ClearUnit(int32_t x, int32_t u);
    void ClearUnitAt(const vec2i& unit) { ClearUnit(unit.x, unit.y); }
    // Replaces the cell's byte by min(count, 5) fifths from the bottom or the top and the changed
    // mark; nothing outside the grid or when the deadline reaches the cell's lowest unit.
    void SetCellWater(const CellPos& cell, int32_t count, bool fromBottom);
    // Adds up to count fifths to a cell inside the land outline: upward from its lowest empty fifth,
    // or downward from its highest empty fifth.
    void AddWaterToCell(const CellPos& cell, int32_t count, bool fromBottom);
    // Puts each filled unit of the cell into the active list (not on a joined client).
    void ActivateCell(const CellPos& cell);
    // Queues the unit to be set at the next step when it lies above the deadline; answers its
    // height otherwise, else 0.
    int32_t QueueUnit(const vec2i& unit);
    // Takes one unit's worth from the body of water at the cell.
    void TakeFromBody(const CellPos& cell);
    // A source that adds one fifth a frame until count fifths were added.
    void AddSource(const CellPos& cell, int32_t count);

    // ---- The flow (one step every 0.18 s) ----
    void FlowStep();
    void BuildBody(WaterBody& body, const vec2i& start, bool downward);
    void UpdateUnit(int32_t x, int32_t u);
    bool IsUnitFalling(const vec2i& unit) const;
    vec2i FindSpreadTop(const vec2i& unit) const;
    // Code 0 (nowhere), 1 (a resting target) or 2 (a falling target) and the target unit.
    int32_t ChooseSpreadTarget(const vec2i& unit, vec2i& target) const;
    int32_t ScanSideways(int32_t direction, int32_t x, int32_t u, vec2i& target) const;
    vec2i FindDropTarget(const vec2i& unit) const;

    // ---- Absorption into the ground ----
    struct ColumnRecord
    {
        int32_t x = 0;
        int32_t top = 0;
        int32_t bottom = 0;
        float delay = 0.0f;
        bool hold = false;
    };
    // Takes one connected group of water out of the work list (WorkList) into the column list.
    void GroupColumns(std::vector<ColumnRecord>& columns);
    void LevelBody(const std::vector<ColumnRecord>& columns);
    void AbsorbStep(float dt);
    // Groups and levels the whole work list, group by group, until it is empty.
    void GroupAllWork();
    // The work list of the grouping, a list of units without duplicates.
    void AddWork(const vec2i& unit);
    size_t GetWorkCount() const { return m_work.size(); }

    // ---- The state, for the drawing, the network layer and the tests ----
    struct Transition
    {
        int32_t x = 0;
        int32_t row = 0;
        uint8_t before = 0;
        uint8_t after = 0;
        float time = 0.0f;
    };
    struct Splash
    {
        int32_t effect = -1;
        int32_t x = 0;
        int32_t row = 0;
        Ref<SoundInstance> sound;
    };
    struct Waterfall
    {
        int32_t effect = -1;
        int32_t x = 0;
        int32_t u = 0;
        float time = 0.0f;
    };
    struct Source
    {
        int32_t x = 0;
        int32_t row = 0;
        int32_t count = 0;
    };
    struct EffectRequest
    {
        int32_t x = 0;
        int32_t u = 0;
        uint8_t kind = 0;
    };
    struct CellSync
    {
        int32_t index = 0;
        uint8_t water = 0;
    };
    // ---- The update, the effects and the network ----
    void UpdateFrame(float dt);
    void PlaySplash(int32_t x, int32_t u, bool fromNetwork);
    void PlayWaterfall(const vec2i& unit);
    void PlaySteam(int32_t x, int32_t row);
    void RecordEffect(const vec2i& unit, uint8_t kind);
    void RecordCellSync(int32_t gridIndex);
    // A host's message 19 or 20 as received; false (and nothing changed) for a bad message.
    bool ApplyNetworkCell(const uint8_t* data, size_t size);
    bool ApplyNetworkEffect(const uint8_t* data, size_t size);
    // The messages as a host writes them (little-endian, the unused tail bytes zero).
    static void WriteCellMessage(const CellSync& sync, uint8_t* out);
    static void WriteEffectMessage(const EffectRequest& request, uint8_t* out);
    // On a host: sends the frame's cell syncs and effect requests to the clients and empties the
    // lists; nothing elsewhere.
    void SendToClients();

    const std::vector<vec2i>& GetActiveUnits() const { return m_active; }
    const std::vector<vec2i>& GetQueuedUnits() const { return m_queued; }
    const std::vector<Transition>& GetTransitions() const { return m_transitions; }
    const std::vector<CellSync>& GetCellSyncs() const { return m_cellSyncs; }
    const std::vector<EffectRequest>& GetEffectRequests() const { return m_effectRequests; }
    // The network layer empties these after sending them.
    void ClearCellSyncs();
    void ClearEffectRequests() { m_effectRequests.clear(); }
    const std::vector<Source>& GetSources() const { return m_sources; }
    const std::vector<ColumnRecord>& GetAbsorptionRecords() const { return m_records; }
    const std::vector<CellPos>& GetBottomCells() const;
    const std::vector<Splash>& GetSplashes() const { return m_splashes; }
    const std::vector<Waterfall>& GetWaterfalls() const { return m_waterfalls; }
    float GetTickTimer() const { return m_tickTimer; }
    float GetBubbleTimer() const { return m_bubbleTimer; }
    void SetBubbleTimer(float seconds) { m_bubbleTimer = seconds; }

    // ---- Unit primitives of the simulation (the grid of this world, read directly) ----
    bool InGrid(int32_t x, int32_t u) const { return x >= 0 && u >= 0 && x < m_width && u < m_unitHeight; }
    int32_t RowOf(int32_t u) const { return m_height - u / 5 - 1; }
    int32_t UnitKey(int32_t x, int32_t u) const { return x + u * m_width; }
    bool Filled(int32_t x, int32_t u) const
    {
        return InGrid(x, u) &&
               ((m_cells[static_cast<size_t>(RowOf(u)) * static_cast<size_t>(m_width) + static_cast<size_t>(x)].water >>
                 (u % 5)) &
                1);
    }
    bool Blocked(int32_t x, int32_t u, const vec2i& source) const;
    bool CanReceive(int32_t x, int32_t u, const vec2i& source) const;
    int32_t ColumnTopHeight(int32_t x, int32_t u) const;
    int32_t ColumnBottomHeight(int32_t x, int32_t u) const;
    bool IsSeaUnit(int32_t x, int32_t u) const;
    bool IsLavaAt(int32_t x, int32_t row) const;
    uint8_t GetMarks(int32_t x, int32_t u) const;
    void SetMarks(int32_t x, int32_t u, uint8_t marks);
    void Activate(const vec2i& unit);
    void Queue(const vec2i& unit);
    int32_t GetCellSize() const { return m_cellSize; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetWidth() const { return m_width; }

private:
    friend class WaterBody;

    struct BodyLease;
    // Sizes the unit tables to the grid and the block tables to the block types.
    void EnsureTables();
    WorldCell* CellAt(int32_t x, int32_t row) const;
    void RecordTransition(int32_t x, int32_t row, uint8_t before, uint8_t after);
    void RemoveTransitionAt(size_t index);
    void StoreByte(int32_t x, int32_t row, uint8_t byte);
    // A new visited generation of the unit grid.
    uint32_t NextVisit();
    bool IsHost() const;
    bool IsClient() const;
    void SplashCleanUp();
    void UpdateBubbles(float dt);
    void UpdateTransitions(float dt);
    void UpdateWaterfalls(float dt);
    void UpdateSources();
    bool IsVisibleCell(int32_t x, int32_t row) const;
    // The world's blocking test of the cell entered from another; forWater lets a
    // "water_permeable" block pass and stops water outside the grid.
    bool IsCellBlockedAt(int32_t x, int32_t row, int32_t fromX, int32_t fromRow, bool forWater) const;
    bool IsCloseZoom() const;
    void MaybeGrowPlant(int32_t x, int32_t row);
    void RemoveWork(int32_t key);
    void AddBottomCell(int32_t x, int32_t row);
    // The floor under a column: 0 ordinary, 1 sandy, 2 impermeable.
    int32_t FloorKind(int32_t x, int32_t bottom) const;

    World* m_world = nullptr;
    WorldCell* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_unitHeight = 0;
    int32_t m_cellSize = 0;
    size_t m_blockCount = 0;
    // Per block index: bit 0 "water_permeable", bit 1 "sea_water", bit 2 lava.
    std::vector<uint8_t> m_blockBits;

    int32_t m_stoneIndex = -1;
    int32_t m_dirtIndex = -1;
    int32_t m_sandIndex = -1;
    int32_t m_waterIndex = -1;
    int32_t m_seaUpIndex = -1;
    int32_t m_seaIndex = -1;
    int32_t m_seaDownIndex = -1;
    int32_t m_waterResourceIndex = -1;

    // Per unit: bit 0 in the active list, bit 1 in the queued list, bit 2 handled as a column's
    // bottom this step (with m_bottomStamp).
    std::vector<uint8_t> m_unitBits;
    std::vector<uint32_t> m_visited;
    uint32_t m_visit = 0;
    // Per unit: the bottom generation of the flow step, the column generation of the grouping.
    std::vector<uint32_t> m_bottomStamp;
    uint32_t m_bottomGeneration = 0;
    // Per unit: the bottom of its column found this step (valid where m_bottomOfStamp holds the
    // step's generation), so that the active units of one column walk it once.
    std::vector<int32_t> m_bottomOf;
    std::vector<uint32_t> m_bottomOfStamp;
    std::vector<uint32_t> m_columnStamp;
    uint32_t m_columnGeneration = 0;
    // Per unit: its place in the work list, -1 when absent.
    std::vector<int32_t> m_workIndex;
    std::vector<vec2i> m_work;
    // Per cell: the place of its transition and cell sync, -1 when absent; bit 0 of
    // m_cellBits: listed among the bottom cells.
    std::vector<int32_t> m_transitionIndex;
    std::vector<int32_t> m_syncIndex;
    std::vector<uint8_t> m_cellBits;

    std::vector<vec2i> m_active;
    std::vector<vec2i> m_queued;
    std::vector<Transition> m_transitions;
    std::vector<CellSync> m_cellSyncs;
    std::vector<EffectRequest> m_effectRequests;
    std::vector<Source> m_sources;
    std::vector<ColumnRecord> m_records;
    // Per column: the indices of its absorption records.
    std::vector<std::vector<int32_t>> m_recordsByColumn;
    static constexpr size_t kRecordsRoomPerColumn = 4;
    std::vector<CellPos> m_bottomCells;
    std::vector<Splash> m_splashes;
    std::vector<Waterfall> m_waterfalls;

    // Scratch lists of the flow step and the searches, kept so that a steady step allocates nothing.
    std::vector<int32_t> m_queue;
    std::vector<vec2i> m_falling;
    struct RestingUnit
    {
        vec2i unit;
        // The units of its column above it.
        int32_t length = 0;
    };
    std::vector<RestingUnit> m_resting;
    std::vector<vec2i> m_stepActive;
    std::vector<ColumnRecord> m_columns;
    std::vector<size_t> m_touchedRecords;
    std::vector<std::unique_ptr<WaterBody>> m_bodies;
    size_t m_bodiesInUse = 0;
    // The bodies the flow holds at once at most: a body that rises and the column it then drains.
    static constexpr size_t kKeptBodies = 2;
    // Room for this many units a column in each scratch list, made with the grid: a step that
    // wakes, searches or groups more water than any before it then takes no new storage in play.
    static constexpr size_t kScratchRoomPerColumn = 16;
    // Makes the kept bodies and the room of the scratch lists for a grid of this width.
    void KeepScratchRoom(int32_t width);

    // Counts the writes of water bytes, so that a search can tell the grid has not changed since.
    uint64_t m_writes = 0;
    // The last body built downward that had no surface: its search's visit, its start height and
    // the writes then. A later body from a unit of the same search, at the same height and with no
    // write since, is the same body and has no surface either.
    uint32_t m_drySearchVisit = 0;
    int32_t m_drySearchHeight = 0;
    uint64_t m_drySearchWrites = 0;

    int32_t m_deadline = 0;
    float m_tickTimer = 0.0f;
    float m_bubbleTimer = 5.0f;

    static inline FloodedLightFn s_floodedLight = nullptr;
};
