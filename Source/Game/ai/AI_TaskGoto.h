// The monster task that walks its creature to a cell with a path search of its own; the species
// may be told when the search ends, when it fails and when the creature stopped short.
#pragma once

#include "Source/Game/ai/AI_TaskBaseCommon.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/PathCalcContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <memory>

class AI_TaskGoto : public AI_TaskBaseCommon, public PathCalcContainer
{
public:
    static constexpr float kTimeOut = 180.0f;
    static constexpr int32_t kStateWaitingForPath = Activities::kStateWaitingForPath;
    static constexpr int32_t kStateWalking = Activities::kStateWalking;
    static constexpr int32_t kStatePathEnd = Activities::kStateArrived;

    AI_TaskGoto(AI* creature, PathMaker* maker, const vec2i& cell, int32_t walkActivity, uint32_t flags)
        : AI_TaskBaseCommon(creature), pathMaker(maker), target(cell), activity(walkActivity), requestFlags(flags)
    {
    }
    ~AI_TaskGoto() override;

    // Requests the path (state 31 meanwhile) and hands the maker to the request; 2 without a
    // maker or a creature.
    int32_t Start() override;
    // 2 once the time is up or the walk ended (the creature stopped moving with no request left);
    // 0 while the creature walks with the task's activity; else (it stopped while a request is
    // pending, or its activity changed) onArrived runs, the creature rests and the task ends with 1.
    int32_t Update(float dt) override;
    // The search ended: a found path, or a partial one of more than one point, is walked.
    virtual void OnPathResult(bool found, PathMaker& maker);

    // Owned callbacks; onPathResult receives the found flag.
    void SetOnPathFailed(IContainer* callback) { m_onPathFailed.reset(callback); }
    void SetOnArrived(IContainer* callback) { m_onArrived.reset(callback); }
    void SetOnPathResult(IContainer* callback) { m_onPathResult.reset(callback); }

    Ref<PathMaker> pathMaker;
    vec2i target;
    int32_t activity = 0;
    uint32_t requestFlags = 0;

private:
    std::unique_ptr<IContainer> m_onPathFailed;
    std::unique_ptr<IContainer> m_onArrived;
    std::unique_ptr<IContainer> m_onPathResult;
};
