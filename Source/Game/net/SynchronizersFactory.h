// Registry of behaviour synchronizers by the exact class name of the behaviour they serve.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"

#include <map>
#include <string>

class IGameBehaviourSynchronizer;

class SynchronizersFactory : public Singleton<SynchronizersFactory>
{
public:
    using Creator = IGameBehaviourSynchronizer* (*)();

    static SynchronizersFactory* GetInstance() { return Instance(); }

    // Stores the creator under exactly this text, replacing an earlier one; returns true.
    bool Register(const std::string& name, Creator creator);
    // A new synchronizer of the creator registered under exactly this text (letter case counts),
    // owned by the caller; null when there is none.
    IGameBehaviourSynchronizer* Create(const std::string& name) const;

private:
    std::map<std::string, Creator, std::less<>> m_creators;
};
