// A creature that arrives through a portal flash at a cell after a delay, only during the night.
// Made only when a saved game is loaded.
#pragma once

#include "Source/Game/ai/ITask.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

class TimerCreatureAddTask : public ITask
{
public:
    static constexpr const char* kTypeName = "TimerCreatureAddTask";
    static constexpr const char* kEffect = "portal_telep";

    // Outside the night the task finishes without effect. Otherwise, once the delay has run out,
    // it finishes, makes the creature (when its kind can be made) and plays the portal effect at
    // the cell's centre either way.
    void Update(float dt) override;
    std::string GetTypeName() const override { return kTypeName; }
    // kind, timer, cell (column, row), finished.
    bool Save(IByteStream& stream) const override;
    bool Load(IByteStream& stream) override;

    float timer = 0.0f;
    String kind;
    vec2i cell{0, 0};
};
