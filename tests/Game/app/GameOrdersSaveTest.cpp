// The player's orders through a save and a restart: every kind of job the job list keeps comes
// back with its cell, kind, layer, blocks, resource, target and the marks of its cell and entity,
// and saving it again gives the same world file; the start menu that the loading sequence opens
// over the loaded world keeps the orders, while the start menu opened from play still empties the
// job list.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/WorldCell.h"
#include "framework/engGameApp.h"
#include "tests/Game/app/FolderGameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

class OrdersSaveTest : public gametest::FolderGameTest
{
protected:
    void SetUp() override
    {
        FolderGameTest::SetUp();
        m_app = std::make_unique<engGameApp>(u"Quarrymoot", u"test", 0);
        Store::Init();
        dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone" application="block" build="rock"/>)"
                                              R"(<resource name="planks" build="boards"/></resources>)");
        dir.Write("data/blocks.xml", R"(<blocks><block name="rock" properties="can_replace"/>)"
                                     R"(<block name="boards" properties="can_replace"/>)"
                                     R"(<block name="oak" properties="tree"/><block name="wall" draw_layer="back"/>)"
                                     R"(</blocks>)");
        dir.Write("data/items.xml", R"(<items><item name="crate" properties="removable"/></items>)");
        // The engine makes the folders of a file it writes; the test engine does not. The slot
        // folders have their numbers already.
        std::filesystem::create_directories(dir / "user/saves/slot1");
        dir.Write("user/saves/slot_numbers", "done\n");
    }
    void TearDown() override
    {
        m_app.reset();
        FolderGameTest::TearDown();
    }

    // A played game over a small world: open air above row 8, rock in front of walls below, every
    // cell seen; the data of the folder; the clock of the save fixed.
    Game* WorldGame()
    {
        Game* game = PlayingGame();
        LevelConfig::Instance()->GetHeader()->gameKind = 2;
        World* world = game->GetWorld();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadItems(String("data/items.xml"));
        world->Create(24, 16);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 24; ++x)
            {
                WorldCell& cell = *world->GetCell(x, y);
                cell.flags = 0;
                cell.front = static_cast<int16_t>(y >= 8 ? Block("rock") : -1);
                cell.back = static_cast<int16_t>(y >= 8 ? Block("wall") : -1);
            }
        Profile::Instance()->SetCurrentSlot(0);
        engine.SetClock(2026, 12, 15, 3, 40, 5);
        return game;
    }
    // The game goes, as the program ends; the next one starts on the same user folder.
    void ReleaseGame()
    {
        gametest::ReleaseGameSingletons();
        LevelPrism::ReleaseInstance();
        Store::Init();
    }
    int32_t Block(const char* name) const { return Game::Instance()->GetWorld()->FindBlockTypeIndex(HashString(name)); }
    int32_t Res(const char* name) const { return Game::Instance()->GetWorld()->FindResourceIndex(HashString(name)); }

    // One order of every kind that the job list keeps over a save, each on a cell of its own:
    // dig orders for a front block, a wall, a tree and a placed crate, a build, a replace, an
    // extinguish, a relight of a burnt-out light, a fishing order, a dig order put on hold (its
    // cell marked with the hold and its reason), a crafting job and a catch order; then the three
    // kinds a load drops.
    void GiveOrders()
    {
        World* world = Game::Instance()->GetWorld();
        AIManager* jobs = AIManager::Instance();
        ASSERT_NE(jobs->AddDigTask(CellPos{3, 8}), nullptr);
        world->GetCell(5, 8)->front = -1;
        ASSERT_NE(jobs->AddDigWallTask(CellPos{5, 8}), nullptr);
        world->GetCell(7, 7)->front = static_cast<int16_t>(Block("oak"));
        ASSERT_NE(jobs->AddCutTask(CellPos{7, 7}), nullptr);
        ItemEntity* crate = world->CreateItemEntity(world->FindItem(HashString("crate")), CellPos{9, 7}, nullptr, -1);
        ASSERT_NE(crate, nullptr);
        ASSERT_NE(jobs->AddDigEntityTask(CellPos{9, 7}, crate), nullptr);
        world->ChangeResourceStock(Res("planks"), 1, false);
        jobs->OrderBuild(11, 7, Res("planks"));
        ASSERT_EQ(jobs->BuildTasksAt(CellPos{11, 7}).size(), 1u);
        world->ChangeResourceStock(Res("stone"), 1, false);
        ASSERT_NE(jobs->AddReplaceBlockTask(CellPos{13, 8}, Res("stone")), nullptr);
        ASSERT_NE(jobs->AddExtinguishTask(CellPos{15, 7}), nullptr);
        world->SetCellFlags(17, 7, CellFlags::kAlternate);
        ASSERT_NE(jobs->AddBurnLightTask(CellPos{17, 7}), nullptr);
        ASSERT_NE(jobs->AddFishingTask(CellPos{19, 7}), nullptr);
        CharTask* held = jobs->AddDigTask(CellPos{21, 9});
        ASSERT_NE(held, nullptr);
        held->keepMarker = 0;
        jobs->HoldTask(held, 3);
        ASSERT_TRUE(world->TestCellFlags(21, 9, CharTask::kHoldMark));
        // A crafting job of a group at a workplace, and an order to catch a creature by its id.
        Ref<CharTask> craft(new CharTask(0, 0, CharTask::kCraft));
        craft->placeResource = Res("planks");
        craft->objectId = 0x1122334455667788ull;
        craft->workplace = 7;
        jobs->AddTaskUnlessPresent(craft);
        Ref<CharTask> catchOrder(new CharTask(2, 7, CharTask::kCatch));
        catchOrder->objectId = 0x99AABBCCDDEEFF00ull;
        jobs->AddTaskUnlessPresent(catchOrder);
        for (uint32_t dropped : {CharTask::kShear, CharTask::kFree, CharTask::kServeDevice})
        {
            Ref<CharTask> job(new CharTask(1, 7, dropped));
            jobs->AddTaskUnlessPresent(job);
        }
    }

    // The job list in its order, each job with its fields and the marks of its cell and target.
    static std::vector<std::string> Orders()
    {
        const World* world = Game::Instance()->GetWorld();
        const auto& entities = world->GetItemEntities();
        std::vector<std::string> orders;
        for (const Ref<CharTask>& ref : AIManager::Instance()->GetTasks())
        {
            const CharTask& job = *ref;
            const auto target = std::find_if(entities.begin(), entities.end(), [&](const Ref<ItemEntity>& entity) {
                return entity.Get() == job.GetEntity();
            });
            std::ostringstream text;
            text << "type " << job.type << " at " << job.cell.x << ',' << job.cell.y << " layer " << job.layer
                 << " removes " << job.removeBlock << " places " << job.placeResource << " active " << int(job.active)
                 << " keep " << int(job.keepMarker) << " hold " << job.holdTime << " target "
                 << (job.GetEntity() ? static_cast<int>(target - entities.begin()) : -1) << " id " << std::hex
                 << job.objectId << std::dec << " workplace " << job.workplace;
            if (job.GetEntity())
                text << (job.GetEntity()->IsRemovalOrdered() ? " ordered away" : " not ordered away");
            text << " cell flags " << world->GetCellFlags(job.cell.x, job.cell.y) << " extra "
                 << int(world->GetCellExtraFlags(job.cell.x, job.cell.y));
            orders.push_back(text.str());
        }
        return orders;
    }
    static size_t CountType(const std::vector<std::string>& orders, uint32_t type)
    {
        const std::string prefix = "type " + std::to_string(type) + " ";
        return static_cast<size_t>(std::count_if(orders.begin(), orders.end(),
                                                 [&](const std::string& order) { return order.starts_with(prefix); }));
    }
    // The program ends and starts again; the slot is loaded, its orders are compared with the
    // expected ones, and the game saved again: the world file it wrote.
    std::string RestartLoadAndSave(const std::vector<std::string>& expected)
    {
        ReleaseGame();
        Game* game = WorldGame();
        EXPECT_TRUE(game->LoadSlot(false, -1));
        EXPECT_EQ(Orders(), expected);
        game->SetScreenState(Game::kScreenPlay);
        EXPECT_TRUE(game->SaveGame());
        game->WaitForSaves();
        return dir.Read("user/saves/slot1/game1.sav");
    }
    // Frames until the loading sequence of the game ends (or a limit).
    static void RunLoading(Game* game)
    {
        for (int frames = 0; game->IsLoading() && frames < 100; ++frames)
        {
            Store::RunCallbacks();
            game->Update(kFrame);
        }
    }

    std::unique_ptr<engGameApp> m_app;
};
} // namespace

TEST_F(OrdersSaveTest, EveryKeptOrderComesBackAfterARestartAndSavesToTheSameBytes)
{
    Game* game = WorldGame();
    GiveOrders();
    const std::vector<std::string> given = Orders();
    ASSERT_TRUE(game->SaveGame());
    game->WaitForSaves();
    const std::string saved = dir.Read("user/saves/slot1/game1.sav");
    ASSERT_FALSE(saved.empty());

    // What a load keeps: every order but shear, free and device service.
    std::vector<std::string> kept;
    std::copy_if(given.begin(), given.end(), std::back_inserter(kept), [](const std::string& order) {
        return !order.starts_with("type 512 ") && !order.starts_with("type 2048 ") &&
               !order.starts_with("type 131072 ");
    });
    ASSERT_EQ(kept.size(), given.size() - 3);
    EXPECT_EQ(CountType(kept, CharTask::kDig), 5u) << "front, wall, tree, crate and the held one";

    // A restart loads the orders kept; saved and loaded once more, they write what they wrote.
    const std::string again = RestartLoadAndSave(kept);
    EXPECT_TRUE(RestartLoadAndSave(kept) == again) << "a second round trip changes no byte";
}

TEST_F(OrdersSaveTest, TheLoadingSequencesStartMenuKeepsTheLoadedOrdersAndTheOtherOpenersDoNot)
{
    Game* game = WorldGame();
    GiveOrders();
    ASSERT_TRUE(game->SaveGame());
    game->WaitForSaves();
    ReleaseGame();
    ASSERT_TRUE(GameSaves::HasSlot(0));

    // A program started again: its loading sequence loads the slot and opens the start menu.
    game = Game::Instance();
    RunLoading(game);
    ASSERT_FALSE(game->IsLoading());
    ASSERT_EQ(game->GetScreenState(), Game::kScreenStartDialog);
    const std::vector<std::string> loaded = Orders();
    EXPECT_EQ(loaded.size(), 12u) << "the orders the save kept";
    EXPECT_EQ(CountType(loaded, CharTask::kDig), 5u);
    // The menu's "ok" continues into play with the orders.
    game->GetStartDialog()->SetResult(HashString("ok"));
    game->Update(kFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(Orders().size(), loaded.size());

    // The start menu opened from play lets go of every job and its marks.
    World* world = game->GetWorld();
    ASSERT_TRUE(world->TestCellFlags(21, 9, CharTask::kHoldMark));
    game->ShowStartMenu();
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
    EXPECT_FALSE(world->TestCellFlags(21, 9, CharTask::kHoldMark)) << "the held dig's mark goes with it";
}
