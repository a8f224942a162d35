// The items editor's recipe panel and skin tab driven headless: the slot rows, a slot filled
// through "+" (the recipe made then), "Remove" and "Clear recipe", ids the catalogue lacks kept,
// the produced count's text, fields of an item without a recipe writing nothing, the technology
// list's empty entry; the skin tab's hint outside "equip" and its equip types.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "core/HashString.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
constexpr int32_t kEnter = 0x0D;

class ItemRecipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = fs::current_path();
        fs::current_path(dir.Path());
        WorldEditor::SetOpenMod("");
        ASSERT_TRUE(ImmediateGui::Setup());
        editor = new WorldEditor();
        ASSERT_TRUE(editor->resourcesXml.Parse("<root><resource name=\"axe\" application=\"equip\"/></root>"));
        ASSERT_TRUE(editor->recipesXml.Parse("<root/>"));
        for (const char* name : {"iron", "coal"})
        {
            Editor::SimpleResourceData entry;
            entry.name = name;
            entry.title = std::string(name) + " title";
            editor->resourceIndex.positions[name] = editor->resourceIndex.entries.size();
            editor->resourceIndex.entries.push_back(entry);
        }
        WorldEditor::ResourceData record;
        record.name = "axe";
        record.resourceElement = editor->resourcesXml.GetRoot().GetChild("resource");
        editor->resources.push_back(record);
        editor->selectedResource = &editor->resources.back();
        WorldEditor::GetResourcePicker() = WorldEditor::ResourcePickerState();
        Reciper::TechNameTable().clear();
    }
    void TearDown() override
    {
        Reciper::TechNameTable().clear();
        editor = nullptr;
        ImmediateGui::Shutdown();
        fs::current_path(m_previous);
        engSetEngine(nullptr);
    }
    WorldEditor::ResourceData& Item() { return *editor->selectedResource; }
    void Frame(const std::function<void()>& draw, ImVec2 pointer = ImVec2(1, 1), bool down = false,
               std::vector<int32_t> keys = {})
    {
        for (int32_t key : keys)
            ImmediateGui::SetKey(key, true);
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(1200, 800));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 800));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        draw();
        ImGui::End();
        ImmediateGui::EndFrame();
        for (int32_t key : keys)
            ImmediateGui::SetKey(key, false);
    }
    void DrawRecipe()
    {
        Frame([&]() { editor->DrawRecipe(); });
    }
    // Where the pointer first hovers the item of that id (searched row by row), (-1, -1) for none.
    ImVec2 Find(const std::function<void()>& draw, const std::function<ImGuiID()>& id, float width = 400.0f,
                float height = 420.0f)
    {
        for (float y = 4.0f; y < height; y += 8.0f)
            for (float x = 4.0f; x < width; x += 8.0f)
            {
                Frame(draw, ImVec2(x, y));
                if (ImGui::GetCurrentContext()->HoveredId == id())
                    return ImVec2(x, y);
            }
        return ImVec2(-1, -1);
    }
    bool Click(const std::function<void()>& draw, const std::function<ImGuiID()>& id, float width = 400.0f,
               float height = 420.0f)
    {
        const ImVec2 at = Find(draw, id, width, height);
        if (at.x < 0)
            return false;
        Frame(draw, at, true);
        Frame(draw, at, false);
        return true;
    }
    static ImGuiID HostId(const char* label)
    {
        ImGuiWindow* host = ImGui::FindWindowByName("host");
        return host ? host->GetID(label) : 0;
    }
    // The id of a filled slot's button (its entries have no icon: a plain button "##image").
    static ImGuiID SlotButtonId(int slot)
    {
        const std::string scope = "ingr" + std::to_string(slot);
        return ImHashStr("##image", 0, HostId(scope.c_str()));
    }
    static ImGuiID PopupItemId(const char* label)
    {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return 0;
        return g.OpenPopupStack.back().Window->GetID(label);
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;
    fs::path m_previous;
};

TEST_F(ItemRecipeTest, TheProducedCountIsWrittenAfterTheIdOnlyAboveOne)
{
    const struct
    {
        const char* produce;
        int32_t count;
    } counts[] = {{nullptr, 1}, {"", 1}, {"axe", 1}, {"axe=3", 3}, {"axe=12", 12}};
    for (const auto& c : counts)
        EXPECT_EQ(WorldEditor::ProduceCount(c.produce), c.count) << (c.produce ? c.produce : "null");
    EXPECT_EQ(WorldEditor::ProduceText("axe", 1), "axe");
    EXPECT_EQ(WorldEditor::ProduceText("axe", 3), "axe=3");
    EXPECT_EQ(WorldEditor::ProduceText("axe", 0), "axe");
}

TEST_F(ItemRecipeTest, TheSlotsFillThreeRowsOfThree)
{
    std::vector<ImVec2> at;
    for (int slot = 0; slot < 9; ++slot)
    {
        const std::string label = "+##" + std::to_string(slot);
        at.push_back(Find([&]() { editor->DrawRecipe(); }, [&]() { return HostId(label.c_str()); }, 200.0f, 200.0f));
        ASSERT_GE(at.back().x, 0.0f) << slot;
    }
    for (int slot = 0; slot < 9; ++slot)
    {
        EXPECT_EQ(at[slot].y, at[slot - slot % 3].y) << slot;
        EXPECT_EQ(at[slot].x, at[slot % 3].x) << slot;
    }
    EXPECT_LT(at[2].y, at[3].y);
    EXPECT_LT(at[5].y, at[8].y);
}

TEST_F(ItemRecipeTest, PlusMakesTheRecipeAndPickedIdsRemoveAndClearRewriteIngredients)
{
    const auto draw = [&]() { editor->DrawRecipe(); };
    // An item without a recipe: its fields read empty and a change writes nothing.
    ASSERT_FALSE(Item().recipeElement.IsValid());
    ASSERT_TRUE(Click(draw, [&]() { return HostId("Clear recipe"); }));
    EXPECT_FALSE(Item().recipeElement.IsValid());
    EXPECT_FALSE(editor->recipesXml.GetRoot().GetChild("recipe").IsValid());

    // "+" on slot 1 makes the recipe and opens the picker; its answer fills the slot.
    ASSERT_TRUE(Click(draw, [&]() { return HostId("+##0"); }));
    ASSERT_TRUE(Item().recipeElement.IsValid());
    EXPECT_STREQ(Item().recipeElement.GetAttributeText("name"), "axe");
    EXPECT_STREQ(Item().recipeElement.GetAttributeText("produce"), "axe");
    EXPECT_TRUE(ImGui::IsPopupOpen(HostId("Select resource##sr0"), 0));
    WorldEditor::GetResourcePicker().selected = "iron";
    Frame(draw, ImVec2(1, 1), false, {kEnter});
    EXPECT_EQ(Item().texts[0], "iron");
    EXPECT_STREQ(Item().recipeElement.GetAttributeText("ingredients"), "iron-1");
    EXPECT_TRUE(editor->resourcesChanged);
    EXPECT_TRUE(Item().changed);

    // Slot 5 filled too, slot 3 holds an id the catalogue lacks: drawn as "+" and kept.
    Item().texts[4] = "coal";
    Item().texts[2] = "mystery";
    DrawRecipe();
    EXPECT_GE(Find(
                  draw, [&]() { return HostId("+##2"); }, 200.0f, 200.0f)
                  .x,
              0.0f);
    EXPECT_EQ(Item().texts[2], "mystery");
    Item().texts[2].clear();

    // "Remove" on slot 5 leaves slot 1's item alone.
    ASSERT_TRUE(Click(
        draw, [&]() { return SlotButtonId(4); }, 200.0f, 200.0f));
    ASSERT_TRUE(Click(
        draw, [&]() { return PopupItemId("Remove"); }, 600.0f, 400.0f));
    EXPECT_EQ(Item().texts[4], "");
    EXPECT_STREQ(Item().recipeElement.GetAttributeText("ingredients"), "iron-1");

    // "Clear recipe" empties every slot; the recipe stays.
    ASSERT_TRUE(Click(draw, [&]() { return HostId("Clear recipe"); }));
    EXPECT_EQ(Item().texts[0], "");
    EXPECT_STREQ(Item().recipeElement.GetAttributeText("ingredients"), "");
    EXPECT_TRUE(Item().recipeElement.IsValid());
}

// The device list opens with its empty first entry (an empty label at the root of the list's
// window stopped the program) and each entry, the empty one too, is chosen by a click.
TEST_F(ItemRecipeTest, TheDeviceListOpensAndSetsTheDeviceIncludingNone)
{
    const auto draw = [&]() { editor->DrawRecipe(); };
    ASSERT_TRUE(Click(draw, [&]() { return HostId("+##0"); }));
    WorldEditor::GetResourcePicker().selected = "iron";
    Frame(draw, ImVec2(1, 1), false, {kEnter});
    ASSERT_TRUE(Item().recipeElement.IsValid());
    const auto entryId = [](int index, const char* label) -> ImGuiID {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return 0;
        return ImHashStr(label, 0, g.OpenPopupStack.back().Window->GetID(index));
    };
    const struct
    {
        int index;
        const char* label;
    } choices[] = {{5, "workbench"}, {0, ""}, {2, "smithy"}};
    for (const auto& choice : choices)
    {
        ASSERT_TRUE(Click(
            draw, [&]() { return HostId("voduv device"); }, 400.0f, 500.0f))
            << choice.label;
        ASSERT_TRUE(Click(
            draw, [&]() { return entryId(choice.index, choice.label); }, 400.0f, 700.0f))
            << choice.label;
        EXPECT_STREQ(Item().recipeElement.GetAttributeText("voduv_need"), choice.label);
    }
    EXPECT_TRUE(Item().changed);
}

TEST_F(ItemRecipeTest, TheTechnologyListOffersAnEmptyEntryForAnItemWithout)
{
    Reciper::TechNameTable()[HashName("tech_fire")] = {"tech_fire", "Fire"};
    Reciper::TechNameTable()[HashName("tech_axe")] = {"tech_axe", "Axes"};
    EXPECT_EQ(WorldEditor::TechnologyName(""), "");
    EXPECT_EQ(WorldEditor::TechnologyName("tech_fire"), "Fire");
    // An unknown id is added with an empty name.
    EXPECT_EQ(WorldEditor::TechnologyName("tech_gone"), "");
    const auto choices = WorldEditor::TechnologyChoices();
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[2], (std::pair<std::string, std::string>("tech_axe", "Axes")));
    EXPECT_EQ(choices[3], (std::pair<std::string, std::string>("tech_fire", "Fire")));
    EXPECT_EQ(choices[0].second, "");
    EXPECT_EQ(choices[1].second, "");
}

TEST_F(ItemRecipeTest, TheSkinTabShowsTheHintOutsideEquipAndSetsTheEquipType)
{
    editor->equipSkins = {{"", "", ""}, {"body", "m", "f"}, {"helmet", "m", "f"}};
    const auto draw = [&]() { editor->DrawEquipSkin(); };
    Item().resourceElement.SetAttribute("application", "food");
    EXPECT_LT(Find(
                  draw, [&]() { return HostId("equip type"); }, 400.0f, 120.0f)
                  .x,
              0.0f);

    Item().resourceElement.SetAttribute("application", "equip");
    ASSERT_TRUE(Click(
        draw, [&]() { return HostId("equip type"); }, 400.0f, 120.0f));
    // The combo's entries, each in an id scope of its position.
    const auto entryId = [](int index, const char* label) -> ImGuiID {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return 0;
        return ImHashStr(label, 0, g.OpenPopupStack.back().Window->GetID(index));
    };
    ASSERT_TRUE(Click(
        draw, [&]() { return entryId(1, "body"); }, 400.0f, 300.0f));
    EXPECT_EQ(Item().equipType, "body");
    EXPECT_TRUE(Item().changed);
    EXPECT_TRUE(editor->resourcesChanged);
    // Without an equip type no skin image is offered.
    Item().equipType.clear();
    EXPECT_LT(Find(
                  draw, [&]() { return HostId("Reload Image"); }, 600.0f, 300.0f)
                  .x,
              0.0f);
    Item().equipType = "body";
    EXPECT_GE(Find(
                  draw, [&]() { return HostId("Reload Image"); }, 600.0f, 300.0f)
                  .x,
              0.0f);
    // Reloading without a loaded image only rebuilds the preview.
    ASSERT_TRUE(Click(
        draw, [&]() { return HostId("Reload Image"); }, 600.0f, 300.0f));
    EXPECT_EQ(Item().skinImage, nullptr);
}
} // namespace
