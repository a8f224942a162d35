// The general tentacle spawner that the kraken adopts or makes when it starts (config
// "TentaclesSpawner.xml"). Built here only as far as its construction: a timed behaviour, saved
// with its object, with empty lists of tentacle kinds and places and an area that is not set yet.
// Its keys, its spawning and its record come with the remaining creature kinds (subsystem 21).
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BBox.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <vector>

class TentaclesSpawner : public TaskBehaviour, public Behaviour::Debugger
{
public:
    // A creature kind and its range.
    struct TentacleInfo
    {
        String kind;
        vec2f range{0.0f, 0.0f};
    };
    // A place where a tentacle grows.
    struct TentaclePlace
    {
        vec2i cell{0, 0};
    };

    // Saveable; the scheduler's clock starts at the monotonic clock's present (as every task
    // scheduler's does); empty lists; the default area.
    TentaclesSpawner();

    const std::vector<TentacleInfo>& GetTentacleInfos() const { return m_infos; }
    const std::vector<TentaclePlace>& GetTentaclePlaces() const { return m_places; }
    const BBox& GetArea() const { return m_area; }

private:
    std::vector<TentacleInfo> m_infos;
    std::vector<TentaclePlace> m_places;
    BBox m_area;
};
