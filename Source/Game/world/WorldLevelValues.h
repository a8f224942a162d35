// The level's values of a world (WorldLevelState.h) with their accessors: the variables, the
// horizon, start, home and shop cells, the portal state, the areas and marks, the light levels, the
// day phase, the planet, the object ids and the world's flags. World derives from it, so that its
// callers read them as the world's own; the world's files work on m_level directly.
#pragma once

#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/WorldLevelState.h"

#include <cstdint>
#include <vector>

class WorldLevelValues
{
public:
    WorldVariables& GetVariables() { return m_level.variables; }
    const WorldVariables& GetVariables() const { return m_level.variables; }
    void SetHorizonRow(int32_t row) { m_level.horizonRow = row; }
    // The land top row: the level outline starts one row below it. A world of this machine's own
    // has it above the outline its builders make (the horizon row + LevelPrism::kTopBelowHorizon);
    // a joined world keeps the host's.
    int32_t GetLandTopRow() const
    {
        return m_level.landTopRow >= 0 ? m_level.landTopRow : m_level.horizonRow + LevelPrism::kTopBelowHorizon - 1;
    }
    void SetLandTopRow(int32_t row) { m_level.landTopRow = row; }
    void SetStartCell(const CellPos& c) { m_level.startCell = c; }
    // The colony's home cell; (0, 0) while none is set.
    void SetHomeCell(const CellPos& c) { m_level.homeCell = c; }
    // The cell of the colony's shop; (0, 0) while there is none.
    const CellPos& GetShopCell() const { return m_level.shopCell; }
    void SetShopCell(const CellPos& c) { m_level.shopCell = c; }

    // The world's portal state (5 after a reset), its two portal references and its counter.
    int32_t GetPortalState() const { return m_level.portalState; }
    uint64_t GetPortalRef(int32_t index) const { return index == 0 || index == 1 ? m_level.portalRefs[index] : 0; }
    int32_t GetPortalCounter() const { return m_level.portalCounter; }
    void SetPortalCounter(int32_t counter) { m_level.portalCounter = counter; }
    // State 5 and both references cleared; the counter keeps its value.
    void ResetPortalState()
    {
        m_level.portalState = kPortalStateReset;
        m_level.portalRefs[0] = m_level.portalRefs[1] = 0;
    }
    static constexpr int32_t kPortalStateReset = 5;

    std::vector<WorldArea>& GetAreas() { return m_level.areas; }
    std::vector<BBox>& GetParallaxRegions() { return m_level.parallaxRegions; }
    // The parallax set number that region i draws with (its number when it has none of its own).
    int32_t GetParallaxRegionSet(size_t i) const
    {
        return i < m_level.parallaxRegionSets.size() ? m_level.parallaxRegionSets[i] : static_cast<int32_t>(i);
    }
    // Appends a region that draws with the given set number.
    void AddParallaxRegion(const BBox& box, int32_t set)
    {
        std::vector<int32_t>& sets = m_level.parallaxRegionSets;
        // Numbers past the regions belong to regions emptied since; the regions before this one
        // that have no number of their own keep drawing with their place.
        if (sets.size() > m_level.parallaxRegions.size())
            sets.resize(m_level.parallaxRegions.size());
        for (size_t i = sets.size(); i < m_level.parallaxRegions.size(); ++i)
            sets.push_back(static_cast<int32_t>(i));
        m_level.parallaxRegions.push_back(box);
        sets.push_back(set);
    }
    // The world's backgrounds and parallax regions came from a host: the next cave carving of its
    // ready step keeps them.
    void KeepReceivedBackgrounds() { m_level.backgroundsReceived = 1; }
    std::vector<RegionMark>& GetRegionMarks() { return m_level.regionMarks; }
    // The working copy of the region marks that the stretch uses.
    std::vector<RegionMark>& GetStretchMarks() { return m_level.stretchMarks; }
    std::vector<CellPos>& GetStampPoints() { return m_level.stampPoints; }
    // The level generator's lists (WorldGenerationLists.h); emptied with the world's contents.
    WorldGenerationLists& GetGenerationLists() { return m_level.generated; }
    std::vector<CellPos>& GetStartPoints() { return m_level.generated.startPoints; }
    const std::vector<CellPos>& GetStartPoints() const { return m_level.generated.startPoints; }
    std::vector<CellPos>& GetLairs() { return m_level.generated.lairs; }
    std::vector<WorldBoost>& GetBoosts() { return m_level.generated.boosts; }
    std::vector<WorldSettlementMark>& GetSettlementMarks() { return m_level.generated.settlementMarks; }
    CellMarks& GetCellMarks() { return m_level.cellMarks; }
    std::vector<BackgroundSet>& GetBackgroundSets() { return m_level.backgroundSets; }

    // Light levels: the daylight of the surface and the least light below the horizon.
    int32_t GetAmbientLight() const { return m_level.ambientLight; }
    void SetAmbientLight(int32_t level) { m_level.ambientLight = level; }
    int32_t GetMinimumLight() const { return m_level.minimumLight; }
    void SetMinimumLight(int32_t level) { m_level.minimumLight = level; }
    // The day and night tint that daylight is multiplied by; white until the cycle first runs.
    const Color3i& GetAmbientColour() const { return m_level.baseColour; }
    void SetAmbientColour(const Color3i& colour) { m_level.baseColour = colour; }
    void SetDayPhase(int32_t phase) { m_level.dayPhase = phase; }
    // The seconds into the day cycle's phase (a host's clock taken over by a joined game).
    void SetDayTime(float seconds) { m_level.running.phaseTimer = seconds; }

    const String& GetPlanetTypeName() const { return m_level.planetTypeName; }
    void SetPlanetTypeName(const String& name) { m_level.planetTypeName = name; }
    uint32_t GetPlanetTypeHash() const { return m_level.planetTypeHash; }
    // The id of the block that the water simulation uses for water.
    void SetWaterBlockId(int32_t id) { m_level.waterBlockId = id; }
    int32_t GetWaterBlockId() const { return m_level.waterBlockId; }

    uint64_t GetWorldObjectId() const { return m_level.worldObjectId; }
    void SetWorldObjectId(uint64_t id) { m_level.worldObjectId = id; }
    uint64_t GetStartObjectId() const { return m_level.startObjectId; }
    void SetStartObjectId(uint64_t id) { m_level.startObjectId = id; }
    bool IsEditorWorld() const { return m_level.editorFlag != 0; }
    void SetEditorWorld(bool editor) { m_level.editorFlag = editor ? 1 : 0; }
    bool IsPreviewWorld() const { return m_level.previewFlag != 0; }
    void SetPreviewWorld(bool preview) { m_level.previewFlag = preview ? 1 : 0; }
    bool IsResetPending() const { return m_level.resetFlag != 0; }
    // The world editor holds the flag while it rebuilds its world.
    void SetResetPending(bool on) { m_level.resetFlag = on ? 1 : 0; }
    bool IsFogOfWar() const { return m_level.fogOfWar != 0; }
    void SetFogOfWar(bool on) { m_level.fogOfWar = on ? 1 : 0; }

    // The world's own running state of the state block (WorldLevelState.h).
    using DigRecord = WorldDigRecord;
    using TimedRemoval = WorldTimedRemoval;
    using ZombiePoint = WorldZombiePoint;
    using RunningState = WorldRunningState;
    RunningState& GetRunningState() { return m_level.running; }

protected:
    WorldLevelValues() = default;
    ~WorldLevelValues() = default;

    WorldLevelState m_level;
};
