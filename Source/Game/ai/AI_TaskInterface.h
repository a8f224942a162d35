// The base of a monster task: one small step of a creature's plan (walk to a cell, wait, play an
// animation, dig a block) that its queue starts and updates from the front until it ends.
#pragma once

#include "core/IContainer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class AI_TaskInterface
{
public:
    // Codes of Start.
    static constexpr int32_t kNotReady = 0;   // stays at the front unstarted; Start again next frame
    static constexpr int32_t kStarted = 1;    // Update from the next frame on
    static constexpr int32_t kDoneAtOnce = 2; // OnDone, removed and deleted
    // Codes of Update.
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kEndFailed = 1; // OnFailed, removed and deleted
    static constexpr int32_t kEndDone = 2;   // OnDone, removed and deleted

    // Creatures plan task after task: the storage of every task class is kept for the next
    // tasks, on a shelf per size class.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    AI_TaskInterface() = default;
    // Deletes the done callback, then the failed one.
    virtual ~AI_TaskInterface();
    AI_TaskInterface(const AI_TaskInterface&) = delete;
    AI_TaskInterface& operator=(const AI_TaskInterface&) = delete;

    virtual int32_t Start() { return kStarted; }
    virtual int32_t Update(float dt) = 0;
    // Invoke the done (failed) callback with an empty argument pack when one is set.
    virtual void OnDone();
    virtual void OnFailed();

    // The task owns the callbacks from now on; each replaces (and deletes) the one before.
    void SetOnDone(IContainer* callback) { m_onDone.reset(callback); }
    void SetOnFailed(IContainer* callback) { m_onFailed.reset(callback); }

    // Seconds of updates since the start; the queue adds each frame time before Update.
    float elapsed = 0.0f;
    // The wait or time limit in seconds, for the tasks that have one.
    float duration = 0.0f;
    // Set by the queue once Start returned a non-zero code.
    uint8_t started = 0;

protected:
    std::unique_ptr<IContainer> m_onDone;
    std::unique_ptr<IContainer> m_onFailed;
};
