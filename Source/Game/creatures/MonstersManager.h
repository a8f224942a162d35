// The registry and factory of creatures by kind.
// Stand-in: without a planet's fauna configuration every kind is unbound and enabled; spawning,
// the registry of living creatures and the waves come with the creature framework.
#pragma once

#include "core/HashString.h"
#include "core/Singleton.h"

class MonstersManager : public IInstance<MonstersManager>
{
public:
    // The kind the fauna configuration binds the name to; the name itself when it is unbound.
    HashString FindBinding(const HashString& kind) const { return kind; }
    // The kind's enabled flag; the configuration's enable-all setting when the kind has none.
    bool IsCreatureEnabled(const HashString& kind) const
    {
        (void)kind;
        return true;
    }
};
