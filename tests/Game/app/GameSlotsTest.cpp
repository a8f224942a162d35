// Save-slot housekeeping: the saves folder's backup once per save version, the move of an old
// world file into a free slot, and the mods check before a slot is continued.
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/ModSystem.h"
#include "framework/engFile.h"
#include "tests/Game/app/FolderGameTest.h"
#include "tests/Game/app/WorldFileFixture.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/TempDir.h"

#include <filesystem>

namespace
{
class SlotsTest : public gametest::FolderGameTest
{
protected:
    bool Exists(const std::string& relative) const { return std::filesystem::exists(dir / relative); }
    // A slot header naming the mods.
    void Header(int32_t slot, const std::vector<std::pair<uint64_t, String>>& mods)
    {
        GameSaveHeader header;
        header.gameKind = 2;
        testsupport::MemoryByteStream bytes;
        header.Write(bytes, mods);
        dir.Write("user/saves/slot" + std::to_string(slot) + "/info",
                  std::string(bytes.Bytes().begin(), bytes.Bytes().end()));
    }
    void EnableMods(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            dir.Write("mods/" + name + "/data/voduv_resources.xml", "<resources/>");
        ModSystem::ClearModList();
    }
};
} // namespace

TEST_F(SlotsTest, TheSavesFolderIsCopiedOncePerSaveVersion)
{
    Game* game = PlayingGame();
    dir.Write("user/saves/slot0/info", "one");
    game->BackupSaves();
    EXPECT_EQ(dir.Read("user/saves_backup/532/slot0/info"), "one");
    EXPECT_EQ(Profile::Instance()->GetSaveVersion(), 532);
    // The profile records the version: no second copy.
    dir.Write("user/saves/slot0/info", "two");
    game->BackupSaves();
    EXPECT_EQ(dir.Read("user/saves_backup/532/slot0/info"), "one");
    // An existing backup folder is kept, but the profile is saved.
    Profile::Instance()->SetSaveVersion(531);
    game->BackupSaves();
    EXPECT_EQ(dir.Read("user/saves_backup/532/slot0/info"), "one");
    EXPECT_EQ(Profile::Instance()->GetSaveVersion(), 532);
}

TEST_F(SlotsTest, AnOldWorldFileMovesIntoTheFirstFreeSlotWithAHeader)
{
    Game* game = PlayingGame();
    Header(0, {});
    const std::vector<uint8_t> world = gametest::Build(gametest::WorldFile());
    dir.Write("user/saves/game1.sav", std::string(world.begin(), world.end()));
    game->ConvertOldSaves();
    EXPECT_FALSE(Exists("user/saves/game1.sav"));
    EXPECT_EQ(dir.Read("user/saves/slot1/game1.sav"), std::string(world.begin(), world.end()));
    engFile info(dir / "user/saves/slot1/info", engFile::kReadAll);
    GameSaveHeader header;
    ASSERT_TRUE(header.Read(info));
    EXPECT_FLOAT_EQ(header.playTime, 321.5f);
}

TEST_F(SlotsTest, AnOldWorldFileStaysWhenEverySlotIsTaken)
{
    Game* game = PlayingGame();
    for (int32_t slot = 0; slot < GameSaves::kSlotCount; ++slot)
        Header(slot, {});
    dir.Write("user/saves/game1.sav", "old");
    game->ConvertOldSaves();
    EXPECT_EQ(dir.Read("user/saves/game1.sav"), "old");
}

TEST_F(SlotsTest, ASaveLoadsDirectlyOnlyWithTheSameModsEnabled)
{
    struct Case
    {
        std::vector<std::pair<uint64_t, String>> saved;
        std::vector<std::string> enabled;
        bool direct;
    };
    const std::vector<Case> cases = {
        {{{1, String("alpha")}, {2, String("beta")}}, {"beta", "alpha"}, true},
        {{{1, String("alpha")}, {2, String("beta")}}, {"alpha"}, false},
        {{{1, String("alpha")}, {2, String("beta")}}, {"alpha", "beta", "gamma"}, false},
        {{}, {}, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index++);
        std::filesystem::remove_all(dir / "mods");
        EnableMods(c.enabled);
        Game* game = PlayingGame();
        Profile::Instance()->SetCurrentSlot(0);
        Header(0, c.saved);
        int answers = 0;
        game->LoadWithMods([&](bool load) { answers += load ? 1 : 100; });
        EXPECT_EQ(answers, c.direct ? 1 : 0);
        if (!c.direct)
        {
            // Asked only over an active dialog.
            Ref<Dialog> dialog(new Dialog(String("menu")));
            dialog->SetShown(true);
            game->LoadWithMods([&](bool load) { answers += load ? 1 : 100; });
            EXPECT_EQ(game->GetWindowRequests().back(), "mess_load_with_mods");
            game->AnswerLoadWithMods(false);
            EXPECT_EQ(answers, 100);
        }
    }
}

TEST_F(SlotsTest, ANoSlotCheckAnswersNothing)
{
    Game* game = PlayingGame();
    Profile::Instance()->SetCurrentSlot(3);
    int answers = 0;
    game->LoadWithMods([&](bool) { ++answers; });
    EXPECT_EQ(answers, 0);
}
