// The list of objects whose trees the debug tools can show.
#include "Source/Game/ai/BehaviourDebugger.h"

#include <algorithm>

namespace Behaviour
{
Debugger::Debugger() { s_all.push_back(this); }

Debugger::~Debugger()
{
    const auto it = std::find(s_all.begin(), s_all.end(), this);
    if (it != s_all.end())
        s_all.erase(it);
    if (s_selected == this)
        s_selected = nullptr;
}

void Debugger::Clear()
{
    m_trace.clear();
    m_events.clear();
}
} // namespace Behaviour
