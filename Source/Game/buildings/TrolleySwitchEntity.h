// A trolley switch: a placed entity on a rail segment that shows a direction (left or right),
// turned toward a called trolley and back to none when it stops.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"

#include <cstdint>

class Rails;

class TrolleySwitchEntity : public ItemEntity, public NetworkParamsManager
{
public:
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kLeft = 1;
    static constexpr int32_t kRight = 2;

    TrolleySwitchEntity() = default;
    ~TrolleySwitchEntity() override;

    void SetDirection(int32_t direction);
    int32_t GetDirection() const { return m_direction; }
    Rails* GetSegment() const { return m_segment; }
    void SetSegment(Rails* segment) { m_segment = segment; }

    // Only the network parameters; the placed entity's frame does not run. The first update
    // joins the segment under the switch (the world lists it only after it placed it).
    void Update(float dt) override;
    void SetCellXY(int32_t x, int32_t y) override;
    // The picture of the direction (0 for none).
    void DrawImage(float dx, float dy, int32_t index) override;
    // Marks the switch removed and lets its segment drop it.
    virtual bool OnCrash();
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

    // Direction, the end marker, the placed entity's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

private:
    Rails* m_segment = nullptr;
    int32_t m_direction = kNone;
    bool m_joined = false;
};
