// The block instance of a tree trunk: it settles on the foot of its trunk column and covers the
// whole column, measures the trunk, plays the tree's skeleton (growing, idle, an idle variant,
// cut, swaying in a tornado), switches day and night skins, carries an optional light and draws
// the tree. The block registry makes one for a block type with "tree" placed in a cell that no
// instance covers yet.
#pragma once

#include "Source/Game/world/BlockInstance.h"

#include <array>
#include <cstdint>

class SpineAnimationEntity;
class World;

class TreeBlock : public BlockInstance
{
public:
    // Animation states.
    static constexpr int32_t kGrow = 0;
    static constexpr int32_t kIdle = 1;
    static constexpr int32_t kIdleVariant = 2;
    static constexpr int32_t kCut = 3;
    static constexpr int32_t kTornado = 4;
    // The animation names by (height - 1) * 5 + state for heights 1 to 6.
    static const std::array<const char*, 30> kAnimationNames;

    TreeBlock(World* world, const CellPos& cell, int32_t blockIndex);
    ~TreeBlock() override;

    // The trunk cells shown: 0 when the cell lost its block; the column's height, one more while
    // a dwarf stands near a tree type with "growth_near_dwarf". The instance's row follows the
    // foot of its column.
    int32_t ComputeHeight();
    void SetAnimState(int32_t state);

    // The first call makes the skeleton and the light; then skins, the skeleton's clock, finished
    // animations and the tornado.
    void Update(float dt) override;
    // The height again (a change plays the grow animation), and now and then the idle variant.
    void Tick(float elapsed) override;
    void Draw(float x, float y, int32_t pass) override;
    void OnAttack(IEnemyBase* attacker) override;
    bool OnCrash(const CellPos& cell) override;
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override;

    int32_t GetHeight() const { return m_height; }
    int32_t GetAnimState() const { return m_animState; }
    int32_t GetLayer() const { return m_layer; }
    int32_t GetVariantCount() const { return m_variantCount; }
    bool HasLight() const { return m_hasLight != 0; }
    bool IsDaySkin() const { return m_skinIsDay != 0; }
    SpineAnimationEntity* GetSkeleton() const { return m_entity.Get(); }

private:
    bool IsBaseOrTopVisible() const;
    void SetSkin(bool day);

    World* m_world = nullptr;
    int32_t m_height = 0;
    int32_t m_animState = -1;
    uint8_t m_needsInit = 1;
    uint8_t m_hasLight = 0;
    int32_t m_layer = 0;
    int32_t m_variantCount = 1;
    Ref<SpineAnimationEntity> m_entity;
    uint8_t m_dayNightSkins = 0;
    uint8_t m_skinIsDay = 0;
};
