// The task of a switched light that water put out: it waits until the water has left the light's
// cell, gives the nearest dwarf within reach the job to relight it, watches the job and ends once
// the light is on again (its cell's flag 0x40 cleared). One task a cell.
#pragma once

#include "Source/Game/ai/ITask.h"
#include "core/Vec2.h"

class BurnLightTask : public ITask
{
public:
    static constexpr const char* kTypeName = "BurnLightTask";
    // The cell flag of a switched light that is off.
    static constexpr uint16_t kLightOffFlag = 0x40;
    // A dwarf this far or nearer (squared distance in cells) gets the relight job.
    static constexpr int64_t kReachSquared = 50;
    // Seconds between two searches for a dwarf.
    static constexpr float kSearchInterval = 1.0f;

    BurnLightTask() = default;
    explicit BurnLightTask(const vec2i& lightCell);

    // Waits while water fills the third or fourth fifth of the cell (a job given meanwhile is
    // taken back), gives the job to the first dwarf in the job system's order within reach (a
    // search a second), gives it again when the job went, and ends when the light is on.
    void Update(float dt) override;
    std::string GetTypeName() const override { return kTypeName; }
    // True for another burning task of the same cell.
    bool IsSameAs(const ITask& other) const override;
    // cell (column, row) as two int32, the job-issued byte, the finished byte. A short read of the
    // cell or of the job-issued byte fails; a record without its finished byte keeps it clear.
    bool Save(IByteStream& stream) const override;
    bool Load(IByteStream& stream) override;
    // A loaded task whose cell lies outside the current world's grid is refused.
    bool IsUsable() const override;

    vec2i cell{0, 0};
    // The cell's lowest water unit, from the cell.
    vec2i unit{0, 0};
    uint8_t jobIssued = 0;
    float checkTimer = 0.0f;

private:
    void ComputeUnit();
};
