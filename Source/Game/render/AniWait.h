// A tween that changes nothing: it keeps its container's list busy (IsAnyPlaying) for its duration,
// which holds a creature's animations, and with them a dead creature's body, for that long.
#pragma once

#include "Source/Game/render/AnimationBase.h"

#include <algorithm>

class AniWait : public AnimationBase
{
public:
    explicit AniWait(float duration) : m_duration(duration) {}

    void Update(float dt) override
    {
        if (!IsFinished())
            m_elapsed = std::min(m_duration, m_elapsed + dt);
    }
    void Start() override {}
    bool IsFinished() const override { return m_elapsed >= m_duration; }
    float GetDuration() const override { return m_duration; }

private:
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
};
