// Fuzz target: the player's mod order and switch list "mods/mods.txt". The input is the list; three
// mod folders are installed. Whatever the list says, every installed mod is listed exactly once and
// the list comes out in ascending order numbers.
// fuzz-link: game
#include "Source/Game/saves/ModSystem.h"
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
        return engine;
    }();
    return s_engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine()->files[u"mods/mods.txt"] = std::string(reinterpret_cast<const char*>(data), size);
    ModSystem::ClearModList();
    const std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    Check(mods.size() == std::size(kFolders));
    for (const char* name : {"alpha", "beta", "gamma"})
        Check(std::count_if(mods.begin(), mods.end(), [&](const ModSystem::ModInfo& m) { return m.name == name; }) ==
              1);
    for (size_t i = 1; i < mods.size(); ++i)
        Check(mods[i - 1].order <= mods[i].order);
    ModSystem::ClearModList();
    return 0;
}
