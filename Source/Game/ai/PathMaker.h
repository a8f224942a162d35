// The grid path search of the classic creatures: an A* search over grid cells, run in slices that
// share one budget per frame, ending with a full path, a partial path toward the most promising
// node, or nothing. Strategies derive from it and replace some of its decisions.
#pragma once

#include "Source/Game/ai/IPathMover.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathNodeStore.h"
#include "Source/Game/ai/PathOpenList.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "core/BlockPool.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class World;

class PathMaker : public ReferenceCount
{
public:
    // Each search makes its maker: the storage of plain makers and of every strategy is kept for
    // the next ones, on a shelf per size class (TakeBlock).
    static void* operator new(size_t size) { return TakeBlock(size); }
    static void operator delete(void* block, size_t size) { GiveBlock(block, size); }
    // The size classes of the makers' storage: a maker's size rounded up to the plain maker's
    // size plus a whole number of steps; a size past the last class is the heap's alone.
    static constexpr size_t kBlockStep = 64;
    static constexpr size_t kBlockClasses = 16;
    // A block of the size's class: a kept one of that class, else one from the heap.
    static void* TakeBlock(size_t size);
    // Keeps the block on its class's shelf (size is the size it was taken for).
    static void GiveBlock(void* block, size_t size);
    // The blocks kept of the size's class on the calling thread (for tests and measurements).
    static size_t KeptBlockCount(size_t size);
    // Keeps count blocks of the size's class on the calling thread's shelf (the kept ones count):
    // the first makers of a strategy of that size take no new storage.
    static void KeepBlocks(size_t size, size_t count);
    // Keeps the storage of the count of makers and their searches on the calling thread's
    // shelves (the plain maker's block, its lists, its open list, node store, container and path
    // points with the room a search reserves) and of the count of nodes, so that the first
    // searches of a world, made while every maker of the earlier ones still lives, allocate
    // nothing.
    static void KeepStorageFor(size_t searches, size_t nodes);
    // A node's cost or estimate where there is no explicit goal.
    static constexpr int32_t kNoGoalCost = 10000;
    // The most points a path may have; a longer one is refused.
    static constexpr size_t kMaxPathPoints = 1000;
    // The region passes a search may make unless told otherwise.
    static constexpr int32_t kDefaultMaxPasses = 3;

    // For the mover (its world is taken from it now), filling the container; the maker holds a
    // count of the container. No time limit, one pass and one node per cell to begin with, three
    // passes at most.
    PathMaker(IPathMover* owner, PathContainer* container);
    ~PathMaker() override;
    PathMaker(const PathMaker&) = delete;
    PathMaker& operator=(const PathMaker&) = delete;

    // ---- The search's decisions, which strategies replace ----
    // The g the neighbour would get when reached from cur (0 for a null neighbour).
    virtual int32_t CanPassCell(PathPoint* cur, PathPoint* n);
    // The estimate from the node to the goal: 4 x IntSqrt of the squared distance; without an
    // explicit goal the lowest over the extra goal nodes, -1 when there are none.
    virtual int32_t Heuristic(PathPoint* node, PathPoint* goal);
    // The nodes that may follow cur; the base asks the mover.
    virtual void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal);
    // The node to build the path to when cur reaches the goal, or null.
    virtual PathPoint* IsGoal(PathPoint* cur, PathPoint* goal);
    // Whether a node may be made at the cell, entered from the from cell.
    virtual bool AcceptCell(const vec2i& cell, const vec2i& from);
    // Selectors over the stored nodes (cells in the order they were first stored, nodes in their
    // cell's order), skipping nodes whose compared value is 0; null when none qualifies.
    virtual PathPoint* FindLowestH();
    virtual PathPoint* FindLowestPassableH();
    // The open-list node to expand next: the first with the lowest f in the list's order.
    virtual PathPoint* PickOpen();
    virtual PathPoint* FindLowestF();
    virtual PathPoint* FindLowestPassableF();
    virtual PathPoint* FindLowestPassableHByRow();
    // The stored node with the lowest f, zero included, the first on ties, without a passability
    // test (the partial target of the escape strategies).
    PathPoint* FindLowestStoredF();
    // The node to build a path to when a search ends without reaching the goal.
    virtual PathPoint* GetPartialTarget();
    // One slice of the search. done becomes true when the search ended (found, partial path or
    // nothing) and false when it needs another call; the result is true only when the goal was
    // reached. start is the start cell; (0, 0) stands for the mover's cell.
    virtual bool SearchStep(bool& done, int32_t budget, const vec2i& start);
    // What requesters call: one slice.
    virtual bool Process(bool& done, int32_t budget, const vec2i& start);
    // Passable: a hold node, a node straight above a hold node, else the mover's enter test.
    virtual bool IsPassable(PathPoint* node, bool throughDoors, bool flag);

    // ---- Operations for requesters and movers ----
    void SetTimeLimit(float seconds) { m_timeLimit = seconds; }
    float GetTimeLimit() const { return m_timeLimit; }
    // The number of region passes the search may make (3 by default); 1 disables the restarts.
    void SetMaxPasses(int32_t passes) { m_maxPass = passes; }
    int32_t GetMaxPasses() const { return m_maxPass; }
    // Node expansions since the last Reset.
    int32_t GetIterations() const { return m_iterations; }
    bool HasOpenNodes() const { return !m_open.Empty(); }
    // Empties the open list, the frozen nodes and the node store and sets the iterations to 0; the
    // passes, the goal and start nodes and the container stay.
    void Reset();
    // Makes the maker what a new one for the same owner filling the container would be: the
    // owner's world and its width read again, no time limit, the default passes, no goal or start
    // node, no place in the frame's turns of search steps, and the search emptied (its lists and
    // nodes kept for reuse). A strategy's own settings stay.
    void Renew(PathContainer* container);
    // Gives the search up: the path to the partial target, the container's goal mark, and the open
    // list emptied.
    void FinishWithPartialPath();
    // The node at a cell for a parent: a stored node handed out once, a new node, or null when the
    // cell is refused, full for this pass, or already reached from the same parent cell.
    PathPoint* ExpandNode(const vec2i& cell, int32_t key, PathPoint* parent);
    // Stores a node made elsewhere under a key.
    void RegisterNode(int32_t key, PathPoint* node);
    // Builds the container's points from start to end; false when no acceptable node lies at the
    // end's cell, the parent chain breaks, the path is too long, or unfit tail points were trimmed.
    bool ReconstructPath(PathPoint* start, PathPoint* end);
    // Removes the points at the path's end where the mover may not stop; true when it removed any.
    bool TrimTail();

    // The floor of the square root, except n for n * n - 1 with n >= 3; 0 for a <= 0.
    static int32_t IntSqrt(int32_t a);
    // A cell's key in the node store: its grid index.
    int32_t CellKey(int32_t x, int32_t y) const { return x + y * m_keyWidth; }
    int32_t CellKey(const vec2i& cell) const { return CellKey(cell.x, cell.y); }

    IPathMover* GetOwner() const { return m_owner; }
    World* GetWorld() const { return m_world; }
    PathContainer* GetContainer() const { return m_container.Get(); }
    // Points the maker at another container (the next leg of a request).
    void SetContainer(PathContainer* container) { m_container = container; }
    int32_t GetPass() const { return m_pass; }
    int32_t GetMaxPass() const { return m_maxPass; }
    void SetPasses(int32_t pass, int32_t maxPass)
    {
        m_pass = pass;
        m_maxPass = maxPass;
    }
    PathPoint* GetGoalNode() const { return m_goalNode.Get(); }
    PathPoint* GetStartNode() const { return m_startNode.Get(); }
    const std::vector<Ref<PathPoint>>& GetGoalNodes() const { return m_goalNodes; }
    const std::vector<PathPoint*>& GetOpen() const { return m_open.Entries(); }
    bool IsFrozen(const PathPoint* node) const { return node->m_frozen != 0; }
    // The stored nodes of a cell, in their order.
    std::vector<PathPoint*> NodesAt(const vec2i& cell) const;
    size_t GetStoredNodeCount() const { return m_store.NodeCount(); }

protected:
    void Freeze(PathPoint* node);
    bool IsGoalNodeListed(const PathPoint* node) const;
    // Whether the key is a goal cell: the container's goal, or with none one of the goal nodes.
    bool IsGoalKey(int32_t key) const;
    // Sets the goal mark when a node at the goal node's cell is never a goal.
    void MarkGoalIfNeverGoal();
    template <class Better>
    PathPoint* SelectStored(bool (*value)(const PathPoint*), bool firstNeedsPassable, Better better);

    IPathMover* m_owner = nullptr;
    World* m_world = nullptr;
    Ref<PathContainer> m_container;
    int32_t m_iterations = 0;
    std::vector<Ref<PathPoint>> m_goalNodes;
    std::vector<PathPoint*> m_frozen;
    PathOpenList m_open;
    PathNodeStore m_store;
    float m_timeLimit = -1.0f;
    int32_t m_pass = 1;
    int32_t m_maxPass = kDefaultMaxPasses;
    Ref<PathPoint> m_goalNode;
    Ref<PathPoint> m_startNode;
    int32_t m_keyWidth = 0;
    std::vector<PathPoint*> m_neighbours;
    // Its place in the frame's turns of search steps.
    PathSearchBudget::Turn m_turn;
};
