// The game's Lua scripts.
#include "Source/Game/lua/LuaGameScript.h"

#include "Source/Game/world/WorldDrops.h"
#include "core/UpdateTrace.h"

namespace
{
// The world runs the drop snippets of resources through the game script.
[[maybe_unused]] const bool s_dropSnippets =
    (WorldDrops::SetSnippetRunner([](const std::string& snippet, const CellPos& cell) {
         return LuaGameScript::Instance()->RunSnippetAt(snippet, cell);
     }),
     true);
} // namespace

void LuaGameScript::Update(float dt) { UpdateTrace::Record("LuaGameScript", dt); }

bool LuaGameScript::RunSnippetAt(const std::string& snippet, const CellPos& cell)
{
    m_snippets.push_back(SnippetRun{snippet, cell});
    return false;
}
