// Where the world reports the colony's work that earns experience ("build_block", "crash_block",
// "dig_inclusion"). The colony's levels install themselves here; until they do, nobody listens.
#pragma once

#include <cstdint>

class IColonyExperience
{
public:
    // An event of the command; value -1 and factor 1 for one block.
    virtual void AddExperience(const char* command, int32_t value, float factor) = 0;

    static void Install(IColonyExperience* listener) { s_installed = listener; }
    static IColonyExperience* Get() { return s_installed; }
    static void Report(const char* command)
    {
        if (s_installed)
            s_installed->AddExperience(command, -1, 1.0f);
    }

protected:
    ~IColonyExperience() = default;

private:
    static inline IColonyExperience* s_installed = nullptr;
};
