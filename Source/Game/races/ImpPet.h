// The pet imp: a tame imp of a pet house. It flies loose dropped items into the stock one unit at
// a time as the imp does, but it never leaves on its own and has no cargo duties; long flights
// end with a jump through a small portal, and after 30 s idle it jumps home and rests there until
// the job pass gives it work. When its house goes it drops its unit and leaves through a portal.
// It takes part in none of the imps' registries: the job pass reaches it as a carrier creature.
#pragma once

#include "Source/Game/ai/ITaskCarrier.h"
#include "Source/Game/buildings/PetInfo.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <optional>
#include <vector>

class DynamicEntity;
class IByteStream;
class TaskBehaviour;

class ImpPet : public Creature, public PetInfo, public ITaskCarrier
{
public:
    // Shared with the pets, so that the pet houses adopt pet imps as other pets.
    static constexpr int32_t kTypePetImp = 1072;
    static constexpr int32_t kDrawLayer = 79;
    static constexpr int32_t kActivityRest = 5;
    static constexpr int32_t kStateResting = 5;
    static constexpr float kIdleBeforeHome = 30.0f;
    // Flights of more points than this end with a portal jump.
    static constexpr size_t kPortalPathPoints = 7;
    static constexpr float kJumpDelay = 1.0f;
    static constexpr float kJumpPause = 2.0f;
    static constexpr float kFadeOut = 1.0f;
    static constexpr float kFadeIn = 1.1f;
    static constexpr const char* kPortalEffect = "portal_small";
    static constexpr float kPortalEffectLife = 2.0f;
    static constexpr int32_t kPortalEffectLayer = 97;
    // Where "forget_house" sends it: outside the world.
    static constexpr int32_t kGoneCell = -10;

    explicit ImpPet(const String& kindName = String(), World* world = nullptr);
    ~ImpPet() override;

    // The creature's keys, then "params/empty_speed" and "params/cargo_speed" (40 each, every pet
    // imp up to 20 % faster or slower) and the slot drawings.
    TiXmlElement* LoadParams() override;
    // The task behaviour that runs the second half of a portal jump (not saved).
    void CreateDefinitionBehaviours() override;

    // ---- The frame ----
    void Update(float dt) override;
    void UpdateMovement() override {}
    void UpdateSwimming() override {}
    void MoveStep(float dt) override { (void)dt; }
    void UpdatePathProgress() override {}
    void CheckPathBlocked() override {}
    void OnAnimationEvent(float dt) override;
    // Joins the job pass's carriers unless it is a network copy.
    void OnFirstUpdate(float dt) override;
    // Standing still releases the job.
    void SetState(int32_t code) override;
    // "escape" and "forget_house"; "go_home" is not heard: it goes home by itself.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // Drops one unit of the carried resource first.
    void Die() override;

    // ---- Work ----
    bool IsFreeForJob() const { return m_carried == -1 && m_cargo.empty(); }
    void TakeItemJob(DynamicEntity* item, const vec2i& cell);
    void StartDelivery(bool forced);
    void EscapeFromCell(Creature* other);
    // Fades out, and one second later fades in again at the cell's centre (on the floor: standing
    // on the cell's bottom).
    void PortalJump(const vec2i& cell, bool onFloor);

    // ITaskCarrier: standing or resting, alive and free.
    bool IsFreeForCarry() const override;
    int32_t CarryCollectState() const override { return 0; }
    CellPos CarrierCell() const override;
    void TakeCarryJob(DynamicEntity* item, const CellPos& cell) override { TakeItemJob(item, vec2i(cell.x, cell.y)); }

    // ---- The path search: the imp's rules ----
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    bool CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const override;
    bool CanStandAt(int32_t x, int32_t y, const vec2i& from) const override;
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const override;
    bool CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const override;

    // ---- Its record: the house id (eight bytes; four before the long form), the carried
    // resource, the cargo count and its resource ids, then the creature's ----
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- State ----
    int32_t GetCarriedResource() const { return m_carried; }
    void SetCarriedResource(int32_t index) { m_carried = index; }
    std::vector<int32_t>& GetCargo() { return m_cargo; }
    const std::vector<int32_t>& GetCargo() const { return m_cargo; }
    float GetEmptySpeed() const { return m_emptySpeed; }
    float GetCargoSpeed() const { return m_cargoSpeed; }
    float GetRetryDelay() const { return m_retryDelay; }
    DynamicEntity* GetJobItem() const { return m_jobItem.Get(); }
    bool HasJob() const { return m_hasJob; }
    // The house's cell; none without a house.
    std::optional<vec2i> HouseCell() const;
    // The number of portal jumps begun, and the cell of the last one.
    int32_t GetJumpCount() const { return m_jumps; }
    const vec2i& GetLastJumpCell() const { return m_lastJumpCell; }
    // The second half of a pending portal jump at once (the scheduler's task calls it).
    void FinishPortalJump(const vec2f& point, bool onFloor);

    // "cargo_slot": the carried resource, lit by the world's light at the pet imp and with its
    // opacity.
    void DrawCarriedResource(const SpineAnimationEntity::SlotGeom& geom) const;

private:
    void ReleaseJob();
    void RequestFlight(const vec2i& goal, void (ImpPet::*done)(bool));
    void OnFetchPathDone(bool found);
    void OnDeliveryPathDone(bool found);
    void UpdateFetching(float dt);
    void UpdateDelivering();
    void UpdateLeaving();
    void DropCarried();
    void PlayPortal(const vec2f& at) const;

    float m_emptySpeed = 40.0f;
    float m_cargoSpeed = 40.0f;
    int32_t m_carried = -1;
    std::vector<int32_t> m_cargo;
    SafeRef<DynamicEntity> m_jobItem;
    vec2i m_jobCell{0, 0};
    bool m_hasJob = false;
    float m_retryDelay = 0.0f;
    std::vector<vec2i> m_recentCells;
    float m_currentSpeed = 40.0f;
    int32_t m_ceilingRow = 0;
    TaskBehaviour* m_tasks = nullptr;
    int32_t m_jumps = 0;
    vec2i m_lastJumpCell{0, 0};
};
