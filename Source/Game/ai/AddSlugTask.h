// The end of a magic transformation: after its delay the converted creature is removed and a
// creature of the task's kind appears in its place with a small random push. The creature species
// install the conversion (they make creatures by kind); without it the task only ends.
// Only the finished flag is saved: a loaded task has no target, no delay and no kind, so it
// finishes at its first update without making anything.
#pragma once

#include "Source/Game/ai/ITask.h"
#include "core/BaseString.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

class AI;

class AddSlugTask : public ITask
{
public:
    static constexpr const char* kTypeName = "AddSlugTask";
    static constexpr float kDelay = 2.0f;

    // The conversion: the target (null when it is gone) is killed when it still lives, and a
    // creature of the kind is made at the cell, placed at the position and pushed.
    using ConvertFn = void (*)(AI* target, const String& kind, const vec2i& cell, const vec2f& position);
    static void SetConversion(ConvertFn fn) { s_convert = fn; }

    AddSlugTask() = default;
    // The task of a cast: the converted creature, the seconds left and the kind to make.
    AddSlugTask(AI* target, float delay, const String& kind);

    // The delay runs down; then the conversion once (not for a loaded task) and the task ends.
    void Update(float dt) override;
    std::string GetTypeName() const override { return kTypeName; }
    bool Save(IByteStream& stream) const override;
    bool Load(IByteStream& stream) override;

    AI* GetTarget() const { return m_target.Get(); }
    float GetDelay() const { return m_delay; }
    const String& GetKind() const { return m_kind; }

private:
    SafeRef<AI> m_target;
    float m_delay = 0.0f;
    String m_kind;
    // Where the target stood when last seen, for a target that is gone by the end of the delay.
    vec2i m_cell{0, 0};
    vec2f m_position{0.0f, 0.0f};
    bool m_hasPlace = false;

    static inline ConvertFn s_convert = nullptr;
};
