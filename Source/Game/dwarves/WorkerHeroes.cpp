// The dwarf's side of the hero powers: the listeners of its blows.
#include "Source/Game/dwarves/Worker.h"

#include <algorithm>

// Appended; a listener added twice hears each blow twice.
void Worker::AddBlowListener(IBlowListener* listener)
{
    if (listener)
        m_blowListeners.push_back(listener);
}

// Drops the first listing; nothing when absent.
void Worker::RemoveBlowListener(IBlowListener* listener)
{
    auto it = std::find(m_blowListeners.begin(), m_blowListeners.end(), listener);
    if (it != m_blowListeners.end())
        m_blowListeners.erase(it);
}

// Tells every listener of a blow, in order, while the dwarf attacks (state 25) a target that
// is not a dwarf of this machine (type code 1).
void Worker::NotifyBlowListeners()
{
    const IEnemyBase* target = GetAttackTarget();
    if (GetState() != kStateAttacking || !target || target->GetTypeCode() == 1)
        return;
    // A copy: a listener may remove itself while it hears the blow.
    const std::vector<IBlowListener*> listeners = m_blowListeners;
    for (IBlowListener* listener : listeners)
        listener->OnBlow(*this);
}
