// The rails of the world: the rail blocks kept as horizontal segments (runs of rail cells in one
// row), each with the trolleys and switches standing on it, and the calling of trolleys.
#pragma once

#include "Source/Game/buildings/Rails.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class Rail;
class TrolleyEntity;

class RailManager : public ReferenceCount, public Singleton<RailManager>
{
public:
    // The speed factor of a called trolley.
    static constexpr float kCallFactor = 1.5f;

    // The manager, made on first use.
    static RailManager* Instance() { return Singleton<RailManager>::Instance(); }

    // A rail joins the segment it touches (joining two segments it lies between), or starts one.
    void AddRail(Rail* rail);
    // A rail leaves: the trolleys and switches on its cell are taken away with their resource
    // dropped there, and its segment is shortened or split.
    void RemoveRail(Rail* rail);
    // The segment of the cell's row whose range holds the cell, or null.
    Rails* Find(const vec2i& cell) const;
    bool HasRail(const vec2i& cell) const { return Find(cell) != nullptr; }
    // The trolley of the cell's segment standing on the cell, or null.
    TrolleyEntity* TrolleyAt(const vec2i& cell) const;
    // Sends the nearest trolley of the cell's segment that is not busy to the cell and turns the
    // segment's switches toward it; null (switches unchanged) when there is none.
    TrolleyEntity* CallTrolley(const vec2i& cell);
    const std::vector<Ref<Rails>>& GetSegments() const { return m_segments; }
    // Forgets every segment (a new world rebuilds them from its rail blocks).
    void Clear();

private:
    friend class Singleton<RailManager>;
    RailManager() = default;
    ~RailManager() override;

    void Erase(Rails* segment);

    std::vector<Ref<Rails>> m_segments;
};
