// One path request of a request queue: the maker that searches, the containers searched so far
// and those still to search with it, and the callbacks of its end.
#pragma once

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "core/IContainer.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PathInstance : public ReferenceCount
{
public:
    using FinishedFn = std::function<void(bool found, PathMaker& maker)>;
    // The pack that onFinished receives: the found flag, the maker and a copy of the results.
    using FinishedArguments = Arguments3<bool, PathMaker*, std::vector<Ref<PathContainer>>>;

    Ref<PathMaker> maker;
    // Invoked with a FinishedArguments pack when the request completes.
    std::unique_ptr<IContainer> onFinished;
    // The object that placed the request (not owned); the key of FindRequest.
    const void* requester = nullptr;
    // Invoked with an empty pack when the request ends, cancelled or completed.
    std::unique_ptr<IContainer> onEnd;
    // Called with the found flag and the maker when the request completes.
    FinishedFn onFinishedFn;
    // Each container whose search ended, in order.
    std::vector<Ref<PathContainer>> results;
    // Further containers to search with the same maker once a leg is found.
    std::vector<Ref<PathContainer>> pending;
    // Survives PathCalcContainer::CancelRequests.
    uint8_t keep = 0;
    uint8_t finished = 0;
};
