// The block instance of a "web" block. The block world makes it for every placed web block and
// tells the spiders' web clusters, which live with the species above the world, through the hooks
// they install: a web made, attacked and gone.
// Least form: the web holds no state of its own yet and does nothing to the dwarves that walk into
// it; the block world grows it.
#pragma once

#include "Source/Game/world/BlockInstance.h"

class IEnemyBase;

class Web : public BlockInstance
{
public:
    struct Hooks
    {
        void (*created)(const CellPos& cell) = nullptr;
        void (*attacked)(const CellPos& cell, IEnemyBase* attacker) = nullptr;
        void (*removed)(const CellPos& cell) = nullptr;
    };
    static Hooks& GetHooks()
    {
        static Hooks s_hooks;
        return s_hooks;
    }

    Web(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType) {}
    // The web goes with its block; nothing is told while the block manager is torn down with its
    // world.
    ~Web() override;
    void OnAttack(IEnemyBase* attacker) override;
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        return cell == m_cell;
    }
    // Tells the hooks of a new web at the cell.
    static void NotifyCreated(const CellPos& cell);
};
