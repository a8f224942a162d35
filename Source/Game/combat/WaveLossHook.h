// A hosted game's wave counts the losses its monsters cause: a dwarf one of them killed and each
// hit one of them dealt the main warehouse. The dwarves and the warehouse report the attacker
// here; the running game installs the counter, which tells a wave monster from any other
// attacker. Without a counter a report does nothing.
#pragma once

class IEnemyBase;

class WaveLossHook
{
public:
    using CountFn = void (*)(IEnemyBase* attacker);
    static void Set(CountFn fn) { s_count = fn; }
    static CountFn Get() { return s_count; }
    // A loss the attacker caused; nothing without an attacker.
    static void Report(IEnemyBase* attacker)
    {
        if (s_count && attacker)
            s_count(attacker);
    }

private:
    static inline CountFn s_count = nullptr;
};
