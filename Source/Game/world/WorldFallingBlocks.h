// Blocks on the move: a block falling or sliding out of its cell, a block shown moving between
// two cells before it is put into the second, the fall checks that start them, and the class that
// keeps them for a world and advances them each frame.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class World;

// A block leaving its source cell for the target cell (the cell below, or the side cell below for
// a slide). Its type stays in the source cell's front layer until it lands.
struct WorldFallingBlock
{
    // What the timer holds besides a wait in seconds.
    static constexpr float kFalling = -1.0f;

    // Drawn position in world units: the source column, and the top of the block, which starts at
    // the source row and goes down to the target row.
    float x = 0.0f;
    float y = 0.0f;
    CellPos source;
    CellPos target;
    // The row handed on to the fall checks this fall causes; 0 or less means none.
    int32_t chainRow = 0;
    // Above 0: waiting; kFalling: falling; anything else: about to start.
    float timer = 0.0f;
    // The warning effect's index in the effect registry; -1 for none.
    int32_t effect = -1;
    int32_t blockIndex = -1;
    // Set when a block destruction took the record away while the falling step runs; the step
    // then drops it.
    uint8_t dropped = 0;
};

// A block shown moving from one cell to another; it is put into the second cell's front layer
// once its time has run.
struct WorldMovingBlock
{
    CellPos from;
    CellPos to;
    float elapsed = 0.0f;
    float duration = 0.0f;
    int32_t blockIndex = -1;
    uint8_t clip = 0;
    float value = 0.0f;
    // The drawn top of the block in world units.
    float shownY = 0.0f;
};

// A queued fall check of a cell: slow after a dig nearby (the sand and snow wait long), landed
// when a fall ended there; row is the row of the chain that caused it (0 or less: none).
struct WorldCellEffect
{
    int32_t index = 0;
    uint8_t slow = 0;
    uint8_t landed = 0;
    int32_t row = 0;
};

// The blocks on the move of one world: the fall checks its edits queue, the falling and sliding
// blocks, and the blocks shown moving. The lists and the host's message need no world; the frame
// work and the fall rules read and change the world's cells, so they take the world that owns
// this object (its edits call back into it, a block destroyed on landing takes its records away).
class WorldFallingBlocks
{
public:
    // The host's falling-block message: id, source, target, timer, block index.
    static constexpr uint8_t kMessageId = 48;
    static constexpr size_t kMessageSize = 25;
    using Message = std::array<uint8_t, kMessageSize>;

    // ---- The lists ----
    // Queues a fall check for the grid index unless one is queued for it; the number of queued
    // checks when one was, else 0.
    int32_t AddFallCheck(int32_t gridIndex, uint8_t slow, uint8_t landed, int32_t row);
    std::vector<WorldCellEffect>& GetFallChecks() { return m_checks; }
    const std::vector<WorldCellEffect>& GetFallChecks() const { return m_checks; }
    std::vector<WorldFallingBlock>& GetFalling() { return m_falling; }
    const std::vector<WorldFallingBlock>& GetFalling() const { return m_falling; }
    std::vector<WorldMovingBlock>& GetMoving() { return m_moving; }
    const std::vector<WorldMovingBlock>& GetMoving() const { return m_moving; }
    // The falling record that leaves the cell, dropped ones aside; null when none does.
    const WorldFallingBlock* FindFrom(const CellPos& source) const;
    // The same for a block that has left its cell already (its timer no longer above 0).
    const WorldFallingBlock* FindStartedFrom(const CellPos& source) const;
    // Takes the falling records that leave the cell away, their warning effects fading. While
    // the frame's falling step walks the list, the records are only marked dropped and the step
    // takes them out.
    void RemoveFrom(const CellPos& source);
    // While on, the next fall checks leave the dropped resources at rest; they switch it off.
    void SetWakeSuppress(bool on) { m_wakeSuppress = on ? 1 : 0; }
    bool IsWakeSuppressed() const { return m_wakeSuppress != 0; }
    // Forgets the queued checks, the falling and the moving blocks (the world is emptied).
    void Clear();

    // ---- The host's message (little-endian words) ----
    static Message EncodeMessage(const WorldFallingBlock& block);
    // Reads the source, target, timer and block index of a message into out (the rest of out
    // untouched); false for a message of another size or id. Says nothing of the cells' sense.
    static bool DecodeMessage(const uint8_t* data, size_t size, WorldFallingBlock& out);

    // ---- With the world that owns this object ----
    // The falling work of one frame: the falling blocks move and land (alone and on the host by
    // the world's rules; a joined peer only moves the falls the host announced), the moving
    // blocks advance, then the fall checks queued so far may start new falls. Steady frames with
    // nothing falling allocate nothing.
    void Update(World& world, float dt);
    // Whether a block at (x, y) may drop into the cell below: the block below is itself leaving,
    // or that cell holds no front block (lava does not count) and no placed entity that stays (a
    // falling entity or a magic portal does not count). A cell below the grid is never free.
    bool IsFreeForFall(const World& world, int32_t x, int32_t y) const;
    // Applies the host's message on a peer: the fall is added to the falling list. False, and
    // nothing added, for a message of another size or id, a cell outside the grid, a target that
    // is not below the source or a neighbour of the cell below, a block index outside the table or
    // a timer that is not a number.
    bool Apply(World& world, const uint8_t* data, size_t size);

private:
    // Steps of Update; a step answers true when the record is done with.
    bool Step(World& world, WorldFallingBlock& block, float dt);
    bool StepOnPeer(World& world, WorldFallingBlock& block, float dt);
    bool Start(World& world, WorldFallingBlock& block);
    void Land(World& world, WorldFallingBlock& block, bool peer);
    void UpdateMoving(World& world, float dt);
    void RunFallChecks(World& world);
    void CheckFall(World& world, const WorldCellEffect& request, bool& straight);

    std::vector<WorldCellEffect> m_checks;
    std::vector<WorldFallingBlock> m_falling;
    std::vector<WorldMovingBlock> m_moving;
    uint8_t m_wakeSuppress = 0;
    // Set while the falling step walks its list: a destruction then marks records instead of
    // taking them out.
    uint8_t m_stepping = 0;
};
