// The scripts of a running game: one Lua state holding the base game's and every enabled mod's
// "scripts/game.lua", their "create", "start" and "update" hooks, and the snippets of block and
// resource types run where a block broke or a resource drops ("getEventPosition" tells a snippet
// where).
#pragma once

#include "Source/Game/lua/LuaState.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <memory>
#include <string>
#include <vector>

class LuaGameScript : public IInstance<LuaGameScript>
{
public:
    // Becomes the instance and listens to "World_CrashBlock" for the blocks' snippets.
    LuaGameScript();
    ~LuaGameScript() override;

    // A new state with the World and GameObjectManager types and "getEventPosition", into which
    // the game scripts of the base game ("default") and of every enabled mod, in mod-list order,
    // are loaded; an entry is kept for every file that exists, also when its script failed.
    void Load();
    // The hook of that name, called once per loaded entry in load order with CurrentScriptMod set
    // to the entry's mod. The frame time is not passed on: hooks take no arguments.
    void Create();
    void Start();
    void Update(float dt);

    // The mods whose game scripts the last Load found, in load order.
    const std::vector<std::string>& GetEntries() const { return m_entries; }
    // "load", "create" and "start", in the order they were asked for.
    const std::vector<std::string>& GetCalls() const { return m_calls; }

    // Runs a block type's "OnCrash" snippet for a block broken at the cell.
    void OnWorldEvent(const vec2i& cell, int32_t blockTypeIndex);

    // One snippet asked to run with its event cell.
    struct SnippetRun
    {
        std::string snippet;
        CellPos cell;
    };
    // Runs a snippet with the event cell, which "getEventPosition" then answers until the next
    // event. A snippet before the first Load runs in a state made for it. The drop it runs for
    // keeps its own rule ("skip_drop"): the answer is always false.
    bool RunSnippetAt(const std::string& snippet, const CellPos& cell);
    const std::vector<SnippetRun>& GetSnippetRuns() const { return m_snippets; }
    // The cell of the last event a snippet ran for; (0, 0) before any.
    const vec2f& GetEventPosition() const { return m_eventPosition; }
    // The current state; null before the first Load or snippet.
    LuaState* GetState() const { return m_state.get(); }

private:
    void NewState();
    void CallHook(const char* name);
    void RunSnippet(const std::string& text, float x, float y);

    std::unique_ptr<LuaState> m_state;
    std::vector<std::string> m_entries;
    vec2f m_eventPosition{0.0f, 0.0f};
    std::vector<std::string> m_calls;
    std::vector<SnippetRun> m_snippets;
};
