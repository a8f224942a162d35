// A queued search with the maker of one strategy type T (a PathMaker or a strategy derived from
// it), made on the first step when none was given.
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/ai/PathStruct.h"
#include "core/BlockPool.h"

template <class T>
class PathStructTyped : public PathStruct
{
public:
    // A found search goes to its caller, who deletes it: their storage is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<PathStructTyped<T>>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<PathStructTyped<T>>::Give(block, size); }
    PathStructTyped(AI* creature, T* searchMaker, const vec2i& from, const vec2i& to, int32_t userValue)
        : PathStruct(from, to, userValue), maker(searchMaker), owner(creature)
    {
        // A given maker fills its own container, which becomes the struct's.
        if (maker && maker->GetContainer())
            container = maker->GetContainer();
    }

    int32_t GetIterations() const override { return maker ? maker->GetIterations() : 0; }
    bool IsSearching() const override { return maker && maker->HasOpenNodes(); }
    void SetGoal(const vec2i& cell, uint8_t arrivalFlags) override { container->SetGoal(cell, arrivalFlags); }

    void Retire() override
    {
        maker = nullptr;
        PathStruct::Retire();
    }

    // Makes a retired search over as the constructor makes a new one with the maker (null: the
    // first step makes a T): a given maker's container becomes the struct's, and the retired
    // container is kept only without one.
    void Restart(T* searchMaker, const vec2i& from, const vec2i& to, int32_t userValue)
    {
        maker = searchMaker;
        if (maker && maker->GetContainer())
            container = maker->GetContainer();
        PathStruct::Restart(from, to, userValue);
    }

    bool Update() override
    {
        if (!maker)
        {
            maker = new T(owner, container.Get());
            if (owner)
                owner->SetPathMaker(maker.Get());
        }
        bool finished = false;
        const bool found = maker->Process(finished, PathSearchBudget::GetIterationBudget(), start);
        done = finished ? 1 : 0;
        if (finished && owner)
        {
            owner->SetPathMaker(maker.Get());
            owner->SetPath(container.Get());
            if (!found)
                container->found = 0;
        }
        return found;
    }

    Ref<T> maker;
    AI* owner = nullptr;
};
