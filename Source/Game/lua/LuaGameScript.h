// The Lua state of the running game that runs every enabled mod's game script and its hooks.
// Stand-in: no script is loaded yet; the per-frame "update" hook only records that it ran for the
// frame's order, loading and the "create" and "start" hooks record their calls in order, and a
// snippet run at a cell is recorded without running. Loading the mods' scripts, running their
// hooks and snippets come with the scripting.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"

#include <string>
#include <vector>

class LuaGameScript : public IInstance<LuaGameScript>
{
public:
    // Calls the scripts' "update" hook.
    void Update(float dt);
    // A new Lua state with every enabled mod's game script.
    void Load() { m_calls.emplace_back("load"); }
    // The scripts' "create" hook (a new world) and "start" hook (a world made ready).
    void Create() { m_calls.emplace_back("create"); }
    void Start() { m_calls.emplace_back("start"); }
    // "load", "create" and "start", in the order they were asked for.
    const std::vector<std::string>& GetCalls() const { return m_calls; }

    // One snippet asked to run with its event cell (what "getEventPosition" answers).
    struct SnippetRun
    {
        std::string snippet;
        CellPos cell;
    };
    // Runs a snippet with the event cell; true when the snippet asks that the drop it was run for
    // make no entity. Stand-in: recorded, never asks.
    bool RunSnippetAt(const std::string& snippet, const CellPos& cell);
    const std::vector<SnippetRun>& GetSnippetRuns() const { return m_snippets; }

private:
    std::vector<std::string> m_calls;
    std::vector<SnippetRun> m_snippets;
};
