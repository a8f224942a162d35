// Keeps one animated surface per rectangle of water below the level's water deadline: once a
// second it gathers the absorption columns of the block water into rectangles and creates,
// resizes and removes the surface objects to match.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

#include <cstdint>
#include <vector>

class DynamicWater;

class WaterController : public TaskBehaviour
{
public:
    // The surfaces' template.
    static constexpr const char* kSurfaceTemplate = "Water.xml";

    struct Area
    {
        int32_t x = 0;
        int32_t top = 0;
        int32_t bottom = 0;
    };
    struct Rect
    {
        int32_t minColumn = 0;
        int32_t maxColumn = 0;
        int32_t top = 0;
        int32_t bottom = 0;
        bool operator==(const Rect&) const = default;
    };
    struct Entry
    {
        DynamicWater* surface = nullptr;
        Rect rect;
        bool stale = false;
        bool changed = false;
    };

    ~WaterController() override;
    // Schedules the task a second ahead, and again after every run.
    void Start() override;

    // Merges the areas (x, top, bottom in units) into rectangles below the deadline: areas whose
    // bottom lies above the deadline are dropped and tops are clamped to it; an area one column
    // or less beside a rectangle with overlapping heights joins it.
    static void MergeAreas(std::vector<Area> areas, int32_t deadline, std::vector<Rect>& out);
    // One run of the task: nothing while the deadline is 0.
    void Refresh();
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    static bool Overlaps(const Rect& a, const Rect& b);
    void DestroySurface(Entry& entry);

    std::vector<Entry> m_entries;
    std::vector<Area> m_areas;
    std::vector<Rect> m_rects;
};
