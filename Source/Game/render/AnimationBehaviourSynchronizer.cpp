// Snapshots of an animation behaviour's state, and the synchronizer's registration.
#include "Source/Game/render/AnimationBehaviourSynchronizer.h"

#include "Source/Game/net/SynchronizersFactory.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"

namespace
{
IGameBehaviourSynchronizer* CreateAnimationSynchronizer() { return new AnimationBehaviourSynchronizer(); }

// The key is the class name of the behaviour served.
[[maybe_unused]] const bool s_registeredAnimation =
    SynchronizersFactory::GetInstance()->Register("AnimationBehaviour", &CreateAnimationSynchronizer);
[[maybe_unused]] const bool s_registeredMobAnimation =
    SynchronizersFactory::GetInstance()->Register("MobAnimationBehaviour", &CreateAnimationSynchronizer);

constexpr uint32_t kStateKey = HashName("state");

} // namespace

std::vector<uint8_t> AnimationBehaviourSynchronizer::Serialize()
{
    m_entries.clear();
    if (m_target)
        m_entries.emplace_back(kStateKey, SimpleVariant(m_target->GetCurrentState().Hash()));
    return WriteSnapshot(m_entries);
}

bool AnimationBehaviourSynchronizer::Deserialize(const uint8_t* data, size_t size)
{
    if (!ReadSnapshot(data, size, m_entries))
        return false;
    PushNetworkSendSwitch();
    for (const Entry& entry : m_entries)
        if (entry.first == kStateKey && m_target)
            // Tags 2 and 9 give the integer, tag 3 the float converted, any other 0.
            m_target->SetState(HashString::FromHash(entry.second.AsUInt(0)), 0.0f, false);
    PopNetworkSendSwitch();
    return true;
}
