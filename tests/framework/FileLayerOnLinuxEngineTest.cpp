// Framework folder and file operations on the real Linux engine: what they change is what the
// engine reports at once, whatever the letter case; packs stay as they are; and files another
// program adds are found within a frame.
#include "Tarnex/portable/Portable.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "tests/framework/LinuxEngineFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using FileLayerTest = LinuxEngineFixture;

TEST_F(FileLayerTest, FoldersMadeAndRemovedAreReportedAtOnce)
{
    // On disk before the engine first looks, in the letter case a player's files may have.
    work.Dir().Write("Old/A/B/c.txt", "c");
    work.Dir().Write("Old/d.txt", "d");
    engFileSys* files = engFileSys::Instance();

    // Each step asks the engine before and after, so that its kept listings are in use.
    EXPECT_FALSE(files->IsFileExist(u"saves/slot1"));
    EXPECT_EQ(FileUtils::MakeDir(u"Saves"), 0) << "a folder the pack also has is made on disk";
    EXPECT_TRUE(fs::is_directory(Disk("saves"))) << "the engine lower-cases the paths it makes";
    EXPECT_EQ(FileUtils::MakeDir(u"saves/Slot1"), 0);
    EXPECT_TRUE(files->IsFileExist(u"SAVES/slot1"));
    EXPECT_NE(FileUtils::MakeDir(u"saves/slot1"), 0) << "it exists now";
    EXPECT_NE(FileUtils::MakeDir(u"missing/parent"), 0) << "the parent must exist";
    EXPECT_FALSE(files->IsFileExist(u"missing"));

    {
        engFile save(std::u16string(u"saves/slot1/game.sav"), engFile::kWrite);
        ASSERT_TRUE(save.Write("g", 1));
        ASSERT_TRUE(save.Close());
    }
    EXPECT_TRUE(files->IsFileExist(u"saves/slot1/game.sav"));
    FileUtils::RemoveDirectory(u"saves/slot1", false);
    EXPECT_FALSE(files->IsFileExist(u"saves/slot1"));
    EXPECT_FALSE(fs::exists(Disk("saves/slot1")));

    // A tree goes whole, whatever the letter case of its names.
    EXPECT_TRUE(files->IsFileExist(u"old/a/b/c.txt"));
    FileUtils::RemoveDirectory(u"OLD", true);
    EXPECT_FALSE(fs::exists(Disk("Old")));
    EXPECT_FALSE(files->IsFileExist(u"old/a/b/c.txt"));
    EXPECT_FALSE(files->IsFileExist(u"old"));

    // The pack's entries under a removed folder's name stay.
    FileUtils::RemoveDirectory(u"saves", true);
    EXPECT_FALSE(fs::exists(Disk("saves")));
    EXPECT_TRUE(files->IsFileExist(u"saves/template.sav"));
}

TEST_F(FileLayerTest, TreesCopiedAreReportedAndLinksAreNeverFollowedOut)
{
    work.Dir().Write("Mods/Alpha/Data/items.xml", "i");
    work.Dir().Write("Outside/precious.txt", "keep");
    fs::create_directory_symlink(Disk("Outside"), Disk("Mods/Alpha/Linked"));
    fs::create_directory_symlink(Disk("Outside"), Disk("Shortcut"));
    engFileSys* files = engFileSys::Instance();

    EXPECT_FALSE(files->IsFileExist(u"backup/alpha/data/items.xml"));
    EXPECT_TRUE(FileUtils::CopyDirectory(u"mods/alpha", u"backup/alpha"));
    EXPECT_TRUE(files->IsFileExist(u"backup/alpha/data/items.xml"));
    EXPECT_EQ(work.Dir().Read("backup/alpha/data/items.xml"), "i");
    EXPECT_FALSE(files->IsFileExist(u"backup/alpha/linked")) << "a linked folder is not walked";

    FileUtils::RemoveDirectory(u"mods/alpha", true);
    EXPECT_FALSE(files->IsFileExist(u"mods/alpha"));
    EXPECT_EQ(work.Dir().Read("Outside/precious.txt"), "keep");

    // A link given as the folder itself goes as a link.
    EXPECT_TRUE(files->IsFileExist(u"shortcut/precious.txt"));
    FileUtils::RemoveDirectory(u"shortcut", true);
    EXPECT_FALSE(files->IsFileExist(u"shortcut"));
    EXPECT_FALSE(fs::is_symlink(Disk("Shortcut")));
    EXPECT_EQ(work.Dir().Read("Outside/precious.txt"), "keep");
    EXPECT_TRUE(files->IsFileExist(u"outside/precious.txt"));
}

TEST_F(FileLayerTest, CopiesOntoTheSameFileInAnotherSpellingAreRefused)
{
    work.Dir().Write("Config.txt", "settings");
    fs::create_symlink(Disk("Config.txt"), Disk("alias.txt"));
    engFileSys* files = engFileSys::Instance();
    EXPECT_FALSE(files->CopyFile(u"CONFIG.TXT", u"config.txt"));
    EXPECT_FALSE(files->CopyFile(u"config.txt", Utf8ToWideString(Disk("Config.txt"))));
    EXPECT_FALSE(files->MoveFile(u"alias.txt", u"config.txt")) << "one file through a link";
    EXPECT_EQ(work.Dir().Read("Config.txt"), "settings");
    EXPECT_TRUE(files->CopyFile(u"config.txt", u"copy.txt"));
    EXPECT_TRUE(files->IsFileExist(u"COPY.TXT"));
}

TEST_F(FileLayerTest, AFileAnotherProgramMakesIsFoundWithinAFrame)
{
    engFileSys* files = engFileSys::Instance();
    EXPECT_EQ(FileUtils::MakeDir(u"mods"), 0);
    EXPECT_FALSE(files->IsFileExist(u"mods/dropped/info.xml"));
    // A player drops a mod into the mods folder while the game runs.
    ASSERT_EQ(std::system("mkdir mods/Dropped && echo '<mod/>' > mods/Dropped/Info.xml"), 0);
    engine->Update();
    EXPECT_TRUE(files->IsFileExist(u"mods/dropped/info.xml"));
    EXPECT_EQ(files->FindFiles(std::u16string(u"mods/*"), 1), std::vector<std::u16string>{u"Dropped"});

    // And one it removes is gone within a frame too.
    ASSERT_EQ(std::system("rm -r mods/Dropped"), 0);
    engine->Update();
    EXPECT_FALSE(files->IsFileExist(u"mods/dropped"));
}

TEST_F(FileLayerTest, SavesReplaceFilesOnDiskWhateverTheLetterCaseOfTheirNames)
{
    work.Dir().Write("Saves/Slot1/Game1.SAV", "old");
    engFileSys* files = engFileSys::Instance();
    // Asked first, so that the engine's kept listings are in use.
    EXPECT_TRUE(files->IsFileExist(u"saves/slot1/game1.sav"));
    EXPECT_FALSE(files->IsFileExist(u"saves/slot1/game1.sav.bak"));

    const auto text = [](const char* bytes) {
        return [bytes](engFile& file) { return file.Write(bytes, static_cast<int>(std::strlen(bytes))); };
    };
    ASSERT_EQ(files->SaveReplacing(u"saves/slot1/game1.sav", text("new")), engFileSys::SaveResult::kSaved);
    EXPECT_EQ(work.Dir().Read("Saves/Slot1/Game1.SAV"), "new") << "the file keeps the spelling it has on disk";
    EXPECT_EQ(work.Dir().Read("Saves/Slot1/game1.sav.bak"), "old");
    EXPECT_TRUE(files->IsFileExist(u"saves/slot1/game1.sav.bak")) << "reported at once";
    EXPECT_FALSE(files->IsFileExist(u"saves/slot1/game1.sav.tmp"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Disk("Saves/Slot1")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Game1.SAV", "game1.sav.bak"}));

    // A file that only a pack holds is saved on disk, in the folder as the disk spells it.
    ASSERT_EQ(files->SaveReplacing(u"saves/template.sav", text("mine")), engFileSys::SaveResult::kSaved);
    EXPECT_EQ(work.Dir().Read("Saves/template.sav"), "mine");
    EXPECT_FALSE(fs::exists(Disk("Saves/template.sav.bak"))) << "the pack's file is not the disk's old file";

    // The engine refuses a replace of a file by itself, in any spelling, and missing names.
    work.Dir().Write("one.sav", "one");
    EXPECT_FALSE(engine->ReplaceFile(u"ONE.sav", u"one.sav", nullptr));
    EXPECT_FALSE(engine->ReplaceFile(u"one.sav.tmp", u"one.sav", u"One.Sav"));
    EXPECT_FALSE(engine->ReplaceFile(nullptr, u"one.sav", nullptr));
    EXPECT_FALSE(engine->ReplaceFile(u"one.sav", nullptr, nullptr));
    EXPECT_FALSE(engine->ReplaceFile(u"missing.tmp", u"one.sav", u"one.sav.bak"));
    EXPECT_EQ(work.Dir().Read("one.sav"), "one");
    EXPECT_FALSE(fs::exists(Disk("one.sav.bak")));
}
