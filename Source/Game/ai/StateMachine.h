// Integer states with a change hook, behind an interface that behaviour-tree roots hold.
// Stand-in: the current state, Init, SetState with its change hook, EnterState and the any-of
// test; the per-state update functions and names and the network parameter "NET_PARAM_SYNC_STATE"
// that keeps the state in step between machines come with the AI subsystem and multiplayer.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

class IStateMachine
{
public:
    virtual ~IStateMachine() = default;
    // True when the current state is one of the codes; false for an empty list.
    virtual bool IsInAnyState(std::initializer_list<int32_t> codes) const = 0;
    // Nothing when the code is the current one; otherwise calls the change hook with the new code
    // and enters the state.
    virtual void SetState(int32_t code) = 0;
    virtual int32_t GetState() const = 0;
    // Enters the state without the comparison and without the hook.
    virtual void EnterState(int32_t code) = 0;
};

// Machines of an owner's own enumeration of states; the codes are the enumerators' values.
template <class States>
class StateMachine : public IStateMachine
{
public:
    // Enters first without the hook; count is the number of states the owner names.
    void Init(States first, int32_t count)
    {
        m_count = count;
        m_current = static_cast<int32_t>(first);
    }
    bool IsInAnyState(std::initializer_list<int32_t> codes) const override
    {
        for (int32_t code : codes)
            if (code == m_current)
                return true;
        return false;
    }
    void SetState(int32_t code) override
    {
        if (code == m_current)
            return;
        if (m_changeHook)
            m_changeHook(code);
        m_current = code;
    }
    int32_t GetState() const override { return m_current; }
    void EnterState(int32_t code) override { m_current = code; }
    void SetChangeHook(std::function<void(int32_t)> hook) { m_changeHook = std::move(hook); }
    int32_t GetCount() const { return m_count; }

private:
    int32_t m_current = 0;
    int32_t m_count = 0;
    std::function<void(int32_t)> m_changeHook;
};
