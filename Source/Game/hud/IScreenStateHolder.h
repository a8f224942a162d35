// What a dialog sees of the running game: the screen state it gives back when it closes. The
// dialogs reach the game through this interface, which the game registers while it lives.
#pragma once

#include <cstdint>

class IScreenStateHolder
{
public:
    virtual ~IScreenStateHolder() = default;
    virtual void SetScreenState(int32_t state) = 0;
    virtual int32_t GetScreenState() const = 0;

    // The registered holder, or null.
    static IScreenStateHolder* Get() { return s_holder; }
    static void Set(IScreenStateHolder* holder) { s_holder = holder; }

private:
    static inline IScreenStateHolder* s_holder = nullptr;
};
