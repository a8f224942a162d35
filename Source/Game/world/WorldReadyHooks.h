// What a world asks of the folders above it when it is ready: the managers that belong to one world
// and are made anew at that point (the fires). The application's table of per-world managers
// installs the hook before the program's entry runs; until it does, the ready pass runs alone.
#pragma once

class WorldReadyHooks
{
public:
    using MakeManagersFn = void (*)();

    static void SetMakeManagers(MakeManagersFn fn) { s_makeManagers = fn; }
    // Makes the managers that a ready world gets anew, each replacing the previous world's.
    static void MakeManagers()
    {
        if (s_makeManagers)
            s_makeManagers();
    }

private:
    static inline MakeManagersFn s_makeManagers = nullptr;
};
