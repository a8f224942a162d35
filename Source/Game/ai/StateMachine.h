// Integer states, each with an update function and a name, a change hook and the network
// parameter that keeps a machine in step with its copies; behaviour-tree roots hold machines
// through the interface.
#pragma once

#include "core/HashNoCaseSdbm.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

class IStateMachine
{
public:
    // The network parameter through which a machine publishes its state.
    static constexpr const char* kSyncStateParam = "NET_PARAM_SYNC_STATE";
    // The one hook SetHook addresses: called with the new code before a change.
    static constexpr int32_t kChangeHook = 0;

    using StateFunction = std::function<void(float dt)>;
    using Hook = std::function<void(int32_t code)>;

    virtual ~IStateMachine() = default;
    // True when the current state is one of the codes; false for an empty list. Every listed code
    // gets a record.
    virtual bool IsInAnyState(std::initializer_list<int32_t> codes) const = 0;
    // The same over the codes first to last (both included).
    virtual bool IsInAnyStateRange(int32_t first, int32_t last) const = 0;
    // Nothing when the code is the current one; otherwise calls the change hook with the new code
    // and enters the state.
    virtual void SetState(int32_t code) = 0;
    virtual int32_t GetState() const = 0;
    // Enters the state without the comparison and without the hook.
    virtual void EnterState(int32_t code) = 0;
    // Calls the current state's function, then publishes the state.
    virtual void Update(float dt) = 0;
    virtual void SetHook(int32_t which, Hook hook) = 0;
    // The state's function from its next entry on.
    virtual void SetStateFunction(int32_t code, StateFunction function) = 0;
    // A state received from a peer: SetState with the value of the sync parameter.
    virtual void OnNetworkParam(uint32_t paramHash, int32_t value) = 0;
    virtual std::string GetStateName(int32_t code) = 0;
    virtual const std::string& GetCurrentName() const = 0;
    // Names the states 0 to n - 1 (n = the number of states) from the array; the current name is
    // the copy made when the state was entered.
    virtual void SetStateNames(const char* const* names) = 0;
};

// Machines of an owner's own enumeration of states; the codes are the enumerators' values.
template <class States>
class StateMachine : public IStateMachine
{
public:
    // The holder of the machine's network parameter. Stand-in: the multiplayer layer's parameter
    // manager installs a publisher here; without one the state stays local.
    using Publish = std::function<void(uint32_t paramHash, int32_t value)>;

    // Creates the states 0 to count - 1 without functions or names and enters first without the
    // hook.
    void Init(States first, int32_t count)
    {
        m_states.clear();
        for (int32_t code = 0; code < count; ++code)
            m_states[code];
        EnterState(static_cast<int32_t>(first));
    }
    bool IsInAnyState(std::initializer_list<int32_t> codes) const override
    {
        bool found = false;
        for (int32_t code : codes)
        {
            m_states[code];
            found = found || code == m_current;
        }
        return found;
    }
    bool IsInAnyStateRange(int32_t first, int32_t last) const override
    {
        bool found = false;
        for (int32_t code = first; code <= last; ++code)
        {
            m_states[code];
            found = found || code == m_current;
        }
        return found;
    }
    void SetState(int32_t code) override
    {
        if (code == m_current)
            return;
        if (m_changeHook)
            m_changeHook(code);
        EnterState(code);
    }
    int32_t GetState() const override { return m_current; }
    void EnterState(int32_t code) override
    {
        const Record& record = m_states[code];
        m_current = code;
        m_currentFunction = record.function;
        m_currentName = record.name;
    }
    void Update(float dt) override
    {
        if (m_currentFunction)
            m_currentFunction(dt);
        if (m_publish)
            m_publish(HashNoCaseSdbm(kSyncStateParam), m_current);
    }
    void SetHook(int32_t which, Hook hook) override
    {
        if (which == kChangeHook)
            m_changeHook = std::move(hook);
    }
    void SetChangeHook(Hook hook) { SetHook(kChangeHook, std::move(hook)); }
    void SetStateFunction(int32_t code, StateFunction function) override
    {
        m_states[code].function = std::move(function);
    }
    void OnNetworkParam(uint32_t paramHash, int32_t value) override
    {
        if (paramHash == HashNoCaseSdbm(kSyncStateParam))
            SetState(value);
    }
    std::string GetStateName(int32_t code) override { return m_states[code].name; }
    const std::string& GetCurrentName() const override { return m_currentName; }
    void SetStateNames(const char* const* names) override
    {
        if (!names)
            return;
        const int32_t count = static_cast<int32_t>(m_states.size());
        for (int32_t code = 0; code < count; ++code)
            m_states[code].name = names[code] ? names[code] : "";
    }
    void SetPublisher(Publish publish) { m_publish = std::move(publish); }
    int32_t GetCount() const { return static_cast<int32_t>(m_states.size()); }

private:
    struct Record
    {
        StateFunction function;
        std::string name;
    };

    // Records are made whenever a code is first mentioned, also by the const queries.
    mutable std::map<int32_t, Record> m_states;
    int32_t m_current = 0;
    StateFunction m_currentFunction;
    std::string m_currentName;
    Hook m_changeHook;
    Publish m_publish;
};
