// A scripted mod in play: the project's example mod ("stone_fields") and a mod that pries at the
// sandbox ("prying") in the mods folder of the game's working folder, both switched on in the mod
// list, and a new world of a fixed seed. The example's generation script lays its cairn and
// raises its field warden beside it, whose script walks him five columns toward the colony's home and turns him back; the prying
// mod's attempts to read a file outside its folder, to load a native library and to require a
// native module are refused, each with its line in the script log, and the game plays on.
#include "Source/Game/creatures/MonsterLogicBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/ModFolderRun.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace scriptedmod
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 2121;
// The warden's round: five columns toward the home, then back. His walk ends on the cell with
// footing nearest to his script's destination: a column off counts as there.
constexpr int32_t kRound = 5;
constexpr int32_t kNear = 1;
// The most frames the warden is watched on his round.
constexpr int kRoundFrames = 600;
// The warden's behaviours start within this many frames of play.
constexpr int kStartFrames = 20;

// The prying mod: its game script reads a file outside its folder, its generation script requires
// a native module, each at the top of its chunk, where the game logs what stops a script; the
// native library loader is tried in a protected call whose message the script prints. An error
// inside a hook the game calls is dropped, so no attempt is left to one.
const char* const kPryingGame = R"(local ok, why = pcall(function()
  return package.loadlib("/lib/x86_64-linux-gnu/libc.so.6", "system")
end)
print("prying: ", why)
dofile("../../main.pak")
)";
const char* const kPryingGenerate = R"(require("lfs")
function generate()
end
)";

class ScriptedModApp : public playsupport::SeededApp
{
public:
    ScriptedModApp() : SeededApp(kSeed) {}

private:
    void Play(Game&) override
    {
        World& world = *CurrentWorld;
        if (m_frames++ == 0)
            NoteCairn(world);
        if (!m_warden)
        {
            // The warden is a mob of behaviours: the one patrol logic with a script is his.
            for (GameBehaviour* found : GameObjectManager::Instance()->FindObjectsOfType(typeid(MonsterLogicBehaviour)))
                if (auto* logic = static_cast<MonsterLogicBehaviour*>(found); logic->HasScript() && logic->GetMob())
                    m_warden = logic;
            if (!m_warden)
            {
                if (m_frames > kStartFrames)
                    End("no warden");
                return;
            }
            m_rose = m_warden->GetTransform()->GetCell().x;
            lines.push_back("warden rose at " + std::to_string(m_rose));
            return;
        }
        if (!m_warden->GetOwner() || m_warden->GetOwner()->IsDestroyed())
        {
            End("the warden is gone");
            return;
        }
        const int32_t x = m_warden->GetTransform()->GetCell().x;
        const int32_t out = m_rose + (world.GetHomeCell().x < m_rose ? -kRound : kRound);
        if (!m_out && std::abs(x - out) <= kNear)
        {
            m_out = true;
            lines.push_back("warden out on his round");
        }
        // Once there, his script turns him back to the cell where he rose.
        if (m_out && m_warden->destination.x == m_rose)
        {
            lines.push_back("warden turns back to his cairn");
            End("round walked");
            return;
        }
        if (m_frames > kRoundFrames)
            End("warden at " + std::to_string(x) + " going to " + std::to_string(m_warden->destination.x) +
                " after the round's frames");
    }

    // The cairn's column as the script chooses it, and its top three solid cells.
    void NoteCairn(const World& world)
    {
        const int32_t home = world.GetHomeCell().x;
        const int32_t x = home - 10 < 12 ? home + 10 : home - 10;
        const BlockType* stone = world.FindBlockTypeByName(HashString("stone"));
        int32_t y = 0;
        while (y < world.GetHeight() && world.GetFrontBlockIndex(x, y) < 0)
            ++y;
        int32_t stones = 0;
        for (int32_t i = 0; i < 3 && y + i < world.GetHeight(); ++i)
            stones += stone && world.GetFrontBlockIndex(x, y + i) == stone->id ? 1 : 0;
        lines.push_back("cairn at " + std::to_string(x) + " stones " + std::to_string(stones));
    }

    int m_frames = 0;
    MonsterLogicBehaviour* m_warden = nullptr;
    int32_t m_rose = 0;
    bool m_out = false;
};

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(ScriptedModTest, TheExampleModsScriptsShapeTheWorldAndSteerItsCreatureWhileEscapesAreRefused)
{
    testsupport::TempDir dir;
    const fs::path home = fs::path(dir.Path()) / "home";
    const fs::path work = fs::path(dir.Path()) / "work";
    modrun::MakeWorkingFolder(work);
    const fs::path sample = modrun::SourcePath("tests/Game/saves/sample_mod");
    ASSERT_TRUE(fs::is_directory(sample));
    modrun::InstallMod(work, sample, "stone_fields");
    fs::create_directories(work / "mods/prying/scripts");
    fs::create_directories(work / "mods/prying/data");
    std::ofstream(work / "mods/prying/data/voduv_resources.xml") << "<resources/>";
    std::ofstream(work / "mods/prying/scripts/game.lua") << kPryingGame;
    std::ofstream(work / "mods/prying/scripts/generate.lua") << kPryingGenerate;
    modrun::EnableMods(work, {"prying", "stone_fields"});

    const std::vector<std::string> lines =
        modrun::RunApp(home, work, "run", [] { return std::make_unique<ScriptedModApp>(); });
    const std::string trace = playsupport::Joined(lines);
    const std::vector<std::string> log = modrun::ScriptLog(home);
    const std::string logTrace = playsupport::Joined(log);

    // The generation script's cairn stands in the new world where its log line says.
    const auto cairn = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.rfind("cairn at ", 0) == 0; });
    ASSERT_NE(cairn, lines.end()) << trace;
    const std::string column = cairn->substr(9, cairn->find(' ', 9) - 9);
    EXPECT_EQ(*cairn, "cairn at " + column + " stones 3") << trace;
    EXPECT_TRUE(Has(log, "Stone fields: a cairn stands at column " + column)) << logTrace;

    // The warden's script sends him out on his round and back.
    EXPECT_TRUE(AnyContains(log, "loading lua script: mods/stone_fields/scripts/warden.lua")) << logTrace;
    EXPECT_TRUE(Has(lines, "warden out on his round")) << trace;
    EXPECT_TRUE(Has(lines, "warden turns back to his cairn")) << trace;
    EXPECT_TRUE(Has(lines, "round walked")) << trace;

    // Each way out is refused with the reason in the log, and the game went on.
    EXPECT_TRUE(AnyContains(log, "cannot open ../../main.pak")) << logTrace;
    EXPECT_TRUE(AnyContains(log, "field 'loadlib'")) << logTrace;
    EXPECT_TRUE(AnyContains(log, "module 'lfs' not found")) << logTrace;
    EXPECT_FALSE(AnyContains(lines, "exit ")) << trace;
}
} // namespace scriptedmod
