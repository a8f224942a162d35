// Path requests: stepping, the iteration cap, completion and cancelling.
#include "Source/Game/ai/PathCalcContainer.h"

#include "Source/Game/ai/PathScratch.h"
#include "Source/Game/ai/PathSearchBudget.h"

#include <algorithm>

namespace
{
// Requests that left their queues and that nobody else holds, emptied, for the next AddRequest of
// the thread: creatures that search again and again make their request objects once (a crowd of
// a few hundred planning creatures included).
constexpr size_t kMaxSpareRequests = 256;
thread_local std::vector<Ref<PathInstance>> t_spareRequests;
// The room a kept request's results and a kept queue's list take.
constexpr size_t kReservedResults = 2;
constexpr size_t kReservedRequests = 4;

// Keeps the request when the caller's reference is the only one left (no queue lists it).
void Recycle(Ref<PathInstance> request)
{
    if (!request || request->GetRefCount() != 1 || t_spareRequests.size() >= kMaxSpareRequests)
        return;
    // Emptied as a new request is (every field of PathInstance): the callbacks and the containers
    // they hold go now, as they went with the request before; the lists keep their storage.
    request->maker = nullptr;
    request->onFinished.reset();
    request->requester = nullptr;
    request->onEnd.reset();
    request->onFinishedFn = nullptr;
    request->results.clear();
    request->pending.clear();
    request->keep = 0;
    request->finished = 0;
    t_spareRequests.push_back(std::move(request));
}
} // namespace

void PathCalcContainer::KeepStorageFor(size_t requests)
{
    const size_t count = std::min(requests, kMaxSpareRequests);
    t_spareRequests.reserve(kMaxSpareRequests);
    while (t_spareRequests.size() < count)
    {
        Ref<PathInstance> request(new PathInstance());
        request->results.reserve(kReservedResults);
        t_spareRequests.push_back(std::move(request));
    }
    PathScratch::KeepLists<Ref<PathInstance>>(requests, kReservedRequests);
}

PathCalcContainer::PathCalcContainer() : m_requests(PathScratch::TakeList<Ref<PathInstance>>()) {}

PathCalcContainer::~PathCalcContainer() { PathScratch::GiveList(m_requests); }

PathInstance* PathCalcContainer::AddRequest(PathMaker* maker, const vec2i& start, const vec2i& goal,
                                            uint8_t arrivalFlags)
{
    if (!maker)
        return nullptr;
    Ref<PathInstance> request;
    if (t_spareRequests.empty())
        request = new PathInstance();
    else
    {
        request = std::move(t_spareRequests.back());
        t_spareRequests.pop_back();
    }
    request->maker = maker;
    if (PathContainer* path = maker->GetContainer())
    {
        path->SetGoal(goal, arrivalFlags);
        path->start = start;
    }
    m_requests.push_back(request);
    return request.Get();
}

void PathCalcContainer::Update()
{
    int32_t count = 0;
    for (size_t i = 0; i < m_requests.size() && count <= m_stepLimit;)
    {
        Ref<PathInstance> request = m_requests[i];
        Ref<PathMaker> maker = request->maker;
        PathContainer* path = maker ? maker->GetContainer() : nullptr;
        if (!path)
        {
            ++i;
            continue;
        }
        bool done = false;
        const bool found = maker->Process(done, PathSearchBudget::GetIterationBudget(), path->start);
        ++count;
        if (!done)
        {
            if (maker->GetIterations() <= PathSearchBudget::kIterationCap)
            {
                ++i;
                continue;
            }
            maker->FinishWithPartialPath();
            ++PathSearchBudget::Counts().gaveUp;
            path->gaveUp = 1;
            PathSearchBudget::ShowGaveUpLine();
        }
        Ref<PathContainer> ended(path);
        request->results.push_back(ended);
        auto& pending = request->pending;
        if (auto it = std::find_if(pending.begin(), pending.end(),
                                   [&](const Ref<PathContainer>& p) { return p.Get() == path; });
            it != pending.end())
        {
            *it = pending.back();
            pending.pop_back();
        }
        if (found && !pending.empty())
        {
            // The next leg, searched from its own start on a later step.
            maker->Reset();
            maker->SetContainer(pending.front().Get());
            ++i;
            continue;
        }
        request->finished = 1;
        if (request->onFinished)
            request->onFinished->Invoke(PathInstance::FinishedArguments(found, maker.Get(), request->results));
        if (request->onFinishedFn)
            request->onFinishedFn(found, *maker);
        if (request->onEnd)
            request->onEnd->Invoke(IArguments());
        // The callbacks may have changed the queue; the walk goes on at the same place, where the
        // last request now stands.
        Remove(request.Get());
        Recycle(std::move(request));
    }
}

PathInstance* PathCalcContainer::FindRequest(const void* requester) const
{
    if (!requester)
        return nullptr;
    for (const Ref<PathInstance>& request : m_requests)
        if (!request->finished && request->requester == requester)
            return request.Get();
    return nullptr;
}

bool PathCalcContainer::AllDone() const
{
    return std::all_of(m_requests.begin(), m_requests.end(),
                       [](const Ref<PathInstance>& request) { return request->finished != 0; });
}

void PathCalcContainer::CancelRequests()
{
    for (size_t i = 0; i < m_requests.size();)
    {
        Ref<PathInstance> request = m_requests[i];
        if (request->keep)
        {
            ++i;
            continue;
        }
        if (request->onEnd)
            request->onEnd->Invoke(IArguments());
        Remove(request.Get());
        Recycle(std::move(request));
    }
}

void PathCalcContainer::CancelRequest(PathInstance* request)
{
    if (!request || std::none_of(m_requests.begin(), m_requests.end(),
                                 [&](const Ref<PathInstance>& r) { return r.Get() == request; }))
        return;
    Ref<PathInstance> held(request);
    if (request->onEnd)
        request->onEnd->Invoke(IArguments());
    Remove(request);
    Recycle(std::move(held));
}

bool PathCalcContainer::Remove(const PathInstance* request)
{
    for (size_t i = 0; i < m_requests.size(); ++i)
        if (m_requests[i].Get() == request)
        {
            m_requests[i] = m_requests.back();
            m_requests.pop_back();
            return true;
        }
    return false;
}
