// Measures the open area around its object: a breadth-first spread from the object's cell through
// the cells that can be entered, within a radius, a fixed number of cells a frame, repeated at a
// fixed period. A finished scan publishes the cells reached and those a creature can stand in,
// and sets the object's size rectangle to the area.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"

#include <cstdint>
#include <vector>

class World;

class AreaScanAsyncBehaviour : public TaskBehaviour
{
public:
    static constexpr int32_t kDefaultFirstTimeIterations = 10000;
    static constexpr int32_t kDefaultIterations = 10;
    static constexpr float kDefaultPeriod = 10.0f;
    static constexpr int32_t kDefaultRadius = 10;

    // The cells a scan has seen, in the order met, and the cells still to process: first in,
    // first out. Every cell is pushed onto both at once, so the cells still to process are the
    // visited ones from the next to take on; the list is kept between scans, so that a repeated
    // scan of an area reuses its room instead of allocating blocks as a queue moves along.
    struct CellQueue
    {
        std::vector<CellPos> visited;
        size_t next = 0;
        void Push(const CellPos& cell) { visited.push_back(cell); }
        bool Visited(const CellPos& cell) const;
        bool Empty() const { return next >= visited.size(); }
        CellPos Take() { return visited[next++]; }
        void Clear()
        {
            visited.clear();
            next = 0;
        }
    };

    // "skip_water" (only the text "true"), "first_time_iterations", "iterations", "period" and
    // "radius"; a number that reads as 0 keeps its default.
    void Awake() override;
    // Runs the first scan step at once (once), then starts the restart task with the period.
    void Start() override;
    // The due tasks, then one scan step.
    void Update(float dt) override;
    // A rectangle on every scanned cell, brighter for the standable ones.
    void DrawDebug() override;

    // Begins a new scan at the object's cell; the published lists keep the last result.
    void RestartScan();
    // Processes cells up to the budget; completes the scan when no cell is left.
    void ScanStep();

    const std::vector<CellPos>& GetScannedCells() const { return m_scannedCells; }
    const std::vector<CellPos>& GetStandableCells() const { return m_standableCells; }
    bool IsScanInProgress() const { return m_scanInProgress != 0; }
    bool GetSkipWater() const { return m_skipWater != 0; }
    int32_t GetFirstTimeIterations() const { return m_firstTimeIterations; }
    int32_t GetIterations() const { return m_iterations; }
    float GetPeriod() const { return m_period; }
    int32_t GetRadius() const { return m_radius; }

private:
    World* GetScanWorld() const;
    void CompleteScan(const World& world);

    std::vector<CellPos> m_scannedCells;
    std::vector<CellPos> m_standableCells;
    int32_t m_firstTimeIterations = 0;
    uint8_t m_skipWater = 0;
    int32_t m_iterations = 0;
    float m_period = 0.0f;
    int32_t m_radius = 0;
    uint8_t m_firstScanStarted = 0;
    uint8_t m_scanInProgress = 0;
    std::vector<CellPos> m_workingScanned;
    std::vector<CellPos> m_workingStandable;
    CellQueue m_queue;
    BBox m_areaBox;
};
