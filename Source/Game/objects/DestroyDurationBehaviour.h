// Removes its object after a time.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class DestroyDurationBehaviour : public GameBehaviour
{
public:
    // The factory's creator gives 1 second.
    explicit DestroyDurationBehaviour(float seconds = 1.0f) : m_remaining(seconds) {}

    // A non-zero "duration" replaces the remaining time.
    void Awake() override;
    // Counts the time down; from 0 on it destroys the owner (again on later frames until the
    // object is gone, which is harmless).
    void Update(float dt) override;

    float GetRemaining() const { return m_remaining; }

private:
    float m_remaining;
};
