// The task of a switched light that went out at a cell: it brings the light back once the water
// has gone. One task a cell.
// Stand-in: the record, the duplicate test and the end once the cell's light is on again (its
// switched-off flag 0x40 cleared); waiting for the water to go and giving a nearby dwarf the
// relighting job come with the environment.
#pragma once

#include "Source/Game/ai/ITask.h"
#include "core/Vec2.h"

class BurnLightTask : public ITask
{
public:
    static constexpr const char* kTypeName = "BurnLightTask";
    // The cell flag of a switched light that is off.
    static constexpr uint16_t kLightOffFlag = 0x40;

    BurnLightTask() = default;
    explicit BurnLightTask(const vec2i& lightCell) : cell(lightCell) {}

    void Update(float dt) override;
    std::string GetTypeName() const override { return kTypeName; }
    // True for another burning task of the same cell.
    bool IsSameAs(const ITask& other) const override;
    // cell (column, row), job-issued flag, finished.
    bool Save(IByteStream& stream) const override;
    bool Load(IByteStream& stream) override;

    vec2i cell{0, 0};
    uint8_t jobIssued = 0;
};
