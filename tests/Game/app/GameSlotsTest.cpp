// Save-slot housekeeping: the saves folder's backup once per save version, the move of an old
// world file into a free slot, the mods check before a slot is continued, and the profile read
// back with its starting bestiary.
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/menus/ModListDialog.h"
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/SaveVersion.h"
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
    void SetUp() override
    {
        FolderGameTest::SetUp();
        // The slot folders are numbered from 1 already.
        dir.Write("user/saves/slot_numbers", "done\n");
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(dir / relative); }
    // A slot header naming the mods.
    void Header(int32_t slot, const std::vector<std::pair<uint64_t, String>>& mods)
    {
        GameSaveHeader header;
        header.gameKind = 2;
        testsupport::MemoryByteStream bytes;
        header.Write(bytes, mods);
        dir.Write("user/saves/slot" + std::to_string(slot + 1) + "/info",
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
    const std::string backup = "user/saves_backup/" + std::to_string(SaveVersion::kCurrent) + "/slot0/info";
    dir.Write("user/saves/slot0/info", "one");
    game->BackupSaves();
    EXPECT_EQ(dir.Read(backup), "one");
    EXPECT_EQ(Profile::Instance()->GetSaveVersion(), SaveVersion::kCurrent);
    // The profile records the version: no second copy.
    dir.Write("user/saves/slot0/info", "two");
    game->BackupSaves();
    EXPECT_EQ(dir.Read(backup), "one");
    // An existing backup folder is kept, but the profile is saved.
    Profile::Instance()->SetSaveVersion(SaveVersion::kCurrent - 1);
    game->BackupSaves();
    EXPECT_EQ(dir.Read(backup), "one");
    EXPECT_EQ(Profile::Instance()->GetSaveVersion(), SaveVersion::kCurrent);
}

TEST_F(SlotsTest, AnOldWorldFileMovesIntoTheFirstFreeSlotWithAHeader)
{
    Game* game = PlayingGame();
    Header(0, {});
    const std::vector<uint8_t> world = gametest::Build(gametest::WorldFile());
    dir.Write("user/saves/game1.sav", std::string(world.begin(), world.end()));
    game->ConvertOldSaves();
    EXPECT_FALSE(Exists("user/saves/game1.sav"));
    // Slot index 1, the first free one, is the folder numbered 2.
    EXPECT_EQ(dir.Read("user/saves/slot2/game1.sav"), std::string(world.begin(), world.end()));
    engFile info(dir / "user/saves/slot2/info", engFile::kReadAll);
    GameSaveHeader header;
    ASSERT_TRUE(header.Read(info));
    EXPECT_FLOAT_EQ(header.playTime, 321.5f);
}

TEST_F(SlotsTest, AnOldWorldFileGoesToTheFreeSlotsOwnFolderThatTheProfileReaches)
{
    Game* game = PlayingGame();
    // Slot 0 is free and slot 1 holds a save that must stay as it is.
    Header(1, {});
    dir.Write("user/saves/slot2/game1.sav", "kept");
    const std::vector<uint8_t> world = gametest::Build(gametest::WorldFile());
    dir.Write("user/saves/game1.sav", std::string(world.begin(), world.end()));
    game->ConvertOldSaves();
    EXPECT_EQ(dir.Read("user/saves/slot2/game1.sav"), "kept");
    EXPECT_EQ(dir.Read("user/saves/slot1/game1.sav"), std::string(world.begin(), world.end()));
    // The profile's slot 0 (the slot window's first entry) now holds the converted world.
    EXPECT_TRUE(GameSaves::HasSlot(0));
    EXPECT_EQ(GameSaves::GetSlotFolder(0), dir / "user/saves/slot1/");
}

TEST_F(SlotsTest, TheSlotFoldersOfAnEarlierBuildGetTheirNumbersAtTheStart)
{
    Game* game = PlayingGame();
    std::filesystem::remove(dir / "user/saves/slot_numbers");
    // Slot index 0 and 1 as an earlier build kept them.
    dir.Write("user/saves/slot0/info", "first");
    dir.Write("user/saves/slot1/info", "second");
    game->ConvertOldSaves();
    EXPECT_FALSE(Exists("user/saves/slot0"));
    EXPECT_EQ(dir.Read("user/saves/slot1/info"), "first");
    EXPECT_EQ(dir.Read("user/saves/slot2/info"), "second");
    EXPECT_TRUE(GameSaves::HasSlot(0));
    EXPECT_TRUE(GameSaves::HasSlot(1));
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
        // The player's answer to the question.
        bool answer;
    };
    const std::vector<Case> cases = {
        {{{1, String("alpha")}, {2, String("beta")}}, {"beta", "alpha"}, true, false},
        {{{1, String("alpha")}, {2, String("beta")}}, {"alpha"}, false, false},
        {{{1, String("alpha")}, {2, String("beta")}}, {"alpha", "beta", "gamma"}, false, true},
        {{}, {}, true, false},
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
            // The save's mods beside the question, both children of the active dialog.
            ASSERT_EQ(dialog->GetChildCount(), 2u);
            auto* list = dynamic_cast<ModListDialog*>(dialog->GetChild(0));
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->IsBesideOther());
            EXPECT_FALSE(list->ShowsClose());
            ASSERT_EQ(list->GetGameMods().size(), c.saved.size());
            EXPECT_EQ(list->GetGameMods()[0].name, c.saved[0].second);
            EXPECT_EQ(list->GetGameMods()[0].id, c.saved[0].first);
            Dialog* question = dialog->GetChild(1);
            ASSERT_NE(dynamic_cast<FuncYesNoDialog*>(question), nullptr);
            question->SetResult(HashString(c.answer ? "ok" : "cancel"));
            dialog->Update(0.0f);
            EXPECT_EQ(answers, c.answer ? 1 : 100);
            dialog->Update(0.0f);
            EXPECT_EQ(dialog->GetChildCount(), 0u) << "the answer closes the list and the question";
            EXPECT_EQ(answers, c.answer ? 1 : 100) << "answered once";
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

TEST_F(SlotsTest, TheProfileReadsBackWhatItWroteAndTheBestiaryGetsTheStartingCreatures)
{
    Game* game = PlayingGame();
    // A first run: no file; the starting creatures, and the saves folder is backed up.
    dir.Write("user/saves/slot0/info", "one");
    game->LoadProfile();
    Profile* profile = Profile::Instance();
    EXPECT_EQ(profile->GetBestiaryCount(), 5u);
    for (const char* name : {"chicken", "sheep", "yak", "basilisk_pet", "catowl_pet"})
        EXPECT_TRUE(profile->HasBestiaryEntry(HashString(name).Hash())) << name;
    EXPECT_TRUE(Exists("user/saves_backup/" + std::to_string(SaveVersion::kCurrent) + "/slot0/info"));
    EXPECT_EQ(profile->AddBestiaryName("yak"), -1);
    EXPECT_EQ(profile->AddBestiaryName("troll"), 5);

    profile->SetCurrentSlot(3);
    profile->AddPlayTime(12.5f);
    profile->SetShopTotal(250);
    const std::vector<Profile::UsedArea> used{{"", "levels/cellar.map"}, {"moddy", "mods/moddy/levels/den.map"}};
    profile->SetUsedAreas(used);
    ASSERT_TRUE(profile->Save());
    const std::string written = dir.Read("user/saves/profile");

    // A new profile reads it back: a bestiary that is not empty gets only the two pets (which it
    // has); the version is current, so nothing is copied again.
    new Profile();
    // As a new run's game tells its profile the game's modes before the profile is read.
    Profile::Instance()->SetModeCount(GameModes::GetModes().size());
    std::filesystem::remove_all(dir / "user/saves_backup");
    game->LoadProfile();
    profile = Profile::Instance();
    EXPECT_EQ(profile->GetCurrentSlot(), 3);
    EXPECT_FLOAT_EQ(profile->GetTotalPlayTime(), 12.5f);
    EXPECT_EQ(profile->GetShopTotal(), 250);
    EXPECT_EQ(profile->GetUsedAreas(), used) << "the hand-made areas earlier worlds used";
    EXPECT_EQ(profile->GetSaveVersion(), SaveVersion::kCurrent);
    EXPECT_EQ(profile->GetBestiaryCount(), 6u);
    EXPECT_TRUE(profile->HasBestiaryEntry(HashString("troll").Hash()));
    EXPECT_FALSE(Exists("user/saves_backup/" + std::to_string(SaveVersion::kCurrent)));
    ASSERT_TRUE(profile->Save());
    EXPECT_EQ(dir.Read("user/saves/profile"), written);
}

TEST_F(SlotsTest, AnOlderProfileIsReadInItsLayoutAndADamagedOneKeepsWhatWasRead)
{
    const uint32_t mask = Profile::kGuardMask;
    // Version 300: the bestiary as name hashes, 4-byte ids, mode entries with their enabled
    // byte, no server list, recent games or skipped groups; section C as counted pairs.
    gametest::Bytes b;
    b.I32(300).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    b.I32(1).I32(12345).F32(7.0f).I32(40);
    const int32_t sectionB = static_cast<int32_t>(b.v.size());
    b.I32(static_cast<int32_t>(1u ^ mask)).I32(static_cast<int32_t>(mask)).I32(static_cast<int32_t>(4u ^ mask));
    b.I32(0).I32(1).I32(99).I32(1).I32(2).U8(1).U8(0).U8(0).U8(1);
    const int32_t sectionC = static_cast<int32_t>(b.v.size());
    b.I32(1).I32(5).I32(6);
    for (int i = 0; i < 4; ++i)
    {
        b.v[4 + i] = static_cast<uint8_t>(sectionB >> (8 * i));
        b.v[20 + i] = static_cast<uint8_t>(sectionC >> (8 * i));
    }
    {
        new Profile();
        testsupport::MemoryByteStream in(b.v);
        Profile::Instance()->Read(in);
        EXPECT_EQ(Profile::Instance()->GetSaveVersion(), 300);
        EXPECT_EQ(Profile::Instance()->GetBestiaryCount(), 0u);
        EXPECT_FLOAT_EQ(Profile::Instance()->GetTotalPlayTime(), 7.0f);
        EXPECT_EQ(Profile::Instance()->GetShopTotal(), 40);
        EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 4);
    }
    // Cut inside section A: the play time is read, the rest keeps its values.
    {
        new Profile();
        Profile::Instance()->SetCurrentSlot(2);
        std::vector<uint8_t> cut(b.v.begin(), b.v.begin() + 28 + 12);
        testsupport::MemoryByteStream in(cut);
        Profile::Instance()->Read(in);
        EXPECT_FLOAT_EQ(Profile::Instance()->GetTotalPlayTime(), 7.0f);
        EXPECT_EQ(Profile::Instance()->GetShopTotal(), 0);
        EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 2);
    }
    // A bestiary count beyond what the file holds ends step one at once.
    {
        new Profile();
        std::vector<uint8_t> huge = b.v;
        huge[28] = 0xFF;
        huge[29] = 0xFF;
        testsupport::MemoryByteStream in(huge);
        Profile::Instance()->Read(in);
        EXPECT_FLOAT_EQ(Profile::Instance()->GetTotalPlayTime(), 0.0f);
        EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 4);
    }
}
