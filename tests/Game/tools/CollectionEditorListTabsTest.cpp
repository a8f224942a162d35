// The collection editor's table tabs driven headless: when they read their files again, "New" and
// the resource picker, removals, the slot and count clamps, "all" among planets, duplicate keys,
// short technology rows and levels outside the choices.
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/tools/CollectionEditor.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engBaseObject.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Stands in for the program around the editor. A test queues a name in picked and reads the names
// asked for from looked. Saving animations or sounds and reloading titles do nothing here, so a
// tab's effect shows only in the editor's own lists and files.
class TableHost : public ICollectionEditorHost
{
public:
    explicit TableHost(std::string mod) : m_mod(std::move(mod))
    {
        m_sources.FindPackages(String(m_mod), false);
        stone.name = "stone";
        stone.title = "Stone";
    }
    std::string OpenModName() const override { return m_mod; }
    const ModDataSources& PackageSources() const override { return m_sources; }
    void PrepareFolders(const std::string& file) override
    {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    }
    void SaveAnimations() override {}
    void SaveSounds() override {}
    void ReloadTechnologyTitles() override {}
    void RereadChangedAnimations() override {}
    const Editor::SimpleResourceData& FindResource(const std::string& name) const override
    {
        looked.push_back(name);
        // Both answers are members, so the returned reference lives as long as the host. A name
        // other than "stone" still gets a valid, default-made entry.
        return name == "stone" ? stone : unknown;
    }
    std::string PickResource(const char*) override
    {
        std::string name;
        // The swap leaves picked empty. The tabs ask on every frame, and without this one queued
        // name would add a row on each of them.
        std::swap(name, picked);
        return name;
    }
    std::vector<std::string> PlanetNames() const override { return {"sand", "ice"}; }

    Editor::SimpleResourceData stone;
    Editor::SimpleResourceData unknown;
    // Given once by the next picker call.
    std::string picked;
    // Mutable because FindResource is const yet has to log its calls, in call order and with
    // repeats.
    mutable Names looked;

private:
    std::string m_mod;
    ModDataSources m_sources;
};

// Runs one editor inside a real ImGui context without a window. Tests pass a tab's draw call to
// Frame, Click or Type and then look at the editor's public lists. Each of these helpers runs
// whole frames, so the tab's rereading and picker code runs during them too.
class CollectionEditorListTabsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        // Written before the host is made, because the host's constructor already looks for the
        // mod's packages.
        dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
        ASSERT_TRUE(ImmediateGui::Setup());
        auto made = std::make_unique<TableHost>("lamps");
        // Taken before the move, since the editor owns the host from then on. The pointer is good
        // only until TearDown resets the editor.
        host = made.get();
        editor = std::make_unique<CollectionEditor>(std::move(made));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the editor goes while the GUI, the folder and
        // the engine are still there. The engine is a member of the fixture, so the global pointer
        // to it has to be cleared before the fixture dies.
        editor.reset();
        ImmediateGui::Shutdown();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    void Frame(const std::function<void()>& draw, ImVec2 pointer = ImVec2(1, 1), bool down = false)
    {
        // The button state is set before NewFrame so that this frame already sees it.
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(1600, 1000));
        // The window covers the whole 1600 by 1000 display from its corner, so pointer positions
        // count from the window's own corner.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1600, 1000));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        draw();
        ImGui::End();
        ImmediateGui::EndFrame();
    }
    // Clicks the item whose id the function gives for the hovered window, searched by hovering.
    bool Click(const std::function<void()>& draw, const std::function<ImGuiID(ImGuiWindow*)>& id)
    {
        // Tries a grid of 50 rows by 130 columns, one frame for each point. An item that lies
        // beyond 1300 by 300, or is small enough to fall between the points, is not found.
        for (float y = 4.0f; y < 300.0f; y += 6.0f)
            for (float x = 4.0f; x < 1300.0f; x += 10.0f)
            {
                Frame(draw, ImVec2(x, y));
                ImGuiContext& g = *ImGui::GetCurrentContext();
                // The id is worked out from the window under the pointer, because ImGui seeds ids
                // with the window. The null test comes first since the id functions read through
                // that pointer.
                if (g.HoveredWindow && g.HoveredId != 0 && g.HoveredId == id(g.HoveredWindow))
                {
                    // Press and release need a frame each: a button acts on the release, while a
                    // text field becomes active on the press.
                    Frame(draw, ImVec2(x, y), true);
                    Frame(draw, ImVec2(x, y));
                    return true;
                }
            }
        return false;
    }
    static std::function<ImGuiID(ImGuiWindow*)> Label(const char* label)
    {
        // The frame has ended, so only the window's own id is left as the seed. For a label with
        // "###" ImGui hashes from that mark on, so the visible text before it has no effect.
        return [label](ImGuiWindow* window) { return window->GetID(label); };
    }
    // A label inside the ID scope of row i.
    static std::function<ImGuiID(ImGuiWindow*)> RowLabel(int i, const char* label)
    {
        // Repeats by hand what PushID(i) followed by GetID(label) computes: the row number hashed
        // with the window's id, then the label hashed with that result.
        return [i, label](ImGuiWindow* window) { return ImHashStr(label, 0, ImHashData(&i, sizeof(i), window->ID)); };
    }
    // Through the engine's file layer, which keeps its folder listings.
    static void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // A fatal assertion leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(engFileSys::Instance()->SaveReplacing(path,
                                                        [&text](engFile& file) {
                                                            int written = 0;
                                                            return file.Write(text.data(),
                                                                              static_cast<int>(text.size()), &written);
                                                        }),
                  engFileSys::SaveResult::kSaved);
    }
    // Replaces the active field's text and presses Enter.
    void Type(const std::function<void()>& draw, const std::string& text)
    {
        // The field must already be active, so a Click on it comes first. Frame passes its three
        // flags as false, and this frame needs the first one set along with key 65, so it is
        // written out here.
        ImmediateGui::SetKey(65, true);
        ImmediateGui::SetMouseButton(0, false);
        ImmediateGui::NewFrame(0.016f, vec2i(1, 1), true, false, false, vec2i(1600, 1000));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1600, 1000));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        draw();
        ImGui::End();
        ImmediateGui::EndFrame();
        ImmediateGui::SetKey(65, false);
        Frame(draw);
        for (char c : text)
            ImmediateGui::AddCharacter(c);
        // The queued characters are taken in by this frame, before Enter goes down in the next
        // one.
        Frame(draw);
        ImmediateGui::SetKey(13, true);
        Frame(draw);
        // Enter is let go in a frame of its own, so the next Type makes a fresh press of it.
        ImmediateGui::SetKey(13, false);
        Frame(draw);
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    TableHost* host = nullptr;
    std::unique_ptr<CollectionEditor> editor;

private:
    std::filesystem::path m_previous;
};

TEST(CollectionEditorRules, SlotsCountsPlanetsLevelsAndDuplicateKeys)
{
    const struct
    {
        int32_t typed;
        int32_t slot;
        // Slots run from -1 to 15 and counts start at 0: 16 becomes slot 15 but stays a count of
        // 16, and -5 becomes slot -1 and count 0.
        int32_t count;
    } numbers[] = {{99, 15, 99}, {-5, -1, 0}, {-1, -1, 0}, {0, 0, 0}, {15, 15, 15}, {16, 15, 16}, {7, 7, 7}};
    for (const auto& n : numbers)
    {
        EXPECT_EQ(CollectionEditor::ClampSlot(n.typed), n.slot) << n.typed;
        EXPECT_EQ(CollectionEditor::ClampCount(n.typed), n.count) << n.typed;
    }

    // "all" swallows the other names wherever it stands in the list; a list without it, even an
    // empty one, stays as it is.
    const struct
    {
        Names chosen;
        Names kept;
    } planets[] = {{{"sand", "all", "ice"}, {"all"}}, {{"sand", "ice"}, {"sand", "ice"}}, {{}, {}}, {{"all"}, {"all"}}};
    for (const auto& p : planets)
    {
        // A copy, because the list is collapsed in place and the table is const.
        Names list = p.chosen;
        CollectionEditor::CollapseAllPlanets(list);
        EXPECT_EQ(list, p.kept);
    }

    const Names& levels = CollectionEditor::LevelChoices();
    ASSERT_EQ(levels.size(), 20u);
    EXPECT_EQ(levels.front(), "1");
    EXPECT_EQ(levels.back(), "20");
    EXPECT_EQ(&levels, &CollectionEditor::LevelChoices()) << "built once";

    EXPECT_EQ(CollectionEditor::DuplicateTechnologyKeys(
                  {{"axe", "", "Axe"}, {"Axe"}, {"axe"}, {}, {"saw"}, {""}, {"new_technology"}}),
              (std::vector<bool>{true, false, true, true, false, true, false}))
        << "exact text; an empty line's key is the empty text";
}

TEST_F(CollectionEditorListTabsTest, TechnologiesRereadWhileEmptyNewRowsAreRedTwinsAndShortRowsGrowOnlyWhenEdited)
{
    const auto draw = [&] { editor->DrawTechnologiesTab(); };
    Frame(draw);
    EXPECT_TRUE(editor->TechnologyRows.empty());
    Write("mods/lamps/lang/tech_locale.csv", "key;russian;english\r\nbow\r\n");
    Frame(draw);
    ASSERT_EQ(editor->TechnologyRows, (Rows{{"bow"}})) << "read again while it gave no rows";
    // The file now differs from the list, so a second reading would show up as "other".
    Write("mods/lamps/lang/tech_locale.csv", "key\r\nother\r\n");
    Frame(draw);
    EXPECT_EQ(editor->TechnologyRows, (Rows{{"bow"}})) << "not read again once it has rows";
    EXPECT_FALSE(editor->TechnologiesChanged);

    ASSERT_TRUE(Click(draw, Label("New")));
    ASSERT_TRUE(Click(draw, Label("New")));
    ASSERT_EQ(editor->TechnologyRows.size(), 3u);
    EXPECT_EQ(editor->TechnologyRows[2], (Names{"new_technology", "", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(editor->TechnologyRows[1], editor->TechnologyRows[2]);
    EXPECT_TRUE(editor->TechnologiesChanged);
    EXPECT_EQ(CollectionEditor::DuplicateTechnologyKeys(editor->TechnologyRows),
              (std::vector<bool>{false, true, true}));

    // The row number is part of this label, so no row scope is needed to find it.
    ASSERT_TRUE(Click(draw, Label("###technology_key_2")));
    Type(draw, "plough");
    EXPECT_EQ(editor->TechnologyRows[2][0], "plough");
    EXPECT_EQ(CollectionEditor::DuplicateTechnologyKeys(editor->TechnologyRows),
              (std::vector<bool>{false, false, false}));

    // The searches for items have drawn this row many times by now, so drawing alone does not
    // write the missing cells back.
    EXPECT_EQ(editor->TechnologyRows[0], (Names{"bow"})) << "shown widened, kept short";
    ASSERT_TRUE(Click(draw, Label("###technology_title_0")));
    Type(draw, "Bow");
    // The row grows only as far as the edited cell: the title is cell 2, so cell 1 is filled with
    // an empty text and nothing follows.
    EXPECT_EQ(editor->TechnologyRows[0], (Names{"bow", "", "Bow"}));
}

TEST_F(CollectionEditorListTabsTest, RemovedItemsPickedRemovedAndTheFileBackAfterTheLast)
{
    Write("mods/lamps/data/remove_items.txt", "stone\r\n");
    const auto draw = [&] { editor->DrawRemovedItemsTab(); };
    Frame(draw);
    EXPECT_EQ(editor->RemovedItems, (Names{"stone"}));
    host->picked = "ghost";
    Frame(draw);
    EXPECT_EQ(editor->RemovedItems, (Names{"stone", "ghost"}));
    EXPECT_TRUE(editor->RemovedItemsChanged);
    // The earlier frames have logged lookups too; after clearing, the log holds those of exactly
    // one frame.
    host->looked.clear();
    Frame(draw);
    EXPECT_EQ(host->looked, (Names{"stone", "ghost"})) << "each row's icon and title asked of the resource list";

    ASSERT_TRUE(Click(draw, Label("remove...###remove_btn_0")));
    EXPECT_EQ(editor->RemovedItems, (Names{"ghost"}));
    // The same label again, because "ghost" moved up to row 0 when "stone" was removed.
    ASSERT_TRUE(Click(draw, Label("remove...###remove_btn_0")));
    EXPECT_TRUE(editor->RemovedItems.empty());
    // The list became empty in the click's last frame, so the reading happens only in this one. It
    // also drops the changed flag, unlike the initial equipment tab, where the flag keeps an
    // emptied list empty.
    Frame(draw);
    EXPECT_EQ(editor->RemovedItems, (Names{"stone"})) << "the file's names back on the next frame";
    EXPECT_FALSE(editor->RemovedItemsChanged);
    EXPECT_FALSE(editor->HasChanges());
}

TEST_F(CollectionEditorListTabsTest, InitialEquipmentRereadsUntilAddedClampsEditsAndKeepsOddLevels)
{
    const auto draw = [&] { editor->DrawInitialEquipmentTab(); };
    Frame(draw);
    EXPECT_TRUE(editor->InitialEquipment.empty());
    Write("mods/lamps/data/initial_equipment.xml",
          "<root><equip name=\"axe\" levels=\"all\" include=\"sand\" slot=\"2\" count=\"3\"/></root>");
    Frame(draw);
    ASSERT_EQ(editor->InitialEquipment.size(), 1u) << "read again while empty and unchanged";

    host->picked = "stone";
    Frame(draw);
    ASSERT_EQ(editor->InitialEquipment.size(), 2u);
    // A reference into the vector, good only until entries are added or removed, so it is not used
    // after the removals below.
    const CollectionEditor::InitialEquipEntry& added = editor->InitialEquipment[1];
    EXPECT_EQ(added.name, "stone");
    EXPECT_EQ(added.slot, -1);
    EXPECT_EQ(added.include, (Names{"all"}));
    EXPECT_TRUE(added.exclude.empty());
    EXPECT_EQ(added.levels, (Names{"1"}));
    EXPECT_EQ(added.count, 1);
    EXPECT_FALSE(added.enableRecipe);
    EXPECT_TRUE(editor->InitialEquipmentChanged);

    // The edits build on each other: the entry starts with slot 2 and count 3 from the file, and
    // each line expects what the lines before it left.
    const struct
    {
        const char* field;
        const char* typed;
        int32_t slot;
        int32_t count;
    } edits[] = {
        {"###slot", "99", 15, 3}, {"###slot", "-5", -1, 3}, {"###count", "-4", -1, 0}, {"###count", "8", -1, 8}};
    for (const auto& e : edits)
    {
        // Enter ended the previous edit, so the field has to be clicked again before each Type.
        ASSERT_TRUE(Click(draw, RowLabel(0, e.field))) << e.field;
        Type(draw, e.typed);
        EXPECT_EQ(editor->InitialEquipment[0].slot, e.slot) << e.field << " " << e.typed;
        EXPECT_EQ(editor->InitialEquipment[0].count, e.count) << e.field << " " << e.typed;
    }
    // "all" is not among the choices "1" to "20", yet it survives both the drawing and the edits
    // of the other fields.
    EXPECT_EQ(editor->InitialEquipment[0].levels, (Names{"all"})) << "a level outside the choices is kept";

    ASSERT_TRUE(Click(draw, RowLabel(0, "###enable_recipe")));
    EXPECT_TRUE(editor->InitialEquipment[0].enableRecipe);
    ASSERT_TRUE(Click(draw, RowLabel(0, "remove...###remove_btn_0")));
    ASSERT_EQ(editor->InitialEquipment.size(), 1u);
    EXPECT_EQ(editor->InitialEquipment[0].name, "stone") << "the next entry moved up";
    ASSERT_TRUE(Click(draw, RowLabel(0, "remove...###remove_btn_0")));
    // The file still holds the axe at this point, so a reading on emptiness alone would bring it
    // back here.
    Frame(draw);
    EXPECT_TRUE(editor->InitialEquipment.empty()) << "the changed flag keeps the emptied list";
    editor->Save();
    // Searching for the bare word finds an entry left in any form.
    EXPECT_EQ(dir.Read("mods/lamps/data/initial_equipment.xml").find("equip"), std::string::npos);
}
} // namespace
