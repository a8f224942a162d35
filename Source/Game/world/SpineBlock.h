// The block object of a cell whose block type is drawn as an animated skeleton (plants and
// decorations that sway): the skeleton named by the type's "param1", advanced while the cell is
// in view, drawn standing on the bottom centre of the cell, and four states with their
// animations: idle ("param2"), hit ("param3", played once), a tornado near ("param4") and monster
// waves running ("param5"); a state without its animation plays the idle one.
// The blocks manager makes one for each cell of a block type with "spine_block".
#pragma once

#include "Source/Game/world/BlockInstance.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class SpineAnimationEntity;
class World;

class SpineBlock : public BlockInstance
{
public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kHit = 1;
    static constexpr int32_t kTornado = 2;
    static constexpr int32_t kWaves = 3;

    SpineBlock(World* world, const vec2i& cell, int32_t blockIndex);
    ~SpineBlock() override;

    // Whether a wave of monsters runs now. The creatures install the query at program start;
    // without it no wave runs.
    using WaveQuery = bool (*)();
    static void SetWaveQuery(WaveQuery query);

    // The first call makes the skeleton (at a random speed of 0.8 to 1.2, its clock moved on at
    // random so that neighbours do not sway in step) and enters the idle state. Then: advances the
    // skeleton while details and the cell are in view, ends a finished hit, and follows a tornado
    // within six times its size (in columns).
    void Update(float dt) override;
    // Waves starting turn the idle state into the waves state; waves ending turn it back.
    void UpdateOnceASecond();
    // The manager's once-a-second call.
    void Tick(float elapsed) override
    {
        (void)elapsed;
        UpdateOnceASecond();
    }
    // Draws the skeleton at the bottom centre of the cell, lit by the cell's light, unless skip is
    // set, before the first update, out of view, without a skeleton or with details hidden.
    void Draw(float offsetX, float offsetY, bool skip);
    // The manager's draw pass: its mode is the skip flag, so the skeleton is drawn in mode 0 only.
    void Draw(float x, float y, int32_t pass) override { Draw(x, y, pass != 0); }
    // A hit on a cell in view plays the hit animation.
    void OnAttack();
    void OnAttack(IEnemyBase* attacker) override
    {
        (void)attacker;
        OnAttack();
    }
    // Plays the state's animation; nothing without a skeleton or for the current state.
    void SetState(int32_t state);
    // The block's own cell only.
    bool TestCell(const vec2i& cell) const { return cell == At(); }
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        return cell == m_cell;
    }

    int32_t GetState() const { return m_state; }
    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }
    int32_t GetBlockIndex() const { return m_blockType; }

private:
    vec2i At() const { return vec2i(m_cell.x, m_cell.y); }

    World* m_world;
    int32_t m_state = -1;
    bool m_firstUpdate = true;
    Ref<SpineAnimationEntity> m_skeleton;
};
