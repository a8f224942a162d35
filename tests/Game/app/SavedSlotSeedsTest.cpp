// The seeds of the fuzz target saved_slot, made from the game's own saves: each slot is saved by
// the game, then continued as the target continues it. With QM_WRITE_SLOT_SEEDS naming the fuzz
// folder, the seeds are written to its corpus/saved_slot/ and regressions/saved_slot/ folders:
//     QM_WRITE_SLOT_SEEDS=$PWD/fuzz build/test/tests/test_game_app --gtest_filter='SavedSlotSeeds*'
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "fuzz/support/SavedSlot.h"
#include "tests/Game/app/FolderGameTest.h"
#include "tests/Game/app/WorldFileFixture.h"
#include "tests/support/MemoryByteStream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
class SavedSlotSeedsTest : public gametest::FolderGameTest
{
protected:
    struct Seed
    {
        std::string folder; // "corpus" or "regressions"
        std::string name;
        savedslot::SlotFiles files;
    };

    // Saves the game into slot 0 and takes the files as a seed.
    void Save(Game* game, const std::string& name)
    {
        ASSERT_TRUE(game->SaveGame()) << name;
        // The files are written by the save worker: taken once it is done.
        game->WaitForSaves();
        seeds.push_back({"corpus", name, savedslot::TakeSlot()});
    }

    std::vector<Seed> seeds;
};
} // namespace

TEST_F(SavedSlotSeedsTest, TheGamesOwnSavesContinueAndBecomeTheSeeds)
{
    savedslot::PrepareFolder(dir.Path(), engine);
    Game* game = savedslot::PlayingGame();
    Profile::Instance()->SetCurrentSlot(0);

    // A new campaign level from the generator, played a few frames.
    game->StartLevel(true, false);
    for (int i = 0; i < 5; ++i)
        game->Update(1.0f / 60.0f);
    Save(game, "new_level");

    // A small custom world of a few blocks, water and dug cells.
    LevelConfig::Instance()->GetHeader()->customWorld = 1;
    World* world = game->GetWorld();
    world->Create(24, 16);
    for (int32_t y = world->GetHorizonRow(); y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
        {
            WorldCell& cell = *world->GetCell(x, y);
            cell.front = static_cast<int16_t>((x * 5 + y) % 5 - 1);
            cell.back = 1;
            cell.water = (x + y) % 7 == 0 ? 0x1F : 0;
        }
    Save(game, "small_custom_world");

    // An older world file (it picks its level description by the level number) whose level and
    // header level are the lowest int32.
    {
        GameSaveHeader header;
        header.gameKind = 2;
        header.levelNumber = INT32_MIN;
        testsupport::MemoryByteStream info;
        header.Write(info, {});
        std::vector<uint8_t> world = gametest::BuildOlder(182);
        const auto lowest = [&world](size_t at) {
            for (int i = 0; i < 4; ++i)
                world[at + i] = i == 3 ? 0x80 : 0;
        };
        lowest(4);
        const std::vector<uint8_t> old = gametest::Bytes().I32(182).I32(2).I32(0).I32(2).I32(0).I32(2).I32(2).v;
        const auto at = std::search(world.begin(), world.end(), old.begin(), old.end());
        ASSERT_NE(at, world.end());
        lowest(static_cast<size_t>(at - world.begin()) + 20);
        seeds.push_back({"regressions",
                         "lowest_level_number",
                         {std::string(info.Bytes().begin(), info.Bytes().end()), savedslot::TakeSlot().profile,
                          std::string(world.begin(), world.end())}});
    }

    const char* out = std::getenv("QM_WRITE_SLOT_SEEDS");
    for (const Seed& seed : seeds)
    {
        SCOPED_TRACE(seed.name);
        const std::string packed = savedslot::Pack(seed.files);
        const std::vector<uint8_t> bytes(packed.begin(), packed.end());
        const savedslot::SlotFiles unpacked = savedslot::Unpack(bytes.data(), bytes.size());
        EXPECT_EQ(unpacked.info, seed.files.info);
        EXPECT_EQ(unpacked.profile, seed.files.profile);
        EXPECT_EQ(unpacked.world, seed.files.world);

        // The last run's save is written before its folder is replaced.
        game->WaitForSaves();
        savedslot::PutSlot(unpacked);
        const savedslot::Outcome outcome = savedslot::Continue(*game, 3);
        if (seed.folder == "corpus")
        {
            EXPECT_EQ(outcome, savedslot::Outcome::kContinued);
        }
        else
        {
            EXPECT_NE(outcome, savedslot::Outcome::kLost);
        }
        if (out)
            savedslot::WriteFile(std::filesystem::path(out) / seed.folder / "saved_slot" / seed.name, packed);
    }
}
