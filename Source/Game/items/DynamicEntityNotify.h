// The pointer icons over drops the colony does not know yet: every 5 seconds the waiting drops are
// gathered into clusters within a radius, an icon is drawn over each, and a click on one makes all
// its drops ready.
#pragma once

#include "Source/Game/objects/IClickCellHandler.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class Sprite;
class World;

class DynamicEntityNotify : public TaskBehaviour, public IClickCellHandler
{
public:
    static constexpr const char* kIconImage = "gfx/ui/icons/pointer_icon";
    static constexpr int32_t kIconLayer = 98;
    static constexpr int32_t kDefaultRadius = 3;
    static constexpr int32_t kDefaultSize = 50;
    static constexpr int32_t kRebuildMilliseconds = 5000;

    // Drops gathered around a centre cell.
    struct Cluster
    {
        CellPos centre;
        CellPos sum;
        int32_t count = 0;
        std::vector<uint64_t> members;
        uint8_t clicked = 0;
    };

    DynamicEntityNotify();
    ~DynamicEntityNotify() override;

    // Reads "radius" and "size" (3 and 50 when absent or 0).
    void Awake() override;
    // Schedules the rebuild every 5 seconds and loads the icon.
    void Start() override;
    // Queues the icons (close zoom only).
    void Render() override;
    // A click on a cluster's centre cell (close zoom only) makes its drops ready; false otherwise.
    bool OnClickCell(const CellPos& cell, int32_t resource) override;

    // Gathers the waiting drops of the world: landed, not ready, lying free, not held, in a cell
    // that is neither hidden nor blocked.
    void RebuildClusters(const World& world);
    const std::vector<Cluster>& GetClusters() const { return m_clusters; }
    int32_t GetRadius() const { return m_radius; }
    int32_t GetIconSize() const { return m_size; }

private:
    World* CurrentWorldOf() const;

    std::vector<Cluster> m_clusters;
    // The member lists of clusters a rebuild no longer needed, for the next rebuild's new ones.
    std::vector<std::vector<uint64_t>> m_spareMembers;
    Ref<Sprite> m_icon;
    int32_t m_radius = kDefaultRadius;
    int32_t m_size = kDefaultSize;
};
