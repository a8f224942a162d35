// The search of the unexplored grid for deposits of one resource, a slice of cells each frame,
// reported once as a list of cluster centres.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

class MiningScannerBehaviour : public GameBehaviour
{
public:
    // The cells looked at per update: the loop allows one more than the budget, so 201.
    static constexpr int32_t kCellBudget = 200;
    static constexpr int32_t kDefaultRadius = 10;

    // One group of counting cells; the centre is the integer mean of the cells that joined.
    struct Cluster
    {
        int32_t centreX = 0;
        int32_t centreY = 0;
        int32_t sumX = 0;
        int32_t sumY = 0;
        int32_t count = 0;
    };
    using ResultCallback = std::function<void(const std::vector<CellPos>&)>;

    // A scanner for the resource index. Not registered by name: the mine table makes it.
    explicit MiningScannerBehaviour(int32_t resource) : m_resource(resource) {}

    // Reads "radius" (a decimal integer; absent or 0 gives the default).
    void Awake() override;
    // Looks at the next slice of cells; once the whole grid is done, hands the centres to every
    // callback in order and marks itself for removal. Nothing without a world.
    void Update(float dt) override;

    // Appended after the behaviour was added to its object; each callback gets its own copy.
    void AddResultCallback(ResultCallback callback) { m_callbacks.push_back(std::move(callback)); }

    int32_t GetResource() const { return m_resource; }
    int32_t GetRadius() const { return m_radius; }
    int32_t GetScanPosition() const { return m_scanPosition; }
    const std::vector<Cluster>& GetClusters() const { return m_clusters; }

private:
    void AddCell(int32_t x, int32_t y);

    int32_t m_resource = -1;
    int32_t m_radius = kDefaultRadius;
    int32_t m_cellBudget = kCellBudget;
    // The grid index of the last cell looked at.
    int32_t m_scanPosition = -1;
    bool m_reported = false;
    std::vector<Cluster> m_clusters;
    std::vector<ResultCallback> m_callbacks;
};
