// A biome expedition played through the game's screens, alone: a colony of six dwarves casts the
// biome portal at home, the multiplayer settings window opens and its "ok" starts the lobby; no
// partner is found, so after its two minutes of search the lobby asks whether to go alone, and
// "ok" sends the party to a biome world of the first mode. There the dwarves dig what the player
// marks, the player asks to return home and says "ok", and the home game comes back as it was
// saved; home within the match's first 1800 s of play, the party leaves what it gathered behind.
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include "Source/Game/combat/MPortalBiome.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace fs = std::filesystem;

namespace
{
class BiomeExpeditionApp : public playsupport::SeededApp
{
public:
    BiomeExpeditionApp() : SeededApp(20261224u) {}

protected:
    void Play(Game& game) override
    {
        ++m_frame;
        ++m_phaseFrames;
        playsupport::AnswerTaskComplete(game);
        switch (m_phase)
        {
        case kColony: GrowColony(game); break;
        case kCast: CastPortal(game); break;
        case kSettings: AnswerSettings(game); break;
        case kSearch: WaitForQuestion(game); break;
        case kTravel: WaitForBiome(game); break;
        case kDig: Dig(game); break;
        case kReturn: AskToReturn(game); break;
        case kHome: WaitForHome(game); break;
        default: break;
        }
    }

private:
    enum Phase
    {
        kColony,
        kCast,
        kSettings,
        kSearch,
        kTravel,
        kDig,
        kReturn,
        kHome,
    };

    void Next(Phase phase, const std::string& line)
    {
        lines.push_back(line);
        m_phase = phase;
        m_phaseFrames = 0;
    }
    bool TimedOut(int frames, const std::string& what)
    {
        if (m_phaseFrames <= frames)
            return false;
        End("timed out " + what);
        return true;
    }

    // The colony grows a level at a time until six ordinary dwarves stand in the world.
    void GrowColony(Game& game)
    {
        if (game.GetScreenState() != GameScreens::kScreenPlay)
            return;
        const AIManager* jobs = AIManager::InstanceIfExists();
        if (jobs && jobs->CountDwarvesWithoutHero() >= MPortalBiome::kMinDwarves)
        {
            Next(kCast, "six dwarves");
            return;
        }
        if (CharLevels::Instance()->GetLevel() < MPortalBiome::kMinDwarves && m_phaseFrames % 20 == 0)
            playsupport::RaiseColonyLevel();
        TimedOut(6000, "waiting for six dwarves");
    }

    // The biome portal's spell cast as the spell panel casts it; the settings window opens.
    void CastPortal(Game& game)
    {
        World& world = *CurrentWorld;
        const int32_t index = world.FindResourceIndex(HashString("mportal_biome"));
        const VoduvResource* spell = index >= 0 ? VoduvResource::Get(index) : nullptr;
        if (!spell)
        {
            End("no biome portal spell");
            return;
        }
        game.SetMana(100);
        if (!game.CastSpell(world.GetHomeCell(), spell))
        {
            End("the portal was refused");
            return;
        }
        if (game.GetScreenState() != GameScreens::kScreenMultiplayerSettings ||
            !game.GetDialog(GameScreens::kSlotMultiplayerSettings))
        {
            End("no settings window");
            return;
        }
        Next(kSettings, "settings window");
    }

    // The window's "ok" with the boxes as they stand: the lobby begins its search.
    void AnswerSettings(Game& game)
    {
        if (Dialog* window = game.GetDialog(GameScreens::kSlotMultiplayerSettings); window && m_phaseFrames == 1)
            window->SetResult(HashString("ok"));
        const Lobby* lobby = Lobby::Instance();
        if (game.GetScreenState() == GameScreens::kScreenPlay && lobby && !lobby->IsDismissed() && lobby->IsSearching())
        {
            Next(kSearch, "lobby searching");
            return;
        }
        TimedOut(200, "for the lobby");
    }

    // Alone for two minutes, the lobby asks whether to go without a partner; "ok" goes.
    void WaitForQuestion(Game& game)
    {
        if (game.GetScreenState() == GameScreens::kScreenBiomeEnter)
        {
            if (Dialog* question = game.GetDialog(GameScreens::kSlotQuestion))
            {
                // The question comes after the search's two minutes, not before.
                m_askedAfter = static_cast<float>(m_phaseFrames) * playsupport::kStep;
                question->SetResult(HashString("ok"));
                Next(kTravel, m_askedAfter >= 120.0f ? "asked to go alone" : "asked too early");
                return;
            }
        }
        if (m_phaseFrames > 4000)
        {
            const Lobby* lobby = Lobby::Instance();
            End("timed out for the question: screen " + std::to_string(game.GetScreenState()) +
                (lobby ? ", phase " + std::to_string(lobby->GetSearchPhase()) + ", mode " +
                             std::to_string(lobby->GetModeIndex()) + ", lobby " + std::to_string(lobby->GetLobbyId()) +
                             ", clock " + std::to_string(lobby->GetSearchClock()) + ", updates " +
                             std::to_string(lobby->GetUpdates())
                       : ", no lobby"));
        }
    }

    // The party leaves, the biome world of the first mode is made and the party arrives in it.
    void WaitForBiome(Game& game)
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        if (GameSession::IsBiome() && MatchLaunchedFlag && game.GetScreenState() == GameScreens::kScreenPlay &&
            CurrentWorld && jobs && jobs->CountLivingWorkers() > 0 && !game.IsLoading())
        {
            Next(kDig,
                 "biome entered: " + BiomeLevelFile + (MatchKind == MatchStatistics::kMatchSingle ? ", alone" : ""));
            return;
        }
        TimedOut(3000, "for the biome");
    }

    // The player marks ground beside the biome's home; the dwarves dig it and the stock it gives
    // counts as gathered.
    void Dig(Game& game)
    {
        World& world = *CurrentWorld;
        if (m_cells.empty())
        {
            if (m_phaseFrames < 100)
                return;
            m_cells = playsupport::GroundBesideHome(world);
            if (m_cells.empty())
            {
                End("no ground to dig in the biome");
                return;
            }
            playsupport::RightDrag(game, world, m_cells.front(), m_cells.back());
            return;
        }
        if (std::any_of(GatheredResources.begin(), GatheredResources.end(),
                        [](const std::pair<const int32_t, int32_t>& entry) { return entry.second > 0; }))
        {
            Next(kReturn, "gathered");
            return;
        }
        TimedOut(2400, "digging in the biome");
    }

    // The return-home question, as the home's action menu opens it, answered "ok".
    void AskToReturn(Game& game)
    {
        if (m_phaseFrames == 1)
        {
            // What the party brings home: each resource it gained in the biome.
            for (const auto& [resource, amount] : GatheredResources)
                if (amount > 0)
                    m_gathered[resource] = amount;
            game.ShowReturnHome();
        }
        if (game.GetScreenState() == GameScreens::kScreenReturnHome)
        {
            if (Dialog* question = game.GetDialog(GameScreens::kSlotQuestion))
            {
                question->SetResult(HashString("ok"));
                Next(kHome, "asked to return home");
                return;
            }
        }
        TimedOut(100, "for the return question");
    }

    // The home game comes back as it was saved before the party left, with its six dwarves. The
    // party went home within its first 1800 s of play: an early return forfeits the match's
    // statistics and what it gathered, so nothing is dropped at home.
    void WaitForHome(Game& game)
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        if (!GameSession::IsBiome() && !game.IsLoading() && CurrentWorld && jobs && m_phaseFrames > 20 &&
            game.GetScreenState() == GameScreens::kScreenPlay)
        {
            int32_t dropped = 0;
            for (const Ref<DynamicEntity>& entity : CurrentWorld->GetDroppedEntities())
                dropped += entity && m_gathered.count(entity->GetResource()) ? 1 : 0;
            lines.push_back("home with " + std::to_string(jobs->CountDwarvesWithoutHero()) + " dwarves");
            lines.push_back(GatheredResources.empty() && dropped == 0 && !m_gathered.empty()
                                ? "the early return left the gathered behind"
                                : "gathered came home after an early return");
            End("ended");
            return;
        }
        TimedOut(1200, "for home");
    }

    Phase m_phase = kColony;
    int m_frame = 0;
    int m_phaseFrames = 0;
    float m_askedAfter = 0.0f;
    std::vector<CellPos> m_cells;
    std::map<int32_t, int32_t> m_gathered;
};
} // namespace

TEST(BiomeExpedition, APartyGoesAloneToABiomeThroughTheScreensAndComesHomeEarly)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "biome.txt";
    const pid_t child = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<BiomeExpeditionApp>(); });
    ASSERT_EQ(playsupport::WaitChild(child), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    const std::vector<std::string> expected = {"six dwarves",
                                               "settings window",
                                               "lobby searching",
                                               "asked to go alone",
                                               "biome entered: levels/biome_coop.xml, alone",
                                               "gathered",
                                               "asked to return home",
                                               "home with 6 dwarves",
                                               "the early return left the gathered behind",
                                               "ended"};
    EXPECT_EQ(lines, expected) << playsupport::Joined(lines);
}
