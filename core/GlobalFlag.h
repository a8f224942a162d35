// A process-wide flag that other subsystems read to decide whether certain side effects run, with
// a one-level saved copy.
#pragma once

class GlobalFlag
{
public:
    static bool Get() { return s_flag; }
    // Saves the flag, then clears it.
    static void PushClear();
    // Saves the flag, then sets it.
    static void PushSet();
    // Restores the flag from the saved copy and returns it. The copy holds one level only: a
    // second push overwrites the first saved value.
    static bool Pop();

private:
    static inline bool s_flag = false;
    static inline bool s_saved = false;
};
