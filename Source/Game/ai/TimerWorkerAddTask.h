// A new dwarf after a delay, from a free temple or through the main warehouse. Made only when a
// saved game is loaded.
#pragma once

#include "Source/Game/ai/ITask.h"

class TimerWorkerAddTask : public ITask
{
public:
    static constexpr const char* kTypeName = "TimerWorkerAddTask";

    // Once the delay has run out every update tries again until it succeeds: with atTemple the
    // first free temple makes the dwarf (no free temple switches to the warehouse for the next
    // update); without it the main warehouse starts an arrival.
    // Stand-in: the temples, the main warehouse and the job manager's revive count come with the
    // buildings and the job system; until their services are installed the task keeps waiting.
    void Update(float dt) override;
    std::string GetTypeName() const override { return kTypeName; }
    // timer, atTemple, finished; atTemple is read from files that carry it.
    bool Save(IByteStream& stream) const override;
    bool Load(IByteStream& stream) override;

    float timer = 0.0f;
    uint8_t atTemple = 0;
};
