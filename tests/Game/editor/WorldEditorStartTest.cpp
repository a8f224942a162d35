// The world editor's start and its loaders: the world it makes with its switches and layers, the
// resources of the game and a mod with their titles, groups and the index kept across reloads,
// the animations, sounds and planets (whose documents keep what they held), the game's own names,
// the equipment skins, the area files it loads and those it refuses, and a start on the shipped
// data.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "core/Color3i.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "framework/engBaseObject.h"
#include "framework/engImage.h"
#include "framework/layout/engLayout.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
// Covers the two kinds of title: iron and coal name a text key between percent signs, while stone
// has a plain word. Only iron carries a build value, which the index has to pass on.
constexpr const char* kBaseResources = R"(<resources name="base">
    <resource name="iron" title="%iron_bar%" file="gfx/iron" build="ore"/>
    <resource name="coal" title="%coal%" file="gfx/coal"/>
    <resource name="stone" title="stone" file="gfx/stone"/>
</resources>)";

// Runs the editor's loaders on files written into a temporary directory, which becomes the working
// directory because the loaders use relative paths such as "data/blocks.xml". A test either calls
// Start for the whole sequence or takes a bare editor from MakeEditor and calls single loaders.
// Loading fills the editor's lists, and it also touches process-wide state: the current world,
// several singletons, the layer flags and the open mod. TearDown undoes that in a fixed order,
// with the editor first.
class WorldEditorStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        // Remembered before the switch, so that TearDown can leave the temporary directory again.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        // The mod list and the open mod belong to the process and not to an editor, so they are
        // cleared before and after each test.
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
    }
    void TearDown() override
    {
        // The editor goes first, while the singletons and the engine it may use still exist. Its
        // release must also reset CurrentWorld, which would otherwise point to a world that is
        // gone.
        editor = nullptr;
        EXPECT_EQ(CurrentWorld, nullptr) << "the editor lets go of the current world";
        LevelPrism::ReleaseInstance();
        // The renderer is not released like its neighbours, so the layers that Start switched off
        // have to be restored here.
        Render::Instance()->ResetLayerFlags();
        Frustum::ReleaseInstance();
        Config::ReleaseInstance();
        Reciper::ReleaseInstance();
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        // Must happen before the fixture is destroyed, because the temporary directory is removed
        // with it and some systems refuse to delete the current directory.
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // An editor with a world of its own that is not started.
    WorldEditor& MakeEditor()
    {
        // Skips Start, so none of the tables are read and a test sees only what the loaders it
        // calls have done. The world is made current by hand; releasing the editor clears that
        // again.
        editor = new WorldEditor();
        editor->world = new World();
        editor->world->SetEditorWorld(true);
        CurrentWorld = editor->world.Get();
        return *editor;
    }
    // Writes an entry as "iron=Iron bar", or as the bare name if it has no title, so one
    // comparison covers names, titles and order.
    static std::vector<std::string> Names(const std::vector<Editor::SimpleResourceData>& entries)
    {
        std::vector<std::string> names;
        for (const Editor::SimpleResourceData& entry : entries)
            names.push_back(entry.name + (entry.title.empty() ? "" : "=" + entry.title));
        return names;
    }
    // Serves the animation and sound lists alike, since it needs nothing of a record but its name.
    template <class Record>
    static std::vector<std::string> RecordNames(const std::vector<Record>& records)
    {
        std::vector<std::string> names;
        for (const Record& record : records)
            names.push_back(record.name);
        return names;
    }

    FakeImageEngine engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};

TEST_F(WorldEditorStartTest, StartMakesTheEditorsWorldSwitchesOffWhatItDoesNotUseAndReadsItsTables)
{
    // A layout with the single button "copy" is enough to show that the file was read and its
    // objects can be found.
    dir.Write("Layouts/ui_editor_segment.xml",
              R"(<root size="40|20"><obj class="button" name="copy" var="copy" size="20|20"/></root>)");
    dir.Write("data/world.xml", R"(<world><param name="daytime" value="7"/></world>)");
    dir.Write("data/voduv_resources.xml", kBaseResources);
    // The first line is the header. The row below it becomes one record, and its third column,
    // "steel", is read back as the male skin.
    dir.Write("data/equip_skins.csv", "kind;first;second\ntorso;iron;steel\n");
    dir.Write("lang/tech_locale.csv", "key;english\nforge;The forge\n");
    // Released beforehand, so an instance found after Start must have been made by it and not by
    // an earlier test.
    Frustum::ReleaseInstance();
    editor = new WorldEditor();
    editor->Start();

    ASSERT_NE(editor->segmentLayout, nullptr);
    EXPECT_NE(editor->segmentLayout->FindObject("copy"), nullptr) << "the segment buttons' layout is loaded";
    ASSERT_NE(Config::InstanceIfExists(), nullptr);
    ASSERT_TRUE(editor->world);
    World& world = *editor->world;
    // Compared by address: the global pointer must lead to the very world that the editor holds.
    EXPECT_EQ(CurrentWorld, &world) << "every subsystem that asks gets the editor's world";
    EXPECT_TRUE(world.IsShowGrid());
    EXPECT_TRUE(world.IsEditorWorld());
    EXPECT_EQ(world.GetWidth(), 30);
    EXPECT_EQ(world.GetHeight(), 30);
    // A new grid's cells are hidden: under fog of war a painted cell below the horizon showed
    // black, and the camera was held over the grid.
    EXPECT_FALSE(world.IsFogOfWar());
    EXPECT_EQ(world.GetLightAtCell(CellPos{4, 25}, CellFlags::kHidden, -1), Color3i(255, 255, 255));
    EXPECT_EQ(editor->levelName, "unknown");
    EXPECT_NE(Frustum::InstanceIfExists(), nullptr) << "the grid comes with a view of its own";
    EXPECT_NE(Water::FindFor(world), nullptr);
    EXPECT_FALSE(world.GetResources().empty()) << "the world holds the game's resource definitions";

    // The loop checks both directions: each layer in the set is switched off, and each layer
    // outside it is still on.
    const std::set<int32_t> disabled = {13, 14, 73, 78, 79, 80, 83, 95, 96, 97, 98};
    for (int32_t layer = 0; layer < Render::kLayerCount; ++layer)
        EXPECT_EQ(Render::Instance()->IsLayerDisabled(layer), disabled.count(layer) != 0) << "layer " << layer;

    // No resource texts were written for this test, so the titles are empty and the names stand
    // alone, in the order of the file.
    EXPECT_EQ(Names(editor->brushResources), (std::vector<std::string>{"iron", "coal", "stone"}));
    ASSERT_EQ(editor->equipSkins.size(), 2u);
    // Because of this leading record the first row of the table is found at position 1, and one
    // row gives a size of 2.
    EXPECT_EQ(editor->equipSkins[0].equipType, "") << "the list starts with the empty record";
    EXPECT_EQ(editor->equipSkins[1].maleSkin, "steel");
    std::string title;
    // Tech texts are looked up by the hash of their key, and the text comes back through the
    // second argument.
    EXPECT_TRUE(Reciper::TechText(HashName("forge"), title));
    EXPECT_EQ(title, "The forge");
}

TEST_F(WorldEditorStartTest, ResourcesComeFromTheGameAndTheOpenModWithTheirEnglishTitles)
{
    dir.Write("data/voduv_resources.xml", kBaseResources);
    // The English column is found by its heading: it is the third here and the second in the mod's
    // file. Coal has no Russian text, which must not shift its English one.
    dir.Write("lang/voduv_resources.csv", "key;russian;english\niron_bar;Железо;Iron bar\ncoal;;Coal\n");
    dir.Write("mods/lamps/data/voduv_resources.xml",
              R"(<resources><resource name="lamp" title="%lamp%" file="%mod%/gfx/lamp"/></resources>)");
    // The mod also gives a text for "coal", a resource it does not define itself, to show that its
    // texts apply to the game's resources too.
    dir.Write("mods/lamps/lang/voduv_resources.csv", "key;english\nlamp;Lamp\ncoal;Black coal\n");
    // The files hold no real picture; with the fake engine it is enough that they exist. The
    // resource names the path without ".png", and coal gets no file on purpose.
    dir.Write("gfx/iron.png", "x");
    dir.Write("mods/lamps/gfx/lamp.png", "x");

    // No mod open: the mod's sources are the game's, merged onto themselves one element per name.
    WorldEditor& e = MakeEditor();
    e.LoadResources();
    // Three entries and not six: with no mod open the same file is read for both sides and merged
    // by name.
    EXPECT_EQ(Names(e.brushResources), (std::vector<std::string>{"iron=Iron bar", "coal=Coal", "stone"}));
    ASSERT_NE(e.brushResources[0].icon, nullptr);
    EXPECT_TRUE(e.brushResources[0].icon->IsLoaded());
    // The icon object exists even without a picture, so it can be asked whether it is loaded.
    EXPECT_FALSE(e.brushResources[1].icon->IsLoaded()) << "a picture that is missing leaves the icon empty";
    EXPECT_EQ(e.resourceIndex.Find("iron").title, "Iron bar");
    EXPECT_EQ(e.resourceIndex.Find("iron").build, "ore");

    // The same editor loads again, so the lists must be replaced and the titles in the index
    // brought up to date.
    WorldEditor::SetOpenMod("lamps");
    e.LoadResources();
    EXPECT_EQ(Names(e.brushResources),
              (std::vector<std::string>{"iron=Iron bar", "coal=Black coal", "stone", "lamp=Lamp"}))
        << "the mod's texts come after the game's and win";
    // Position 3, behind the game's three: the merged list keeps the game's order and adds the
    // mod's new names at the end.
    EXPECT_EQ(e.brushResources[3].mod, "lamps");
    EXPECT_TRUE(e.brushResources[3].icon->IsLoaded()) << "the mod's picture path is expanded";
    EXPECT_EQ(e.resourceIndex.Find("coal").title, "Black coal");
    // Groups by mod, descending: the mod's first, the game's own last; each by English title.
    ASSERT_EQ(e.resourceGroups.size(), 2u);
    // The key is the mod's name, and "lamps" sorts before the empty name of the game because the
    // order is descending.
    EXPECT_EQ(e.resourceGroups[0].first, "lamps");
    EXPECT_EQ(e.resourceGroups[1].first, "");
    // Within a group the titles ascend: stone has none and the empty text comes first, followed by
    // "Black coal" and "Iron bar".
    EXPECT_EQ(Names(e.resourceGroups[1].second),
              (std::vector<std::string>{"stone", "coal=Black coal", "iron=Iron bar"}));
}

TEST_F(WorldEditorStartTest, AReloadKeepsTheIndexOfNamesItNoLongerProvides)
{
    dir.Write("data/voduv_resources.xml", kBaseResources);
    WorldEditor& e = MakeEditor();
    e.ReloadItemData();
    // The index maps a name to its position in the entries. The position is noted here to check
    // that it does not move when the name disappears from the files.
    const size_t coal = e.resourceIndex.positions.at("coal");
    // The second file drops iron and coal, changes the title key of stone and adds gold, which
    // gives one case of each kind for the index to handle.
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone" title="rock"/>
        <resource name="gold" title="gold"/></resources>)");
    e.ReloadItemData();
    // The list follows the files and has two names, while the index still knows all four: the
    // three from before and gold.
    EXPECT_EQ(Names(e.brushResources), (std::vector<std::string>{"stone", "gold"}));
    EXPECT_EQ(e.resourceIndex.Find("coal").name, "coal") << "the index answers with its last entry";
    EXPECT_EQ(e.resourceIndex.positions.at("coal"), coal);
    EXPECT_EQ(e.resourceIndex.Find("stone").titleKey, "rock") << "an entry of the same name is updated";
    EXPECT_EQ(e.resourceIndex.entries.size(), 4u) << "a new name is added";
    // The groups are built from the current list and not from the index, so a name that is gone
    // must not show up in them.
    for (const auto& group : e.resourceGroups)
        for (const Editor::SimpleResourceData& entry : group.second)
            EXPECT_NE(entry.name, "coal");
    // A missing file leaves the lists empty and the index as it was.
    std::filesystem::remove("data/voduv_resources.xml");
    e.ReloadItemData();
    // The lists are emptied on a failed read, so nothing stale is offered, while the index can
    // still answer for old names.
    EXPECT_TRUE(e.brushResources.empty());
    EXPECT_TRUE(e.resourceGroups.empty());
    EXPECT_EQ(e.resourceIndex.entries.size(), 4u);
}

TEST_F(WorldEditorStartTest, AnimationsAndSoundsOfTheModAndMergedSortedByName)
{
    dir.Write("data/voduv_resources.xml", kBaseResources);
    // An animation is named by its tag and a sound by its "name" attribute. Both files are written
    // out of order, so a sorted result cannot come from the file order.
    dir.Write("data/SpineAnimations.xml", R"(<animations><zeta path="z"/><alpha path="a"/></animations>)");
    dir.Write("data/sounds.xml",
              R"(<sounds><sound name="step" file="s.ogg"/><sound name="axe" file="a.ogg"/></sounds>)");
    dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
    dir.Write("mods/lamps/data/SpineAnimations.xml", R"(<animations><mid path="m"/></animations>)");
    dir.Write("mods/lamps/data/sounds.xml", R"(<sounds><sound name="hum" file="h.ogg"/></sounds>)");
    WorldEditor& e = MakeEditor();
    WorldEditor::SetOpenMod("lamps");
    e.LoadAnimations();
    e.LoadSounds();
    EXPECT_EQ(RecordNames(e.modAnimations), (std::vector<std::string>{"mid"}));
    // Two names from the game and one from the mod are merged and then sorted, so "mid" lands
    // between the game's two.
    EXPECT_EQ(RecordNames(e.allAnimations), (std::vector<std::string>{"alpha", "mid", "zeta"}));
    EXPECT_EQ(RecordNames(e.modSounds), (std::vector<std::string>{"hum"}));
    EXPECT_EQ(RecordNames(e.allSounds), (std::vector<std::string>{"axe", "hum", "step"}));
    EXPECT_EQ(e.modSounds[0].pak, "") << "the open mod's list shows no package";
    EXPECT_EQ(e.allSounds[0].pak, "base") << "the merged list tells each sound's package";
    // The lists are made anew at every load.
    e.LoadAnimations();
    // Still three and not six: a second load does not append to the first.
    EXPECT_EQ(e.allAnimations.size(), 3u);
    // No mod open: the mod's lists are the game's.
    WorldEditor::SetOpenMod("");
    e.LoadAnimations();
    e.LoadSounds();
    // Both lists now come from the same files, and merging them onto themselves must not double a
    // name.
    EXPECT_EQ(RecordNames(e.modAnimations), (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(RecordNames(e.allSounds), (std::vector<std::string>{"axe", "step"}));
    // A missing file empties the list, with no entry kept from the load before.
    std::filesystem::remove("data/SpineAnimations.xml");
    e.LoadAnimations();
    EXPECT_TRUE(e.allAnimations.empty());
}

TEST_F(WorldEditorStartTest, PlanetDocumentsKeepWhatTheyHeldAndTheGamesOwnNamesAreListed)
{
    dir.Write("data/voduv_resources.xml", kBaseResources);
    // Greenvale gives its id, while ash gives neither an id nor a landscape, so the values found
    // for ash below are filled in by the loader.
    dir.Write("data/templates.xml", R"(<templates><planets><planet id="1" name="greenvale"/>
        <planet name="ash" show="false"/></planets></templates>)");
    dir.Write("data/blocks.xml", R"(<blocks><block name="dirt"/><block name="rock"/></blocks>)");
    dir.Write("data/items.xml", R"(<items><item name="door"/></items>)");
    dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
    dir.Write("mods/lamps/data/templates.xml", R"(<templates><planets><planet name="glow"/></planets></templates>)");
    dir.Write("mods/lamps/data/blocks.xml", R"(<blocks><block name="lamp_block"/></blocks>)");
    WorldEditor& e = MakeEditor();
    WorldEditor::SetOpenMod("lamps");
    e.LoadPlanets();
    // The mod's list holds only its own "glow"; the full list holds greenvale, ash and glow.
    EXPECT_EQ(e.modPlanets.size(), 1u);
    ASSERT_EQ(e.allPlanets.size(), 3u);
    EXPECT_EQ(e.allPlanets[0].name, HashString("greenvale"));
    // Ash has no id in the file and gets 2 here, next to greenvale's 1.
    EXPECT_EQ(e.allPlanets[1].id, 2);
    EXPECT_FALSE(e.allPlanets[1].show);
    EXPECT_EQ(e.allPlanets[1].landscape, String("hills"));
    // The mod's "lamp_block" is left out even with the mod open. These are the names that
    // IsNameFreeInGame compares a new name with.
    EXPECT_EQ(e.baseBlockNames, (std::vector<std::string>{"dirt", "rock"})) << "without the mod's blocks";
    EXPECT_EQ(e.baseItemNames, (std::vector<std::string>{"door"}));

    // A planet the files no longer hold stays: the documents are applied onto, not emptied.
    dir.Write("data/templates.xml", R"(<templates><planets><planet id="1" name="greenvale"/></planets></templates>)");
    // Ash is missing from the file now, yet three planets remain, because the new content is laid
    // over the document already held.
    e.LoadPlanets();
    EXPECT_EQ(e.allPlanets.size(), 3u) << "a reload applies the same planets onto themselves";
    std::filesystem::remove("data/blocks.xml");
    e.LoadPlanets();
    // The block names behave the other way round: they are read afresh, so a missing file empties
    // them while the planets stay.
    EXPECT_TRUE(e.baseBlockNames.empty());
    EXPECT_EQ(e.allPlanets.size(), 3u);
}

TEST_F(WorldEditorStartTest, AreasLoadIntoTheWorldAndAFailedLoadKeepsWhatItHeld)
{
    WorldEditor& e = MakeEditor();
    World& world = *e.world;
    // The saved area has a size and a start cell that differ from what the world is given next, so
    // it is clear later which of the two it holds.
    world.Resize(6, 4);
    world.SetStartCell(CellPos{2, 1});
    std::filesystem::create_directories("levels");
    ASSERT_TRUE(world.SaveToFile("levels/room.map"));
    // The length is given because the text contains zero bytes: 4 leading bytes and the 7 letters
    // of "garbage" make 11. Without it the string would end after the second byte.
    dir.Write("levels/bad.map", std::string("\x10\x02\x00\x00garbage", 11));

    // Size 9 by 9, a marked cell and a level name make up the state that each refused load must
    // leave alone.
    world.Resize(9, 9);
    world.GetCell(5, 5)->back = 2;
    e.levelName = "mine";
    // The names stand for a missing file, broken content, a path that climbs out of the folder, an
    // absolute path and an empty name. The third would lead back to the valid room.map, so it is
    // refused for its form and not for what it finds.
    for (const char* name : {"none.map", "bad.map", "../levels/room.map", "/levels/room.map", ""})
    {
        EXPECT_FALSE(e.LoadArea(name)) << name;
        EXPECT_EQ(world.GetWidth(), 9) << name;
        EXPECT_EQ(world.GetCell(5, 5)->back, 2) << name << ": the world keeps its content";
        EXPECT_EQ(e.levelName, "mine") << name;
        EXPECT_FALSE(e.levelLoaded) << name;
    }
    // The same editor loads a good file after five failures, so a refusal must leave nothing
    // behind that blocks the next load.
    ASSERT_TRUE(e.LoadArea("room.map"));
    EXPECT_TRUE(e.levelLoaded);
    EXPECT_EQ(e.levelName, "room.map");
    EXPECT_EQ(world.GetWidth(), 6);
    EXPECT_EQ(world.GetHeight(), 4);
    EXPECT_EQ(world.GetStartCell(), (CellPos{2, 1}));
    EXPECT_TRUE(world.GetVariables().Has(HashString("min_radius_from_start")))
        << "an area without placement properties gets the defaults";

    // A mod's areas come from its own folder.
    dir.Write("mods/lamps/levels/hall.map", testsupport::ReadFile("levels/room.map"));
    WorldEditor::SetOpenMod("lamps");
    // There is no falling back on the game's folder: room.map still lies in "levels" but is not
    // found while the mod is open.
    EXPECT_FALSE(e.LoadArea("room.map"));
    EXPECT_TRUE(e.LoadArea("hall.map"));
    EXPECT_EQ(e.levelName, "hall.map");
}

TEST_F(WorldEditorStartTest, TheEditorStartsOnTheShippedData)
{
    // The variable must point to the source tree. Without it the test fails and is not skipped.
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The shipped content takes the place of the temporary directory; TearDown restores the
    // earlier working directory in either case.
    std::filesystem::current_path(std::filesystem::path(source) / "content");
    editor = new WorldEditor();
    editor->Start();
    ASSERT_NE(editor->segmentLayout, nullptr);
    // These are the buttons the shipped layout must contain under exactly these names.
    for (const char* button : {"copy", "del", "up1", "down1", "up2", "down2"})
        EXPECT_NE(editor->segmentLayout->FindObject(button), nullptr) << button;
    // Lower bounds and non-empty checks are used, so the shipped data can grow without breaking
    // the test.
    EXPECT_GE(editor->brushResources.size(), 10u);
    EXPECT_EQ(editor->resourceIndex.Find("stone").name, "stone");
    EXPECT_FALSE(editor->allAnimations.empty());
    EXPECT_FALSE(editor->allSounds.empty());
    EXPECT_FALSE(editor->allPlanets.empty());
    EXPECT_FALSE(editor->baseBlockNames.empty());
    EXPECT_FALSE(editor->baseItemNames.empty());
    // Two means the leading empty record and at least one row of the table.
    EXPECT_GE(editor->equipSkins.size(), 2u);
    EXPECT_FALSE(editor->techTexts.empty());
    // The tech trees are loaded by a call of their own, after Start has filled the tech texts.
    editor->LoadTechTrees();
    EXPECT_FALSE(editor->techTrees.empty());
}
} // namespace
