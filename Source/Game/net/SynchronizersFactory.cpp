// Registering and creating behaviour synchronizers by name.
#include "Source/Game/net/SynchronizersFactory.h"

// Maps exact names to creator functions; Create calls the one found and gives null when the name
// is absent or its creator is null.
bool SynchronizersFactory::Register(const std::string& name, Creator creator)
{
    m_creators[name] = creator;
    return true;
}

IGameBehaviourSynchronizer* SynchronizersFactory::Create(const std::string& name) const
{
    auto it = m_creators.find(name);
    return it != m_creators.end() && it->second ? it->second() : nullptr;
}
