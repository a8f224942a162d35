// Fuzz target: the player's mod order and switch list "mods/mods.txt", an enabled mod's removed
// items "data/remove_items.txt" and its description "info.xml". The input is the list, then (after
// the first zero byte) the removed items of the mod "alpha", then (after the next) alpha's
// description; three mod folders are installed. Whatever the files say, every installed mod is
// listed exactly once in ascending order numbers, alpha's title is one of its titles, and while
// "alpha" is enabled every line of its removed items gives one removal.
// fuzz-link: game
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/World.h"
#include "fuzz/support/QuietFileEngine.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

using fuzzsupport::Check;

namespace
{
constexpr const char16_t* kFolders[] = {u"alpha", u"beta", u"gamma"};
const char16_t* const kFiles[] = {u"mods/mods.txt", u"mods/alpha/data/remove_items.txt", u"mods/alpha/info.xml"};

// Lists the installed mod folders; files come from memory as in every target.
class ModFolderEngine : public MemoryFileEngine
{
public:
    const char16_t* FindFileFirst(const char16_t* pattern, int kind) override
    {
        m_listing = kind == 1 && std::u16string_view(pattern ? pattern : u"") == u"mods/*";
        m_next = 0;
        return m_listing ? FindFileNext() : MemoryFileEngine::FindFileFirst(pattern, kind);
    }
    const char16_t* FindFileNext() override
    {
        if (!m_listing)
            return MemoryFileEngine::FindFileNext();
        return m_next < std::size(kFolders) ? kFolders[m_next++] : nullptr;
    }

private:
    bool m_listing = false;
    size_t m_next = 0;
};

ModFolderEngine* Engine()
{
    static ModFolderEngine* s_engine = [] {
        auto* engine = new ModFolderEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        // The resources file marks the mod's data package.
        engine->files[u"mods/alpha/data/voduv_resources.xml"] = "<resources/>";
        return engine;
    }();
    return s_engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModFolderEngine* engine = Engine();
    engine->FillFromParts(kFiles, data, size);
    ModSystem::ClearModList();
    const std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    Check(mods.size() == std::size(kFolders));
    for (const char* name : {"alpha", "beta", "gamma"})
        Check(std::count_if(mods.begin(), mods.end(), [&](const ModSystem::ModInfo& m) { return m.name == name; }) ==
              1);
    for (size_t i = 1; i < mods.size(); ++i)
        Check(mods[i - 1].order <= mods[i].order);
    const ModSystem::ModInfo& alpha =
        *std::find_if(mods.begin(), mods.end(), [](const ModSystem::ModInfo& m) { return m.name == "alpha"; });
    const bool alphaOn = alpha.enabled;
    const String title = alpha.GetTitle();
    Check(title.empty() || std::find(alpha.titles.begin(), alpha.titles.end(), title) != alpha.titles.end());
    Check(!alpha.GetVersionText().empty());

    World world;
    world.LoadRemovedResources();
    const std::string& removed = engine->files[kFiles[1]];
    const size_t lines =
        removed.empty() ? 0 : size_t(std::count(removed.begin(), removed.end(), '\n')) + (removed.back() != '\n');
    Check(world.GetRemovedResources().size() == (alphaOn ? lines : 0));
    ModSystem::ClearModList();
    return 0;
}
