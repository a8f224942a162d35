// The web block's instance and its hooks.
#include "Source/Game/world/Web.h"

#include "Source/Game/world/BlocksManager.h"

Web::~Web()
{
    // Asking only for an existing manager keeps a web's destruction from creating one. With no
    // manager at all, the removed hook is still called.
    const BlocksManager* blocks = BlocksManager::InstanceIfExists();
    if (blocks && blocks->IsDestroying())
        return;
    if (GetHooks().removed)
        GetHooks().removed(m_cell);
}

void Web::OnAttack(IEnemyBase* attacker)
{
    if (GetHooks().attacked)
        GetHooks().attacked(m_cell, attacker);
}

void Web::NotifyCreated(const CellPos& cell)
{
    if (GetHooks().created)
        GetHooks().created(cell);
}
