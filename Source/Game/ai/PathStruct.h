// One queued search of a creature's search list: start, goal, their squared distance, the done
// flag, a value of the caller's choosing and the container the search fills. Typed structs
// (PathStructTyped) add the maker of one strategy type.
#pragma once

#include "Source/Game/ai/PathContainer.h"
#include "core/Vec2.h"

#include <cstdint>

class PathStruct
{
public:
    // The squared distance from start to goal, and a new container of its own.
    PathStruct(const vec2i& from, const vec2i& to, int32_t userValue);
    virtual ~PathStruct();
    PathStruct(const PathStruct&) = delete;
    PathStruct& operator=(const PathStruct&) = delete;

    // The maker's expansions so far (0 without a maker).
    virtual int32_t GetIterations() const = 0;
    // Whether the maker's search is under way (false without a maker).
    virtual bool IsSearching() const = 0;
    virtual void SetGoal(const vec2i& cell, uint8_t arrivalFlags) = 0;
    // One slice of the search; true when the goal was reached.
    virtual bool Update() = 0;
    // Called when the search ends inside its list and is kept for another: lets go of what a
    // deleted search would have let go of. A container held by no one else is emptied to be used
    // again; one that is held elsewhere (a creature's path) is left to its holders.
    virtual void Retire();
    // Makes a retired search over as the constructor makes a new one, with a fresh container.
    void Restart(const vec2i& from, const vec2i& to, int32_t userValue);

    vec2i start;
    vec2i goal;
    int32_t distSq = 0;
    uint8_t done = 0;
    int32_t value = 0;
    Ref<PathContainer> container;
};
