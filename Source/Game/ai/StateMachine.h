// Integer states, each with an update function and a name, a change callback and the network
// parameter that keeps a machine in step with its copies; behaviour-tree roots hold machines
// through the interface.
#pragma once

#include "Source/Game/net/NetworkParamsManager.h"
#include "core/HashNoCaseSdbm.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class IStateMachine
{
public:
    // The network parameter through which a machine publishes its state.
    static constexpr const char* kSyncStateParam = "NET_PARAM_SYNC_STATE";
    // The one slot SetCallback addresses: called with the new state before a change.
    static constexpr int32_t kChangeCallback = 0;

    using StateFunction = std::function<void()>;
    using Callback = std::function<void(int32_t state)>;

    virtual ~IStateMachine() = default;
    // True when the current state is one of the listed states; false for an empty list.
    virtual bool IsAnyOf(const std::vector<int32_t>& states) const = 0;
    // The same over the states first to last (past the end).
    virtual bool IsAnyOf(const int32_t* first, const int32_t* last) const = 0;
    // Nothing when the state is the current one; otherwise calls the change callback with the new
    // state while the old one is still current, then makes the new one current.
    virtual void SetState(int32_t state) = 0;
    virtual int32_t GetState() const = 0;
    // Makes the state current without the comparison and without the callback.
    virtual void ForceState(int32_t state) = 0;
    // Calls the current state's function, then publishes the state when the machine has network
    // parameters (an unchanged value is not sent again).
    virtual void Update() = 0;
    virtual void SetCallback(int32_t slot, Callback callback) = 0;
    // The state's function from its next entry on: the current copy is not refreshed.
    virtual void SetStateFunction(int32_t state, StateFunction function) = 0;
    // A value of a network parameter: the sync parameter sets the state (the change callback runs
    // here too). A value outside the machine's states comes from a peer and is ignored. Returns the
    // parameter's id.
    virtual uint32_t OnNetworkParam(uint32_t paramHash, int32_t value) = 0;
    virtual std::string GetStateName(int32_t state) const = 0;
    virtual std::string GetCurrentName() const = 0;
    // Names the states 0 to n - 1 (n = the number of states) from the array; the current name is
    // the copy made when the state became current, so it is not refreshed here.
    virtual void SetStateNames(const char* const* names) = 0;
};

// Machines of an owner's own enumeration of states; the states are the enumerators' values.
template <class States>
class StateMachine : public IStateMachine
{
public:
    // The owner's network parameters (not owned; null keeps the state local).
    explicit StateMachine(NetworkParamsManager* params = nullptr) : m_params(params) {}

    // Creates the states 0 to count - 1 without functions or names and makes the initial state
    // current without the callback.
    void Reset(States initial, int32_t count)
    {
        m_states.clear();
        for (int32_t state = 0; state < count; ++state)
            m_states[state];
        MakeCurrent(static_cast<int32_t>(initial));
    }
    bool IsAnyOf(const std::vector<int32_t>& states) const override
    {
        return IsAnyOf(states.data(), states.data() + states.size());
    }
    bool IsAnyOf(const int32_t* first, const int32_t* last) const override
    {
        for (const int32_t* state = first; state != last; ++state)
            if (*state == m_current)
                return true;
        return false;
    }
    void SetState(int32_t state) override
    {
        if (state == m_current)
            return;
        if (m_changeCallback)
            m_changeCallback(state);
        MakeCurrent(state);
    }
    int32_t GetState() const override { return m_current; }
    void ForceState(int32_t state) override { MakeCurrent(state); }
    void Update() override
    {
        if (m_currentFunction)
            m_currentFunction();
        if (m_params)
            m_params->SetIntParam(HashNoCaseSdbm(kSyncStateParam), m_current, false);
    }
    void SetCallback(int32_t slot, Callback callback) override
    {
        if (slot == kChangeCallback)
            m_changeCallback = std::move(callback);
    }
    void SetStateFunction(int32_t state, StateFunction function) override
    {
        auto found = m_states.find(state);
        if (found != m_states.end())
            found->second.function = std::move(function);
    }
    uint32_t OnNetworkParam(uint32_t paramHash, int32_t value) override
    {
        if (paramHash == HashNoCaseSdbm(kSyncStateParam) && m_states.count(value) != 0)
            SetState(value);
        return paramHash;
    }
    std::string GetStateName(int32_t state) const override
    {
        auto found = m_states.find(state);
        return found != m_states.end() ? found->second.name : std::string();
    }
    std::string GetCurrentName() const override { return m_currentName; }
    void SetStateNames(const char* const* names) override
    {
        if (!names)
            return;
        int32_t index = 0;
        for (auto& [state, record] : m_states)
        {
            const char* name = names[index++];
            record.name = name ? name : "";
        }
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_states.size()); }

private:
    struct Record
    {
        StateFunction function;
        std::string name;
    };

    // Copies the state's function and name into the current fields; a state the table does not
    // hold has neither.
    void MakeCurrent(int32_t state)
    {
        m_current = state;
        auto found = m_states.find(state);
        if (found == m_states.end())
        {
            m_currentFunction = nullptr;
            m_currentName.clear();
            return;
        }
        m_currentFunction = found->second.function;
        m_currentName = found->second.name;
    }

    std::map<int32_t, Record> m_states;
    int32_t m_current = 0;
    StateFunction m_currentFunction;
    std::string m_currentName;
    NetworkParamsManager* m_params = nullptr;
    Callback m_changeCallback;
};
