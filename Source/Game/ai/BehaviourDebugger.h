// The mix-in of objects that own behaviour trees (logic behaviours, mobs, the blackboard): it lists
// them for the debug tools and keeps two trace lists that the owner clears at every update.
// Stand-in: the trace records are kept as plain lines and nothing shows them; picking objects on
// screen and the display come with the debug tools.
#pragma once

#include <string>
#include <vector>

namespace Behaviour
{
class Node;

class Debugger
{
public:
    // Joins the global list of debuggable objects.
    Debugger();
    // Leaves the list; a selected object clears the selection.
    virtual ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // The tree root to show; none in the base.
    virtual Node* GetRoot() const { return nullptr; }
    // Empties both trace lists.
    virtual void Clear();
    // A named command of the debug tools for this object; false when it has none of the name.
    virtual bool RunDebugCommand(const std::string& command)
    {
        (void)command;
        return false;
    }

    bool IsSelected() const { return s_selected == this; }
    void Select() { s_selected = this; }
    static Debugger* GetSelected() { return s_selected; }
    static const std::vector<Debugger*>& GetAll() { return s_all; }

    std::vector<std::string>& GetTrace() { return m_trace; }
    std::vector<std::string>& GetEvents() { return m_events; }

private:
    std::vector<std::string> m_trace;
    std::vector<std::string> m_events;

    static inline std::vector<Debugger*> s_all;
    static inline Debugger* s_selected = nullptr;
};
} // namespace Behaviour
