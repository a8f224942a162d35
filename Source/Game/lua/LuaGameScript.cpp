// The game's Lua scripts.
#include "Source/Game/lua/LuaGameScript.h"

#include "Source/Game/lua/LuaBinding.h"
#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaVector.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldDrops.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/UpdateTrace.h"
#include "framework/engFileSys.h"

namespace GameScriptCalls
{
// The world runs the drop snippets of resources through the game script.
[[maybe_unused]] const bool s_dropSnippets =
    (WorldDrops::SetSnippetRunner([](const std::string& snippet, const CellPos& cell) {
         return LuaGameScript::Instance()->RunSnippetAt(snippet, cell);
     }),
     true);

// "getEventPosition": the host is the function's upvalue.
int GetEventPosition(lua_State* state)
{
    // NewState stores the host as a light userdata, so the pointer comes back as it was put in,
    // with no ownership.
    const auto* host = static_cast<const LuaGameScript*>(lua_touserdata(state, lua_upvalueindex(1)));
    const vec2f at = host ? host->GetEventPosition() : vec2f(0.0f, 0.0f);
    PushVector(state, luaVector{at.x, at.y});
    return 1;
}
} // namespace GameScriptCalls

LuaGameScript::LuaGameScript()
{
    // The second "this" tags the listener with its owner, which is how the destructor finds it
    // again.
    AddGlobalEventListener(
        HashString("World_CrashBlock"),
        GlobalEventListener{
            new Container<LuaGameScript, void(const vec2i&, int32_t)>(this, &LuaGameScript::OnWorldEvent), this});
}

// Without this the event would go on calling a member function of a destroyed object.
LuaGameScript::~LuaGameScript() { RemoveGlobalEventListeners(this); }

void LuaGameScript::NewState()
{
    // Destroys the old state before the new one is built; assignment alone would keep both alive
    // during construction.
    m_state.reset();
    m_state = std::make_unique<LuaState>();
    m_state->RegisterWorldUsertype();
    m_state->RegisterGameObjectManagerUsertype();
    lua_State* state = m_state->Get();
    if (!state)
        return;
    // The closure holds a bare pointer to this object. That holds up because m_state is owned here
    // and ends with its host.
    lua_pushlightuserdata(state, this);
    lua_pushcclosure(state, GameScriptCalls::GetEventPosition, 1);
    LuaBinding::SetGlobal(state, "getEventPosition");
}

void LuaGameScript::Load()
{
    m_calls.emplace_back("load");
    m_entries.clear();
    NewState();
    // The base game goes first and is always enabled, so its script is loaded before the script of
    // any mod.
    std::vector<std::pair<std::string, bool>> entries{{"default", true}};
    for (const ModSystem::ModInfo& mod : ModSystem::ScanMods())
        entries.emplace_back(std::string(mod.name), mod.enabled);
    for (const auto& [name, enabled] : entries)
    {
        if (!enabled)
            continue;
        const std::string folder = ModSystem::GetModPath(name);
        // A mod whose name is no folder name has no scripts (its path would be the game's own).
        if (folder.empty() && name != "default")
            continue;
        const std::string path = folder + "scripts/game.lua";
        if (!engFileSys::Instance()->IsFileExist(path))
            continue;
        // Set before the script runs, because require, loadfile and dofile resolve their paths
        // through this name while the file is loading.
        CurrentScriptMod = name;
        m_state->LoadScript(path);
        m_entries.push_back(name);
    }
}

void LuaGameScript::CallHook(const char* name)
{
    // Hooks asked for before a Load or a snippet has made a state do nothing, though Create and
    // Start have already recorded the request in m_calls.
    if (!m_state)
        return;
    for (const std::string& entry : m_entries)
    {
        CurrentScriptMod = entry;
        m_state->CallGlobal(name);
    }
}

void LuaGameScript::Create()
{
    m_calls.emplace_back("create");
    CallHook("create");
}

void LuaGameScript::Start()
{
    m_calls.emplace_back("start");
    CallHook("start");
}

void LuaGameScript::Update(float dt)
{
    // Frames go to the trace and not to m_calls, which would otherwise grow with every frame.
    UpdateTrace::Record("LuaGameScript", dt);
    CallHook("update");
}

void LuaGameScript::RunSnippet(const std::string& text, float x, float y)
{
    // Stored before the snippet runs, since "getEventPosition" reads this field while it is
    // running.
    m_eventPosition = vec2f(x, y);
    // Such a state has the types and "getEventPosition" but no game scripts; a later Load throws
    // it away together with any globals the snippet set.
    if (!m_state)
        NewState();
    m_state->RunString(text);
}

void LuaGameScript::OnWorldEvent(const vec2i& cell, int32_t blockTypeIndex)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const BlockType* type = world ? world->GetBlockType(blockTypeIndex) : nullptr;
    // An unknown world, an unknown block index and a block without a snippet all end here, so the
    // event position stays that of the last snippet run.
    if (!type || type->crashScript.empty())
        return;
    // A copy: the snippet may change the block table.
    const std::string snippet = type->crashScript;
    RunSnippet(snippet, static_cast<float>(cell.x), static_cast<float>(cell.y));
}

bool LuaGameScript::RunSnippetAt(const std::string& snippet, const CellPos& cell)
{
    // Recorded before the run, so a snippet that fails is listed too.
    m_snippets.push_back(SnippetRun{snippet, cell});
    RunSnippet(snippet, static_cast<float>(cell.x), static_cast<float>(cell.y));
    return false;
}
