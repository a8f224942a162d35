// Watches a rigid body on the same object and reports when it keeps pushing without moving.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/SafeRef.h"

#include <cstdint>
#include <functional>
#include <vector>

class RigidBodySimplyfied;

class RigidbodyStuckDetector : public GameBehaviour
{
public:
    // Receives the steps stuck along x and along y.
    using StuckCallback = std::function<void(float stepsX, float stepsY)>;

    // A body pushing faster than this (units per second) on an axis counts as trying to move.
    static constexpr float kPushSpeed = 0.1f;
    // Moving this far (units) from the reference position ends a stuck run.
    static constexpr float kMoveDistance = 5.0f;

    RigidbodyStuckDetector();
    ~RigidbodyStuckDetector() override;

    // Finds the first behaviour of the owner whose exact class is the rigid body; a body added
    // later is not found.
    void Start() override;
    // Counts, per axis, the consecutive steps of pushing without moving; from the threshold on,
    // every stuck callback runs on each further stuck step. Nothing without a body.
    void FixedUpdate(float step) override;

    // Set by the code that adds the detector.
    int32_t m_threshold = 5;
    std::vector<StuckCallback> m_stuckCallbacks;

    RigidBodySimplyfied* GetBody() const { return m_body.Get(); }
    float GetStuckStepsX() const { return m_stuckX; }
    float GetStuckStepsY() const { return m_stuckY; }

private:
    // One axis: the body's speed and the owner's position on it.
    void Watch(float speed, float position, float& reference, float& stuck);

    // Cleared when the body is deleted before the detector.
    SafeRef<RigidBodySimplyfied> m_body;
    float m_referenceX = 0.0f;
    float m_referenceY = 0.0f;
    float m_stuckX = 0.0f;
    float m_stuckY = 0.0f;
};
