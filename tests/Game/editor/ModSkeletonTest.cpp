// The new mod skeleton: the files of a new mod with the world templates off and on, their exact
// bytes, the chosen icon and preview pictures (also one that is its own destination), the names
// refused as folders and the existing mods never written over, and the new mod opened.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/ModSystem.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace
{
// CreateModSkeleton takes its templates from "data/editor" under the current directory. The
// fixture therefore copies the real ones from the source tree into a temporary folder, and the
// tests compare the new mod's files with these copies.
class ModSkeletonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        // Kept before the ASSERT below: when SetUp fails there, the test's body is skipped but
        // TearDown still runs and goes back to this folder.
        m_previous = std::filesystem::current_path();
        // The variable has to name the root of the source tree; without it there are no templates,
        // and each test of this fixture fails here.
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        // The recursive copy makes "data/editor" itself but not the folder above it.
        std::filesystem::create_directories(dir / "data");
        // Copied before the current directory changes, since a relative QM_SOURCE_DIR would lead
        // elsewhere afterwards.
        std::filesystem::copy(std::filesystem::path(source) / "content/data/editor", dir / "data/editor",
                              std::filesystem::copy_options::recursive);
        std::filesystem::current_path(dir.Path());
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
        editor = new WorldEditor();
    }
    void TearDown() override
    {
        // The editor's reference is dropped first, while the engine and the folder are still in
        // place.
        editor = nullptr;
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // Gives the least a new mod needs: its folder name and the English title, at index 1. The
    // title is "Lamps" for each name, and no pictures are chosen.
    static ModSystem::ModInfo Mod(const char* name)
    {
        ModSystem::ModInfo mod;
        mod.name = String(name);
        mod.titles[1] = String("Lamps");
        return mod;
    }
    // Every file under the folder, relative to it.
    static std::set<std::string> Files(const std::string& folder)
    {
        std::set<std::string> files;
        // The directory iterator throws for a folder that does not exist, so such a folder counts
        // as one without files.
        if (!std::filesystem::exists(folder))
            return files;
        // Only regular files are gathered, so an empty folder goes unnoticed. Paths are kept with
        // "/" on each platform, to match the names written in the tests.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
        return files;
    }

    // The engine's own file layer: a file opened for writing gets its missing folders.
    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};

// What a new mod holds without the world templates. The sets are compared whole, so a file too
// many fails as surely as one too few.
const std::set<std::string> kAlways = {
    "info.xml",
    "data/voduv_resources.xml",
    "data/recipes.xml",
    "data/blocks.xml",
    "data/items.xml",
    "gfx/item_icons/readme.txt",
    "gfx/blocks/readme.txt",
    "gfx/equip_skins/readme.txt",
    "levels/readme.txt",
    "sfx/readme.txt",
    "readme.txt",
    "data/creatures.xml",
    "lang/voduv_resources.csv",
    "lang/local.csv",
};

TEST_F(ModSkeletonTest, ANewModHoldsItsStarterFilesByteForByte)
{
    ASSERT_TRUE(editor->CreateModSkeleton(Mod("lamps"), false));
    EXPECT_EQ(Files("mods/lamps"), kAlways) << "no world templates without the option";

    // The length is given because the text ends in a zero byte that belongs to the file: 6 + 1 + 7
    // characters and the zero make 15. Built from the literal alone, the string would stop at 14.
    const std::string document("<root>\n</root>\0", 15);
    for (const char* file : {"data/voduv_resources.xml", "data/recipes.xml", "data/blocks.xml", "data/items.xml"})
        EXPECT_EQ(dir.Read(std::string("mods/lamps/") + file), document) << file;
    const struct
    {
        const char* file;
        const char* text;
        // Counts the closing zero byte as well: the first text has 40 characters and its file 41
        // bytes.
        size_t size;
    } readmes[] = {
        {"gfx/item_icons/readme.txt", "Folder for images of items in inventory.", 41},
        {"gfx/blocks/readme.txt", "Folder for images of game blocks.", 34},
        {"gfx/equip_skins/readme.txt", "Folder for images of dwarfs equip.", 35},
        {"levels/readme.txt", "Folder for level configs and rooms.", 36},
        {"sfx/readme.txt", "Folder for sound effects, music etc.", 37},
    };
    for (const auto& r : readmes)
    {
        const std::string bytes = dir.Read(std::string("mods/lamps/") + r.file);
        EXPECT_EQ(bytes.size(), r.size) << r.file;
        EXPECT_EQ(bytes, std::string(r.text) + std::string(1, '\0')) << r.file;
    }
    const std::string header =
        "key;russian;english;polish;german;french;italian;spanish;japanese;korean;chinese;chinese_t";
    // Guards the copy of the header in this test. Unlike the readme files, the tables end in CR LF
    // without a zero byte, so each is 92 bytes long.
    EXPECT_EQ(header.size(), 90u);
    for (const char* table : {"lang/voduv_resources.csv", "lang/local.csv"})
        EXPECT_EQ(dir.Read(std::string("mods/lamps/") + table), header + "\r\n") << table;
    // These two are copies of templates and must match them byte for byte, with no zero byte
    // added.
    EXPECT_EQ(dir.Read("mods/lamps/readme.txt"), dir.Read("data/editor/mod_readme.txt"));
    EXPECT_EQ(dir.Read("mods/lamps/data/creatures.xml"), dir.Read("data/editor/creatures.xml"));

    // The new mod is listed and open, and its (empty) data is what the editor shows.
    EXPECT_EQ(WorldEditor::GetOpenMod(), "lamps");
    // Scanned again so that the mod is found from what is on the disk.
    ModSystem::ScanMods();
    EXPECT_GE(ModSystem::FindMod(String("lamps")), 0);
    EXPECT_EQ(editor->modSources.ModName(), String("lamps"));
    EXPECT_EQ(editor->modSources.Packages().size(), 1u);
}

TEST_F(ModSkeletonTest, TheWorldTemplatesAndTheSkyFolderComeWithTheOption)
{
    ASSERT_TRUE(editor->CreateModSkeleton(Mod("planets"), true));
    // Starting from kAlways shows that the option only adds files and takes none away.
    std::set<std::string> expected = kAlways;
    for (const char* file : {"data/templates.xml", "levels/my_planet.xml", "data/wave.xml", "data/hlk_wave.xml"})
        expected.insert(file);
    // The pictures are read from the template folder and not named here, so a picture added there
    // needs no change in this test.
    for (const std::string& picture : Files("data/editor/bg"))
        expected.insert("gfx/bg/" + picture);
    // Files gives an empty set for a folder that is not there, and the loop above would then
    // expect nothing; this line makes sure there was something to copy.
    EXPECT_GE(Files("data/editor/bg").size(), 1u);
    EXPECT_EQ(Files("mods/planets"), expected);
    EXPECT_EQ(dir.Read("mods/planets/levels/my_planet.xml"), dir.Read("data/editor/my_planet.xml"));
    EXPECT_EQ(dir.Read("mods/planets/data/hlk_wave.xml"), dir.Read("data/editor/hlk_wave.xml"));
}

TEST_F(ModSkeletonTest, ChosenPicturesArriveAsIconAndPreview)
{
    // The names are chosen to be awkward, one with a space and one with two dots. Only what
    // follows the last dot is kept: "shot.v2.jpg" arrives as "preview.jpg".
    dir.Write("pics/my icon.png", "icon bytes");
    dir.Write("pics/shot.v2.jpg", "preview bytes");
    ModSystem::ModInfo mod = Mod("lamps");
    mod.iconPath = String("pics/my icon.png");
    mod.previewPath = String("pics/shot.v2.jpg");
    ASSERT_TRUE(editor->CreateModSkeleton(mod, false));
    EXPECT_EQ(dir.Read("mods/lamps/icon.png"), "icon bytes");
    EXPECT_EQ(dir.Read("mods/lamps/preview.jpg"), "preview bytes");

    // A picture named as its own destination is not copied onto itself (a new mod's folder does
    // not exist before, so there is nothing to copy either).
    mod = Mod("shop");
    mod.iconPath = String("mods/shop/icon.png");
    // An empty path means that no picture was chosen, and no preview file may appear for it.
    mod.previewPath = String();
    ASSERT_TRUE(editor->CreateModSkeleton(mod, false));
    EXPECT_FALSE(std::filesystem::exists("mods/shop/icon.png"));
    EXPECT_FALSE(std::filesystem::exists("mods/shop/preview.jpg"));
}

TEST_F(ModSkeletonTest, NamesThatAreNoPlainFolderAndExistingModsAreRefused)
{
    // The folder holds a single file and no "info.xml": that it exists is enough for the name to
    // be refused.
    dir.Write("mods/taken/data/blocks.xml", "<blocks><block name=\"mine\"/></blocks>");
    // An empty name or "." would put the files straight into "mods", and ".." into the current
    // directory. That is why the checks after the loop look for "info.xml" and
    // "data/voduv_resources.xml" there too.
    for (const char* name : {"", "/", "\\", "..", ".", "a/b", "..\\up", "tab\tname", "default", "taken"})
    {
        EXPECT_FALSE(editor->CreateModSkeleton(Mod(name), true)) << name;
        // A refused name must not be left behind as the open mod.
        EXPECT_EQ(WorldEditor::GetOpenMod(), "") << name;
    }
    EXPECT_EQ(Files("mods"), (std::set<std::string>{"taken/data/blocks.xml"})) << "nothing was written";
    EXPECT_FALSE(std::filesystem::exists("info.xml"));
    EXPECT_FALSE(std::filesystem::exists("data/voduv_resources.xml"));
}
} // namespace
