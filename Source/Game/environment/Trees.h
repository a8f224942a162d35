// The world's registry of trees: one record per tree, their growth one trunk cell at a time, new
// saplings near the surface at a rate that falls as the forest grows, a short memory of felled
// trees, the tree kinds of the level, the fireflies over wide stretches of trees and the trees
// block of the world save.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class IByteStream;
class World;

// One tree: the column of its trunk, the row of its lowest trunk cell, the trunk cells it may
// reach and has now, and the block table index of its trunk's block type.
struct TreeRec
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t maxHeight = 0;
    int32_t height = 0;
    int32_t blockIndex = -1;
};

// A kind of tree of the level: its block type and the tallest a tree of it may be given.
struct TreeKind
{
    int32_t blockIndex = -1;
    int32_t maxHeight = 0;
};

// A firefly effect over a stretch of trees (a cell rectangle); stops its effect with a fade when
// it goes.
class TreesFirefly : public ReferenceCount
{
public:
    TreesFirefly(int32_t effect, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
        : effect(effect), x0(x0), y0(y0), x1(x1), y1(y1)
    {
    }
    ~TreesFirefly() override;

    int32_t effect = -1;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    uint8_t used = 0;
};

class Trees : public ReferenceCount
{
public:
    // The names the planters use.
    using Kind = TreeKind;
    using Record = TreeRec;

    // A place a new sapling may take, with its weight and the tree kinds allowed there.
    struct Candidate
    {
        int32_t x = 0;
        int32_t y = 0;
        float weight = 0.0f;
        std::vector<int32_t> kinds;
    };

    // The end of the trees block of the world save.
    static constexpr int32_t kEndMarker = 0x7FFFFFFF;

    explicit Trees(World* world);
    ~Trees() override;
    World* GetWorld() const { return m_world; }

    // Appends the record unless one stands at its x and y already; whether it was added. The
    // caller has placed the trunk blocks.
    bool RegisterTree(const TreeRec& record);
    // Forgets the tree at the record's x and y (felled): the cell keeps no new tree for a while.
    void RemoveTree(const TreeRec& record);
    // The first tree whose trunk, or the cell above it, holds the cell; null when none does.
    const TreeRec* FindTreeAt(const CellPos& cell) const;
    // Plants a tree of a random suitable kind on the cell above the ground cell, at once the
    // given height (capped by the tree's own maximum).
    void PlantTree(const CellPos& ground, int32_t height);
    // Growth, spreading and fireflies; the world's update calls it each frame while it runs.
    void Update(float dt);
    // Empties the records, the felled cells, the fireflies and the kinds.
    void Clear();
    // The trees block of the world save; false when a write or a read failed.
    bool SaveState(IByteStream& stream) const;
    bool LoadState(IByteStream& stream);
    // Whether a new tree may stand in the cell.
    bool CanPlantAt(const CellPos& cell);
    // Whether the player has an order at the cell or on its ground (the cell below): trees and
    // crops are planted elsewhere. False while no host is installed.
    static bool IsOrderedPlace(const World& world, const CellPos& cell);
    // Drops every record whose base cell does not hold a tree block.
    void ValidateTrees();
    // The seconds to the next sapling for the current number of trees.
    float NewTreeInterval() const;
    // The places the next sapling may take (the spreading step's first stage).
    void CollectCandidates(std::vector<Candidate>& out);
    // Orders the candidates by weight, the lightest first, keeping the order of equal weights.
    void SortCandidatesByWeight();

    const std::vector<TreeKind>& GetKinds() const { return m_kinds; }
    void AddKind(const TreeKind& kind) { m_kinds.push_back(kind); }
    void ClearKinds() { m_kinds.clear(); }
    // Empties the kinds and rebuilds them from the level's vegetation template.
    void LoadKinds();
    const std::vector<TreeRec>& GetRecords() const { return m_trees; }
    const std::vector<Ref<TreesFirefly>>& GetFireflies() const { return m_fireflies; }
    bool IsStarted() const { return m_started != 0; }
    float GetGrowTimer() const { return m_growTimer; }
    float GetNewTreeTimer() const { return m_newTreeTimer; }
    int32_t GetGrowIndex() const { return m_growIndex; }
    void SetTimers(float growTimer, float newTreeTimer)
    {
        m_growTimer = growTimer;
        m_newTreeTimer = newTreeTimer;
    }
    void SetGrowIndex(int32_t index) { m_growIndex = index; }

private:
    void GrowStep(float dt);
    void SpreadStep(float dt);
    void PlantCandidate(const Candidate& candidate);
    void RebuildFireflies();
    void ChooseMagnetTarget();
    bool HasTreeBlock(int32_t blockIndex, const std::vector<int32_t>& treeTypes) const;
    void RemoveFelledSlot(std::map<int32_t, int32_t>::iterator it);

    uint8_t m_started = 0;
    World* m_world = nullptr;
    std::vector<TreeRec> m_trees;
    std::vector<Ref<TreesFirefly>> m_fireflies;
    std::map<int32_t, int32_t> m_felledCells;
    std::vector<float> m_felledTimes;
    float m_growTimer = 0.0f;
    int32_t m_growIndex = -1;
    float m_newTreeTimer = 0.0f;
    uint8_t m_fireflyRefresh = 0;
    std::vector<TreeKind> m_kinds;
    int32_t m_reserved = 0;
    // Scratch lists of the spreading step, kept so that a step allocates little once warm.
    std::vector<Candidate> m_candidates;
    // The kind lists of candidates a collection no longer needed, kept for the next collection's
    // new candidates so that a spread step allocates nothing once they have grown.
    std::vector<std::vector<int32_t>> m_spareKinds;
    // The weight and place of each candidate while they are sorted, and the list they are sorted
    // into (swapped with the candidates' list afterwards).
    std::vector<std::pair<float, uint32_t>> m_sortOrder;
    std::vector<Candidate> m_sortedCandidates;
    std::vector<const TreeRec*> m_grove;
    std::vector<const TreeRec*> m_columnTrees;
};
