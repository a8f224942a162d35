// A trolley: a placed entity that rolls along its rail segment to a target cell, stops on the
// nearest free cell before trolleys that stand or stop there, and carries a seated dwarf.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetPositionSync.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/SoundInstance.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class Rails;

class TrolleyEntity : public ItemEntity, public NetworkParamsManager
{
public:
    static constexpr int32_t kStopped = 0;
    static constexpr int32_t kLeft = 1;
    static constexpr int32_t kRight = 2;
    // A trolley waits this long after every stop before it rolls again.
    static constexpr float kStartDelay = 0.5f;
    static constexpr float kDefaultSpeed = 200.0f;
    // The step of one frame is at most half a cell.
    static constexpr float kMaxStep = 30.0f;
    static constexpr int32_t kDrawLayer = 74;
    static constexpr int32_t kSparkLayer = 97;
    static constexpr float kSyncInterval = 0.05f;
    static constexpr uint8_t kSyncMessage = 35;

    TrolleyEntity();
    ~TrolleyEntity() override;

    // Takes the template's "speed" (200 without it).
    void SetItem(Item* item) override;

    // Stores the factor and the target, and starts moving toward it (or stops when it is the
    // trolley's own column).
    void MoveTo(const vec2i& cell, float factor);
    // 0 stops (sparks off, the trolley centred in its cell); 1 or 2 moves and makes it busy.
    void SetMoveDirection(int32_t direction);
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy != 0; }
    int32_t GetMoveDirection() const { return m_direction; }
    const vec2i& GetTarget() const { return m_target; }
    const vec2i& GetStopPoint() const { return m_stopPoint; }
    float GetStartDelay() const { return m_startDelay; }
    void SetStartDelay(float seconds) { m_startDelay = seconds; }
    float GetSpeed() const { return m_speed; }
    float GetSpeedFactor() const { return m_speedFactor; }
    // The segment it stands on; set by the segment's rescans only.
    Rails* GetSegment() const { return m_segment; }
    void SetSegment(Rails* segment) { m_segment = segment; }
    NetPositionSync* GetPositionSync() const override { return m_positionSync.get(); }

    void Update(float dt) override;
    // A trolley placed on rails joins the segment under it (the world lists it only after it
    // placed it, so its first rescan missed it).
    void OnFirstUpdate(float dt) override;
    // The base move, then the segment under the new cell takes the trolley in.
    void SetCellXY(int32_t x, int32_t y) override;
    // Received: the direction (applied without echo), busy, the target.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

    // Busy, target, direction, two reserved words, start delay, the end marker, the placed
    // entity's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- The dwarves' transport ----
    const vec2i& GetCell() const { return GetCellPos(); }
    // The x of the trolley's centre in world units.
    float GetX() const { return GetTransform()->GetPosition().x; }
    // A riding dwarf sends it on at the normal speed.
    void GoTo(const vec2i& cell) { MoveTo(cell, 1.0f); }
    bool IsMoving() const { return m_direction != kStopped; }
    const vec2i& GetDestination() const { return m_target; }
    // Ends the run at once: the trolley stands at its target.
    void Arrive();

private:
    // The stop point for this frame: the target's centre, or the nearest cell before it that no
    // other trolley of the segment stands or stops on.
    void FindStopPoint();
    void StopSparks();
    void UpdateSparksAndSound();

    Rails* m_segment = nullptr;
    uint8_t m_busy = 0;
    vec2i m_target;
    vec2i m_stopPoint;
    int32_t m_direction = kStopped;
    int32_t m_reserved[2] = {0, 0};
    float m_startDelay = 0.0f;
    float m_speed = kDefaultSpeed;
    int32_t m_sparks[2] = {-1, -1};
    Ref<SoundInstance> m_sound;
    float m_speedFactor = 1.0f;
    std::unique_ptr<NetPositionSync> m_positionSync;
};
