// The imp: a small flier that fetches loose dropped items nobody collected for a while and flies
// them into the colony's stock, one unit at a time. A summoned imp may be limited in catches and
// in life, after which it flies off the top of the world. Cargo imps carry resource packs between
// the multiplayer warehouse and the home cell. Imps take no part in fighting.
// The job pass calls cargo imps for the waiting resource packs, and a surplus of the colony's
// stock leaves with one; a cancelled exchange takes their cargo back. Delivery flights go to the
// nearest visible warehouse by distance.
#pragma once

#include "Source/Game/ai/ITaskCarrier.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Color3i.h"
#include "core/Color4i.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <vector>

class DynamicEntity;
class IByteStream;
class IGameWorld;

class Imp : public Creature, public ITaskCarrier
{
public:
    static constexpr int32_t kTypeImp = 1044;
    static constexpr const char* kKind = "imp";
    static constexpr const char* kCargoKind = "imp_cargo";
    static constexpr int32_t kDrawLayer = 79;
    // Owners: an ordinary imp, a cargo imp bound for the home cell, one bound for the warehouse.
    static constexpr int32_t kOwnerNone = 0;
    static constexpr int32_t kOwnerHome = 1;
    static constexpr int32_t kOwnerWarehouse = 2;
    static constexpr int32_t kMaxCargoImps = 5;
    static constexpr int32_t kMaxCargoImpsOfOwner = 3;
    // Activities.
    static constexpr int32_t kActivityIdle = 0;
    static constexpr int32_t kActivityFetch = 23;
    static constexpr int32_t kActivityLeave = 28;
    static constexpr int32_t kActivityTimedIdle = 29;
    static constexpr int32_t kActivityWaitPath = 31;
    static constexpr int32_t kActivityStepAside = 41;
    static constexpr int32_t kActivityDeliver = 50;
    // Movement states of its own.
    static constexpr int32_t kStateGrabbing = 51;
    static constexpr int32_t kStateLifting = 52;
    // Collect states of an item.
    static constexpr int32_t kItemTaken = 3;
    static constexpr int32_t kPackHome = 5;
    static constexpr int32_t kPackWarehouse = 6;
    static constexpr int32_t kAnimIdle = 16;
    static constexpr int32_t kAnimStop = 2;
    static constexpr int32_t kAnimRun = 25;
    static constexpr int32_t kAnimMove = 1;
    static constexpr int32_t kAnimAction = 8;
    // The achievement row of thefts and the thefts that unlock it.
    static constexpr int32_t kThiefRow = 53;
    static constexpr int32_t kThiefCount = 100;
    static constexpr const char* kThiefAchievement = "ACH_THIEF";
    static constexpr float kDefaultSpeed = 40.0f;
    static constexpr int32_t kRecentCells = 5;

    explicit Imp(const String& kindName = String(kKind), World* world = nullptr);
    ~Imp() override;

    // ---- Registries (main thread only) ----
    static int32_t GetLiveCount() { return s_liveCount; }
    static const std::vector<Imp*>& GetAll() { return s_all; }
    static const std::vector<Imp*>& GetOffered() { return s_offered; }
    // The living imps of the owner (a delivered cargo imp stops counting when it dies).
    static int32_t CountCargoImps(int32_t owner);
    static bool CanAddCargoImpOfOwner(int32_t owner) { return CountCargoImps(owner) < kMaxCargoImpsOfOwner; }
    static bool CanAddCargoImp();
    // A cargo imp of the owner at the cell; null at kMaxCargoImps cargo imps or when none is made.
    static Imp* SpawnCargoImp(int32_t owner, const vec2i& cell);
    // The cell of this machine's warehouse in a hosted game; false without one.
    static bool OwnWarehouseCell(vec2i& cell);
    // The job pass's call for the packs of the cargo controller: one imp bound for the home when
    // there are more export packs than such imps (at this machine's warehouse, else at the world's
    // start cell), one bound for the warehouse when there are more import packs than those (only
    // while the warehouse stands); each within the cargo imps' limit.
    static void CallCargoImps(const std::vector<DynamicEntity*>& packs);
    // A surplus of the stock leaves the warehouse: an imp bound for the home with the units of the
    // resource in its cargo. False (none made) at three such imps, without the warehouse, or past
    // the cargo imps' limit.
    static bool CarrySurplus(int32_t resource, int32_t units);
    // A cancelled exchange: the cargo of the imps bound for the warehouse joins returns, that of
    // those bound for the home refunds, and every cargo imp dies.
    static void CancelCargoImps(std::vector<int32_t>& returns, std::vector<int32_t>& refunds);

    // ---- Parameters ----
    // The creature's keys, then "params/empty_speed" and "params/cargo_speed" (40 each, every imp
    // up to 20 % faster or slower), "params/catch_count" and "params/life_time" (-1 each: no
    // limit).
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    void Update(float dt) override;
    // The imp steers itself.
    void UpdateMovement() override {}
    void UpdateSwimming() override {}
    // Its own steering moves it and steps its path (AdvanceOwnPath).
    void MoveStep(float dt) override { (void)dt; }
    void UpdatePathProgress() override {}
    void CheckPathBlocked() override {}
    void OnAnimationEvent(float dt) override;
    // Joins the job pass's list unless it is a network copy.
    void OnFirstUpdate(float dt) override;
    // Standing still releases the job.
    void SetState(int32_t code) override;
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // Leaves both lists and drops the carried unit.
    void Die() override;

    // ---- Work ----
    bool IsFreeForJob() const;
    // The job pass's offer: a flight to the item.
    void TakeItemJob(DynamicEntity* item, const vec2i& cell);
    void StartDelivery(bool forced);
    void FlyAway();
    // To a nearby cell no other imp uses.
    void EscapeFromCell(Creature* other);
    // The path step: the imp's cell among the path's cells decides the next one.
    void AdvanceOwnPath();

    // ITaskCarrier.
    bool IsFreeForCarry() const override;
    int32_t CarryCollectState() const override;
    CellPos CarrierCell() const override;
    void TakeCarryJob(DynamicEntity* item, const CellPos& cell) override { TakeItemJob(item, vec2i(cell.x, cell.y)); }

    // ---- The path search ----
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    // In a network game on a biome level, a door of a cell this machine may not act at is refused.
    bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const override;
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- Its record: carried resource, catches left, owner, the cargo count and its resource
    // ids, then the creature's ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- State ----
    int32_t GetCarriedResource() const { return m_carried; }
    void SetCarriedResource(int32_t index) { m_carried = index; }
    const std::vector<int32_t>& GetCargo() const { return m_cargo; }
    std::vector<int32_t>& GetCargo() { return m_cargo; }
    int32_t GetOwner() const { return m_owner; }
    void SetOwner(int32_t owner) { m_owner = owner; }
    int32_t GetCatchesLeft() const { return m_catchesLeft; }
    void SetCatchesLeft(int32_t count) { m_catchesLeft = count; }
    float GetLifeLeft() const { return m_lifeLeft; }
    void SetLifeLeft(float seconds) { m_lifeLeft = seconds; }
    float GetEmptySpeed() const { return m_emptySpeed; }
    float GetCargoSpeed() const { return m_cargoSpeed; }
    float GetRetryDelay() const { return m_retryDelay; }
    void SetRetryDelay(float seconds) { m_retryDelay = seconds; }
    DynamicEntity* GetJobItem() const { return m_jobItem.Get(); }
    const vec2i& GetJobCell() const { return m_jobCell; }
    bool HasJob() const { return m_hasJob; }
    const std::vector<vec2i>& GetRecentCells() const { return m_recentCells; }
    // The most frequent resource of the cargo list (the earlier on a tie); -1 when it is empty.
    int32_t MostFrequentCargo() const;
    // The player colour of the "eye" slot by player index (0-15); white outside the table.
    static Color3i PlayerColour(int32_t player);

    // ---- Slot drawing ----
    // "cargo_slot": the carried resource's icon, sized to the tuning value "resourcesize".
    void DrawCarriedResource(const SpineAnimationEntity::SlotGeom& geom) const;
    // "res_slot": the icon of the cargo's most frequent resource, its larger side at most 15,
    // narrowed to 0.8, turned with the slot (less 90 degrees when the imp faces left).
    void DrawCargoIcon(const SpineAnimationEntity::SlotGeom& geom) const;

    // ---- The flight and the load, shared with the pet imp ----
    // Steers the flier towards its current path point at the speed; within two units of it, or
    // with fewer path points than the least, the step goes to the next point.
    static void SteerFlier(Creature& flier, float speed, float dt, size_t leastPoints);
    // The path step of a flier: the next point, remembered among the recent cells.
    static void AdvanceFlierPath(Creature& flier, std::vector<vec2i>& recentCells);
    // The frame of a flier that leaves: it dies once out of view or faded out, and fades out at its
    // path's end (or when fewer than three points are left).
    static void LeaveStep(Creature& flier);
    // The animation the imps' table gives the flier's state, empty-handed or loaded; a state without
    // a row keeps the creature's own choice.
    static void PlayFlierAnimation(Creature& flier, bool empty, float dt);
    // The cell of the nearest warehouse whose cell is not hidden; false without one.
    static bool NearestWarehouseCell(const IGameWorld& world, const vec2i& from, vec2i& cell);
    static bool IsWarehouseCell(const IGameWorld& world, const vec2i& cell);
    // A released item and the lying drops within a squared cell distance of 2 wait again.
    static void RestartWaitAround(const IGameWorld* world, DynamicEntity& item);
    // One step of grabbing the item with the "cargo" bone: moving to it, failing (the item is
    // gone or taken) or taking it into the carried resource or the cargo list.
    enum class Grab
    {
        Moving,
        Failed,
        Taken
    };
    static Grab GrabStep(Creature& flier, DynamicEntity* item, float dt, int32_t& carried, std::vector<int32_t>& cargo);
    // A resource's icon at the slot, its larger side sized to the tuning value "resourcesize".
    static void DrawResourceAt(int32_t resource, const SpineAnimationEntity::SlotGeom& geom, const Color4i* tint);
    static void DrawCargoIconOf(const std::vector<int32_t>& cargo, int32_t facing,
                                const SpineAnimationEntity::SlotGeom& geom);
    static int32_t MostFrequentOf(const std::vector<int32_t>& cargo);
    // The cargo list as a count and numeric resource ids; ids that name no resource are skipped.
    static void WriteCargoIds(IByteStream& stream, const std::vector<int32_t>& cargo);
    static bool ReadCargoIds(IByteStream& stream, std::vector<int32_t>& cargo);
    // The movement rules of the imps: blocked cells, the ceiling two rows above the topmost used
    // row (rows count downwards) and the diagonals' corners.
    static bool IsBlockedForFlier(const Creature& flier, int32_t x, int32_t y);
    static bool FlierCanMoveUp(int32_t ceilingRow, const SearchNode& node);
    static bool FlierCanMoveDiagonalUp(const Creature& flier, int32_t ceilingRow, const vec2i& neighbour,
                                       const SearchNode& node);
    static bool FlierCanMoveDiagonalDown(const Creature& flier, const vec2i& neighbour, const SearchNode& node);
    int32_t GetCeilingRow() const { return m_ceilingRow; }
    // A flight request of the flier to the cell, under the requester's name: a found path becomes
    // the flier's from its first point, then the handler runs with the found flag.
    static void RequestFlightOf(Creature& flier, const void* requester, const vec2i& goal,
                                std::function<void(bool)> done);
    // The same with a plain handler that gets the flier: the request holds it without an
    // allocation (a flier that flies again and again allocates no handlers).
    using FlightHandler = void (*)(Creature& flier, bool found);
    static void RequestFlightOf(Creature& flier, const void* requester, const vec2i& goal, FlightHandler done);

private:
    // Clears the item's claim and forgets the job.
    void ReleaseJob();
    void GiveUpFetch();
    // A flight request to the cell whose end runs the handler (found flag).
    void RequestFlight(const vec2i& goal, void (Imp::*done)(bool));
    void OnFetchPathDone(bool found);
    void OnDeliveryPathDone(bool found);
    void OnFlyAwayPathDone(bool found);
    void OnEscapePathDone(bool found);
    void UpdateFetching(float dt);
    void UpdateDelivering();
    void UpdateLeaving();
    // The cell of a visible warehouse the imp stands in.
    bool AtWarehouse() const;
    // The topmost used row, read when a search starts: the imp climbs at most two rows above it.
    void ReadCeiling();

    float m_emptySpeed = kDefaultSpeed;
    float m_cargoSpeed = kDefaultSpeed;
    int32_t m_carried = -1;
    std::vector<int32_t> m_cargo;
    int32_t m_owner = kOwnerNone;
    SafeRef<DynamicEntity> m_jobItem;
    vec2i m_jobCell{0, 0};
    bool m_hasJob = false;
    float m_retryDelay = 0.0f;
    int32_t m_catchesLeft = -1;
    std::vector<vec2i> m_recentCells;
    float m_lifeLeft = -1.0f;
    float m_currentSpeed = kDefaultSpeed;
    bool m_offered = false;
    int32_t m_ceilingRow = 0;

    static inline int32_t s_liveCount = 0;
    static inline std::vector<Imp*> s_all;
    static inline std::vector<Imp*> s_offered;
};
