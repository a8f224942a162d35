// From the main menu into play and back, driven through the menus' layout elements as a player's
// clicks reach them, on the shipped content with the sample mod in the game's mods folder (switched
// off in its list at first). The first run changes the music volume in the options and keeps it,
// switches the mod on in the mods window (the game data is read again: a dwarf's digging text and
// the zombie's health are the mod's), picks the third save slot, starts the campaign's first level
// from the level card, opens every window the game's keys open, calls the night (a zombie with the
// mod's health rises; put beside a dwarf, which meets it and kills it, it is in the bestiary and
// among the dwarf's kills), quits to the menu through the game menu (which saves) and ends with
// the menu's "Quit". The second run, a new process on the same folders, finds the volume and the
// mod kept, and the menu's "Play" continues the saved game of the slot.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/XmlLoader.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace menusplay
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 6121;
// The save slot the player picks (the third).
constexpr int32_t kSlot = 2;
// The music volume set in the options.
constexpr float kMusic = 0.35f;
// The zombie's health in the sample mod's creature definitions.
constexpr float kModZombieHealth = 240.0f;
// The most frames a step of the script may wait for what it asked.
constexpr int kStepFrames = 600;
// Frames a window opened from its key is watched.
constexpr int kWindowFrames = 20;
// The most frames watched for a zombie once the night was called.
constexpr int kNightFrames = 2400;

// The game's keys that open a window in play, the screen each opens and the window's slot.
struct WindowKey
{
    int32_t key;
    const char* name;
    int32_t screen;
    Game::DialogSlot slot;
};
const WindowKey kWindowKeys[] = {
    {Game::kKeyEscape, "game menu", GameScreens::kScreenGameMenu, GameScreens::kSlotGameMenu},
    {'T', "diary", GameScreens::kScreenDiary, GameScreens::kSlotDiary},
    {'I', "inventory", GameScreens::kScreenInventory, GameScreens::kSlotInventory},
    {'E', "character", GameScreens::kScreenCharacter, GameScreens::kSlotCharacter},
    {'C', "technology tree", GameScreens::kScreenTechTree, GameScreens::kSlotTechTree},
};

// A release of the pointer over the element, as the layout reports a click: the pointer moves
// over it and the element's "unclick" event goes into its layout's queue, which the window reads
// in its next update. False when the window has no such element shown.
bool Click(Dialog& dialog, const char* name)
{
    engLayoutObject* element = dialog.FindElement(name);
    if (!element)
        return false;
    for (engLayoutObject* around = element; around; around = around->GetParent())
        if (!around->IsVisible())
            return false;
    const vec2f at = element->GetWorldPosition();
    dialog.GetLayout()->HandleInput(engLayoutObject::kMove,
                                    vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
    dialog.GetLayout()->PushRequest(element, engLayoutObject::kRequestEvent, element->GetName(),
                                    engRequestParam::FromText("unclick"));
    return true;
}

// The zombie's health in the game's creature definitions as read.
float DefinedZombieHealth()
{
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    const TiXmlElement* root = loader ? loader->creatures.RootElement() : nullptr;
    for (const TiXmlElement* e = root ? root->FirstChildElement("creature") : nullptr; e;
         e = e->NextSiblingElement("creature"))
        if (const char* name = e->Attribute("name"); name && std::string(name) == "zombie")
        {
            const TiXmlElement* params = e->FirstChildElement("params");
            const TiXmlElement* health = params ? params->FirstChildElement("healt") : nullptr;
            const char* value = health ? health->Attribute("value") : nullptr;
            return value ? std::strtof(value, nullptr) : -1.0f;
        }
    return -1.0f;
}

// The health factor of the game's difficulty.
float DifficultyHealthFactor()
{
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    const int32_t index = MonstersManager::GetDifficultyIndex();
    if (!monsters || index < 0 || static_cast<size_t>(index) >= monsters->GetDifficultyTable().size())
        return 1.0f;
    return monsters->GetDifficultyTable()[static_cast<size_t>(index)].second;
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

class MenusApp : public playsupport::SeededApp
{
public:
    explicit MenusApp(int run) : SeededApp(kSeed), m_run(run) { SetAnswersStartMenu(false); }

private:
    // A step that waits for done() gives up, noting why, after kStepFrames frames.
    template <class Done>
    bool Waited(const char* what, Done done)
    {
        if (done())
        {
            m_wait = 0;
            return true;
        }
        if (++m_wait > kStepFrames)
        {
            const Game* game = Game::InstanceIfExists();
            End(std::string("timed out waiting for ") + what + " (screen " +
                std::to_string(game ? game->GetScreenState() : -1) + ")");
        }
        return false;
    }
    void Next()
    {
        ++m_step;
        m_wait = 0;
    }
    static bool MenuUp(Game& game)
    {
        Dialog* menu = game.GetStartDialog();
        return game.GetScreenState() == GameScreens::kScreenStartDialog && menu && menu->IsShown() && !game.IsLoading();
    }
    static bool Playing(Game& game)
    {
        return game.GetScreenState() == GameScreens::kScreenPlay && !game.IsLoading() && CurrentWorld &&
               AIManager::Instance()->CountLivingWorkers() > 0;
    }

    void Play(Game& game) override
    {
        if (m_run == 1)
            FirstRun(game);
        else
            SecondRun(game);
    }

    void FirstRun(Game& game)
    {
        switch (m_step)
        {
        case 0:
            // The menu has come and its figures are in place.
            if (Waited("the main menu", [&] { return MenuUp(game) && ++m_shown > 60; }))
            {
                lines.push_back("menu saved=" + std::to_string(SlotSaved()));
                Click(*game.GetStartDialog(), "options");
                Next();
            }
            break;
        case 1:
            if (Waited("the options", [&] { return game.GetDialog(GameScreens::kSlotOptions) != nullptr; }))
            {
                Dialog& options = *game.GetDialog(GameScreens::kSlotOptions);
                engLayoutObject* music = options.FindElement("music");
                if (music)
                    options.GetLayout()->PushRequest(music, engLayoutObject::kRequestCustom, music->GetName(),
                                                     engRequestParam(kMusic));
                lines.push_back("options music=" + std::to_string(music != nullptr));
                Click(options, "ok");
                Next();
            }
            break;
        case 2:
            if (Waited("the menu after the options", [&] { return MenuUp(game); }))
            {
                lines.push_back("volume " + Number(Sounds::Instance()->musicVolume));
                Click(*game.GetStartDialog(), "mods");
                Next();
            }
            break;
        case 3:
        {
            Dialog* mods = DialogManager::Instance()->FindByLayoutName("mods");
            if (!Waited("the mods window", [&] { return mods != nullptr; }))
                break;
            engLayoutObject* container = mods->FindElement("container");
            engLayoutObject* row = container ? container->GetChild(0) : nullptr;
            engLayoutObject* check = row ? row->FindByVar("check") : nullptr;
            lines.push_back("mods row=" + std::to_string(check != nullptr) +
                            " enabled=" + std::to_string(ModSystem::GetEnabledMods().size()));
            if (check)
                mods->GetLayout()->PushRequest(check, engLayoutObject::kRequestCustom, "check", engRequestParam(true));
            m_pendingClose = true;
            Next();
            break;
        }
        case 4:
        {
            // The switch is read in the window's update; its close button comes after.
            if (Dialog* mods = DialogManager::Instance()->FindByLayoutName("mods"); mods && m_pendingClose)
            {
                m_pendingClose = false;
                Click(*mods, "close");
                break;
            }
            if (Waited("the menu after the mods", [&] { return !m_pendingClose && MenuUp(game); }))
            {
                lines.push_back("mod enabled=" + std::to_string(ModSystem::GetEnabledMods().size()));
                bool found = false;
                const std::u16string& digs = engLocal::Instance()->Localize("Digs", &found);
                lines.push_back("digs " + std::string(digs.begin(), digs.end()));
                lines.push_back("zombie definition " + Number(DefinedZombieHealth()));
                Click(*game.GetStartDialog(), "choose");
                m_shown = 0;
                Next();
            }
            break;
        }
        case 5:
            if (Waited("the slots", [&] { return SlotsShown(game) && ++m_shown > 40; }))
            {
                Dialog& slots = *game.GetDialog(GameScreens::kSlotSlots);
                engLayoutObject* list = slots.FindElement("slots");
                engLayoutObject* slot = list ? list->GetChild(kSlot) : nullptr;
                if (slot)
                    slots.GetLayout()->PushRequest(slot, engLayoutObject::kRequestCustom, "sc", engRequestParam(true));
                lines.push_back("slot picked=" + std::to_string(slot != nullptr));
                Next();
            }
            break;
        case 6:
            // The pick is read in the window's update; "Play" on an empty slot asks for the mode.
            Click(*game.GetDialog(GameScreens::kSlotSlots), "play");
            m_shown = 0;
            Next();
            break;
        case 7:
            if (Waited("the mode question", [&] {
                    // The question's panel settles first: a click lands where its button stands.
                    Dialog* slots = game.GetDialog(GameScreens::kSlotSlots);
                    return slots && Shown(*slots, "compaign") && ++m_shown > 30;
                }))
            {
                Click(*game.GetDialog(GameScreens::kSlotSlots), "compaign");
                m_shown = 0;
                Next();
            }
            break;
        case 8:
            if (Waited("the level card", [&] {
                    Dialog* card = game.GetDialog(GameScreens::kSlotLevelChoice);
                    return card && card->IsShown() && Shown(*card, "start") && ++m_shown > 60;
                }))
            {
                Click(*game.GetDialog(GameScreens::kSlotLevelChoice), "start");
                Next();
            }
            break;
        case 9:
            if (Waited("play", [&] { return Playing(game); }))
            {
                lines.push_back("playing slot=" + std::to_string(Profile::Instance()->GetCurrentSlot()) +
                                " kind=" + std::to_string(LevelConfig::Instance()->GetHeader()->gameKind));
                m_window = 0;
                Next();
            }
            break;
        case 10: WindowStep(game); break;
        case 11:
            CurrentWorld->JumpToDusk();
            Next();
            break;
        case 12: NightStep(game); break;
        case 13:
            lines.push_back(WorldLine());
            // Quit through the game menu: its "quit" asks, and "ok" saves and goes to the menu.
            game.OnKey(Game::kKeyEscape, true);
            game.OnKey(Game::kKeyEscape, false);
            Next();
            break;
        case 14:
            if (Waited("the game menu", [&] { return game.GetDialog(GameScreens::kSlotGameMenu) != nullptr; }))
            {
                Click(*game.GetDialog(GameScreens::kSlotGameMenu), "quit");
                Next();
            }
            break;
        case 15:
            if (Waited("the quit question", [&] {
                    return game.GetScreenState() == GameScreens::kScreenQuit &&
                           game.GetDialog(GameScreens::kSlotQuestion) != nullptr;
                }))
            {
                Click(*game.GetDialog(GameScreens::kSlotQuestion), "ok");
                Next();
            }
            break;
        case 16:
            // The save's files are written by the save writer's worker while the frames go on.
            if (Waited("the menu after quitting and the save", [&] { return MenuUp(game) && SlotSaved(); }))
            {
                lines.push_back("menu again saved=" + std::to_string(SlotSaved()));
                Click(*game.GetStartDialog(), "quit");
                Next();
            }
            break;
        default:
            // The menu's goblin pushes the board away and ends the program.
            Waited("the end of the program", [] { return false; });
            break;
        }
    }

    // Each window key in turn: the window opens over the paused game and stays open for a while;
    // Escape closes it again.
    void WindowStep(Game& game)
    {
        if (m_window >= static_cast<int>(std::size(kWindowKeys)))
        {
            Next();
            return;
        }
        const WindowKey& entry = kWindowKeys[m_window];
        if (m_windowFrame == 0)
        {
            if (!Waited("play before a window key", [&] { return game.GetScreenState() == GameScreens::kScreenPlay; }))
                return;
            game.OnKey(entry.key, true);
            game.OnKey(entry.key, false);
        }
        ++m_windowFrame;
        Dialog* window = game.GetDialog(entry.slot);
        const bool open = game.GetScreenState() == entry.screen && window && window->IsShown() && !window->IsClosed();
        if (!open || m_windowFrame >= kWindowFrames)
        {
            lines.push_back(std::string("window ") + entry.name + " frames=" + std::to_string(m_windowFrame) +
                            " open=" + std::to_string(open));
            // Escape answers every window "cancel" (the game menu's own key closes it too).
            if (open)
            {
                game.OnKey(Game::kKeyEscape, true);
                game.OnKey(Game::kKeyEscape, false);
            }
            m_windowFrame = 0;
            ++m_window;
        }
    }

    // The night's zombies rise with the mod's health; one is put beside a dwarf, which meets it
    // and deals it its last blow.
    void NightStep(Game& game)
    {
        (void)game;
        ++m_nightFrames;
        if (!m_zombie)
        {
            for (Zombie* zombie : playsupport::RegisteredCreatures<Zombie>())
            {
                m_zombie = zombie;
                lines.push_back("zombie health " + Number(zombie->GetMaxHealth()) + " expected " +
                                Number(kModZombieHealth * DifficultyHealthFactor()));
                break;
            }
            if (!m_zombie && m_nightFrames > kNightFrames)
            {
                lines.push_back("no zombie rose");
                Next();
            }
            return;
        }
        Worker* dwarf =
            AIManager::Instance()->GetWorkers().empty() ? nullptr : AIManager::Instance()->GetWorkers().front();
        if (!dwarf)
            return;
        if (m_zombieFrame == 0)
        {
            m_zombie->SetPosition(dwarf->GetPosition());
            m_killsBefore = dwarf->GetKills();
        }
        ++m_zombieFrame;
        // The dwarf's blow takes the zombie's last health.
        if (m_zombieFrame == 10)
            m_zombie->ApplyDamage(dwarf, m_zombie->GetHealth() + 1.0f, 0);
        if (m_zombieFrame >= 40)
        {
            lines.push_back("zombie dead=" + std::to_string(m_zombie->GetHealth() <= 0.0f) +
                            " kills=" + std::to_string(dwarf->GetKills() - m_killsBefore) + " bestiary=" +
                            std::to_string(Profile::Instance()->HasBestiaryEntry(HashString("zombie").Hash())));
            m_zombie = nullptr;
            Next();
        }
    }

    void SecondRun(Game& game)
    {
        switch (m_step)
        {
        case 0:
            if (Waited("the main menu", [&] { return MenuUp(game) && ++m_shown > 60; }))
            {
                lines.push_back("volume " + Number(Sounds::Instance()->musicVolume));
                lines.push_back("mod enabled=" + std::to_string(ModSystem::GetEnabledMods().size()));
                lines.push_back("menu saved=" + std::to_string(SlotSaved()));
                Click(*game.GetStartDialog(), "go");
                Next();
            }
            break;
        case 1:
            if (Waited("the continued game", [&] { return Playing(game); }))
            {
                lines.push_back(
                    "continued slot=" + std::to_string(Profile::Instance()->GetCurrentSlot()) +
                    " bestiary=" + std::to_string(Profile::Instance()->HasBestiaryEntry(HashString("zombie").Hash())));
                bool found = false;
                const std::u16string& digs = engLocal::Instance()->Localize("Digs", &found);
                lines.push_back("digs " + std::string(digs.begin(), digs.end()));
                lines.push_back(WorldLine());
                End("continued");
            }
            break;
        default: break;
        }
    }

    // Whether the element and every element around it are shown.
    static bool Shown(Dialog& dialog, const char* name)
    {
        engLayoutObject* element = dialog.FindElement(name);
        if (!element)
            return false;
        for (; element; element = element->GetParent())
            if (!element->IsVisible())
                return false;
        return true;
    }
    // The world's size, start and home cells and dwarves, which a continued game finds as they
    // were saved.
    static std::string WorldLine()
    {
        const World& world = *CurrentWorld;
        const auto cell = [](const CellPos& at) { return std::to_string(at.x) + "," + std::to_string(at.y); };
        return "world " + std::to_string(world.GetWidth()) + "x" + std::to_string(world.GetHeight()) + " start " +
               cell(world.GetStartCell()) + " home " + cell(world.GetHomeCell()) + " dwarves " +
               std::to_string(AIManager::Instance()->CountLivingWorkers());
    }
    // Whether the picked slot holds a saved game, which the menu's "Play" continues.
    static int SlotSaved() { return GameSaves::HasSlot(kSlot) ? 1 : 0; }
    static bool SlotsShown(Game& game)
    {
        Dialog* slots = game.GetDialog(GameScreens::kSlotSlots);
        return slots && slots->IsShown();
    }

    int m_run;
    int m_step = 0;
    int m_wait = 0;
    int m_shown = 0;
    bool m_pendingClose = false;
    int m_window = 0;
    int m_windowFrame = 0;
    int m_nightFrames = 0;
    int m_zombieFrame = 0;
    int32_t m_killsBefore = 0;
    Zombie* m_zombie = nullptr;
};

// The working folder of a run: the build folder's game data, and a mods folder of its own that
// holds the sample mod, switched off in the mod list.
void MakeWorkingFolder(const fs::path& work)
{
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    fs::create_directories(work / "mods");
    for (const char* name : {"main.pak", "gfx_atlas"})
        if (fs::exists(build / name))
            fs::create_directory_symlink(build / name, work / name);
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fs::copy(fs::path(source) / "tests/Game/saves/sample_mod", work / "mods/stone_fields", fs::copy_options::recursive);
    std::ofstream(work / "mods/mods.txt") << "0;stone_fields;disabled\n";
}

std::vector<std::string> RunOnce(const fs::path& home, const fs::path& work, int run)
{
    const fs::path file = work / ("run" + std::to_string(run) + ".txt");
    // As playsupport::StartChild, but in the run's own working folder, where the game finds its
    // mods folder: the engine takes the working folder as it is made.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        fs::current_path(work);
        static char program[] = "quarrymoot";
        static char novsync[] = "-novsync";
        static std::vector<char*> argv;
        argv = {program, novsync, nullptr};
        playsupport::MakeRunEngine(argv);
        std::vector<std::string> noted;
        {
            MenusApp app(run);
            app.Run();
            noted = app.lines;
        }
        std::ofstream out(file);
        for (const std::string& line : noted)
            out << line << '\n';
        out.close();
        std::fflush(nullptr);
        _exit(0);
    }
    EXPECT_EQ(playsupport::WaitChild(pid), 0) << "run " << run;
    return playsupport::ReadLines(file);
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(MenusPlaythroughTest, FromTheMenusThroughAModdedNightAndBackToContinue)
{
    testsupport::TempDir dir;
    const fs::path home = fs::path(dir.Path()) / "home";
    const fs::path work = fs::path(dir.Path()) / "work";
    MakeWorkingFolder(work);

    const std::vector<std::string> first = RunOnce(home, work, 1);
    const std::string trace = playsupport::Joined(first);
    EXPECT_TRUE(Has(first, "menu saved=0")) << "a first start has no game to continue" << trace;
    EXPECT_TRUE(Has(first, "options music=1")) << trace;
    EXPECT_TRUE(Has(first, "volume " + Number(kMusic))) << trace;
    EXPECT_TRUE(Has(first, "mods row=1 enabled=0")) << "the mod is listed, switched off" << trace;
    EXPECT_TRUE(Has(first, "mod enabled=1")) << trace;
    EXPECT_TRUE(Has(first, "digs Digging the stone fields")) << "the mod's text" << trace;
    EXPECT_TRUE(Has(first, "zombie definition " + Number(kModZombieHealth))) << "the mod's creature" << trace;
    EXPECT_TRUE(Has(first, "slot picked=1")) << trace;
    EXPECT_TRUE(Has(first, "playing slot=" + std::to_string(kSlot) + " kind=0") ||
                Has(first, "playing slot=" + std::to_string(kSlot) + " kind=2"))
        << trace;
    for (const WindowKey& entry : kWindowKeys)
        EXPECT_TRUE(
            Has(first, std::string("window ") + entry.name + " frames=" + std::to_string(kWindowFrames) + " open=1"))
            << entry.name << " opens from its key and stays open" << trace;
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const std::string& line) {
                                // "zombie health HEALTH expected HEALTH": the mod's health with the difficulty's factor.
                                const std::string head = "zombie health ";
                                const size_t expected = line.find(" expected ");
                                return line.rfind(head, 0) == 0 && expected != std::string::npos &&
                                       line.substr(head.size(), expected - head.size()) == line.substr(expected + 10);
                            }))
        << "a night's zombie has the mod's health" << trace;
    EXPECT_TRUE(Has(first, "zombie dead=1 kills=1 bestiary=1"))
        << "the zombie a dwarf killed counts among its kills and is in the bestiary" << trace;
    EXPECT_TRUE(Has(first, "menu again saved=1")) << "quitting saved the game" << trace;

    const std::vector<std::string> second = RunOnce(home, work, 2);
    const std::string again = playsupport::Joined(second);
    EXPECT_TRUE(Has(second, "volume " + Number(kMusic))) << "the options were kept" << again;
    EXPECT_TRUE(Has(second, "mod enabled=1")) << again;
    EXPECT_TRUE(Has(second, "menu saved=1")) << again;
    EXPECT_TRUE(Has(second, "continued slot=" + std::to_string(kSlot) + " bestiary=1")) << again;
    EXPECT_TRUE(Has(second, "digs Digging the stone fields")) << again;
    EXPECT_TRUE(Has(second, "continued")) << again;
    const auto world =
        std::find_if(first.begin(), first.end(), [](const std::string& line) { return line.rfind("world ", 0) == 0; });
    ASSERT_NE(world, first.end()) << trace;
    EXPECT_TRUE(Has(second, *world)) << "the continued game is the saved world" << again;
}
} // namespace menusplay
