// The entity block's params and states tables driven headless: text fields without a template
// (a typed value reaching the parameter, the ids counted across both tables), the choice kinds
// with their lists from the skeletons, sounds and resources, the fallback to text without a
// skeleton, and the states' animation lists rebuilt when the entity's skeleton changes.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/tools/ImmediateGui.h"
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
namespace fs = std::filesystem;
using Param = WorldEditor::Entity_Param;
using State = WorldEditor::Entity_State;

// The source fields tell where a choice list finds its skeleton: source_prop names a value of the
// entity, source names another parameter.
Param MakeParam(const char* name, const char* type = "", const char* sourceProp = "", const char* source = "")
{
    Param param;
    param.name = name;
    param.type = type;
    param.source_prop = sourceProp;
    param.source = source;
    return param;
}

State MakeState(const char* name)
{
    State state;
    state.name = name;
    return state;
}

class EntityParamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = fs::current_path();
        fs::current_path(dir.Path());
        WorldEditor::SetOpenMod("");
        ASSERT_TRUE(ImmediateGui::Setup());
        // The editor is created once the engine and the interface are up, and TearDown releases it
        // before either goes away.
        editor = new WorldEditor();
        // A skeleton with just what the lists are built from: the bones "root" and "hinge" and the
        // animations "open" and "shut".
        dir.Write("gfx/spine/door/door.json",
                  R"({"bones":[{"name":"root"},{"name":"hinge","parent":"root"}],"slots":[],)"
                  R"("skins":[{"name":"default","attachments":[]}],)"
                  R"("animations":[{"name":"open","bones":[]},{"name":"shut","bones":[]}]})");
        EditorAnimationSpine door;
        door.name = "door";
        door.path = "gfx/spine/door";
        door.json = "door.json";
        door.mod = "";
        // An entry without a path or a file can be offered as a choice but has no skeleton to
        // load.
        EditorAnimationSpine pathless;
        pathless.name = "pathless";
        editor->allAnimations = {door, pathless};
        EditorSound creak;
        creak.name = "creak";
        creak.mod = "lamps";
        editor->allSounds = {creak};
        Editor::SimpleResourceData iron;
        iron.name = "iron";
        editor->resourceIndex.entries = {iron};
    }
    void TearDown() override
    {
        // Drops the fixture's reference while the interface and the engine still exist.
        editor = nullptr;
        ImmediateGui::Shutdown();
        fs::current_path(m_previous);
        engSetEngine(nullptr);
    }
    void Frame(const std::function<void()>& draw, ImVec2 pointer = ImVec2(1, 1), bool down = false)
    {
        // The button state is set before the frame starts, so that the frame sees it together with
        // the pointer position.
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(1200, 800));
        // The window has the same place and size in every frame, so a position found in one frame
        // is valid in the next.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 800));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        draw();
        ImGui::End();
        ImmediateGui::EndFrame();
    }
    // The id of the value widget of that row: the field or box without label in "value_%d".
    static ImGuiID ValueId(int row)
    {
        // The window is unknown until the first frame has drawn it; until then the id is 0.
        ImGuiWindow* host = ImGui::FindWindowByName("host");
        if (!host)
            return 0;
        const std::string scope = "value_" + std::to_string(row);
        // Repeats how ImGui builds ids: the scope is hashed with the window's id, and the result
        // seeds the hash of the empty label.
        return ImHashStr("", 0, host->GetID(scope.c_str()));
    }
    // Where the pointer hovers the item of that id, (-1, -1) when nowhere.
    ImVec2 Find(const std::function<void()>& draw, ImGuiID (*id)(int), int row)
    {
        // Draws a whole frame for each point of the grid, as hovering is worked out only while the
        // widgets are drawn. The drawing function therefore runs many times and must not change
        // the record by itself.
        for (float y = 4.0f; y < 300.0f; y += 6.0f)
            for (float x = 4.0f; x < 1000.0f; x += 12.0f)
            {
                Frame(draw, ImVec2(x, y));
                if (ImGui::GetCurrentContext()->HoveredId == id(row))
                    return ImVec2(x, y);
            }
        return ImVec2(-1, -1);
    }
    // Creates the record on the first call and returns the same one afterwards. The reference
    // leads into the editor's list, so a test should not add records while holding it.
    WorldEditor::ResourceData& Entity()
    {
        if (editor->resources.empty())
            editor->resources.emplace_back();
        return editor->resources.back();
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;
    fs::path m_previous;
};

TEST_F(EntityParamsTest, WithoutATemplateEveryValueIsTextAndTheIdsRunAcrossBothTables)
{
    WorldEditor::ResourceData& record = Entity();
    // The three parameters take rows 0 to 2, so the state below becomes row 3.
    record.blockPart.entity.params = {MakeParam("a"), MakeParam("b"), MakeParam("c")};
    record.blockPart.entity.params[1].value = std::string(700, 'x');
    record.blockPart.entity.states = {MakeState("idle")};
    const auto draw = [&]() { editor->DrawEntityParamsAndStates(record, nullptr); };
    Frame(draw);
    EXPECT_EQ(record.blockPart.entity.params[1].value.size(), 700u) << "a long value is kept while only drawn";
    EXPECT_FALSE(record.changed);

    // The first state's field is "value_3"; typing into it writes the state's animation.
    const ImVec2 at = Find(draw, &EntityParamsTest::ValueId, 3);
    ASSERT_GE(at.x, 0.0f);
    EXPECT_GT(at.x, 400.0f) << "the states table stands right of the params";
    // Pressing and releasing over the field gives it the focus; the character is queued after that
    // and reaches the field in the next frame.
    Frame(draw, at, true);
    Frame(draw, at, false);
    ImmediateGui::AddCharacter('w');
    Frame(draw, at, false);
    EXPECT_EQ(record.blockPart.entity.states[0].ani, "w");
    EXPECT_TRUE(record.changed);
    EXPECT_TRUE(editor->resourcesChanged);
    // Row 2 is the last parameter, found on the left side, so the row numbers run on from one
    // table to the other.
    EXPECT_GE(Find(draw, &EntityParamsTest::ValueId, 2).x, 0.0f);
    EXPECT_LT(Find(draw, &EntityParamsTest::ValueId, 2).x, 400.0f);
}

TEST_F(EntityParamsTest, EachKindBuildsItsChoicesAndAMissingSkeletonFallsBackToText)
{
    WorldEditor::EntityTemplate behaviour;
    // "ani" takes its skeleton from the entity's value "spine" and "bone" from the parameter
    // "skeleton". "hit" refers to a value "none" that the entity does not have, and "other" has a
    // type without choices.
    behaviour.params = {MakeParam("skeleton", "spine"),
                        MakeParam("sound", "sound"),
                        MakeParam("drop", "resource"),
                        MakeParam("ani", "ani", "spine"),
                        MakeParam("bone", "bone", "", "skeleton"),
                        MakeParam("hit", "bone", "none"),
                        MakeParam("other", "float")};
    WorldEditor::ResourceData& record = Entity();
    auto& entity = record.blockPart.entity;
    // The entity's parameters get just their names, so the kind of each must come from the
    // template's definition of the same name.
    for (const Param& definition : behaviour.params)
        entity.params.push_back(MakeParam(definition.name.c_str()));
    entity.params[0].value = "door";
    entity.states = {MakeState("open")};
    EditorPropertyData spine;
    spine.name = "spine";
    spine.value = "door";
    entity.entityProperties = {spine};
    const auto draw = [&]() { editor->DrawEntityParamsAndStates(record, &behaviour); };
    Frame(draw);

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    using Names = std::vector<std::string>;
    // A pair is the mod and the name. "pathless" is offered as well, since this list does not need
    // the skeleton itself.
    EXPECT_EQ(entity.params[0].pairs, (Pairs{{"", "door"}, {"", "pathless"}}));
    EXPECT_EQ(entity.params[1].pairs, (Pairs{{"lamps", "creak"}}));
    EXPECT_EQ(entity.params[2].pairs, (Pairs{{"", "iron"}}));
    // The first choice is empty, so a value can be cleared; the skeleton's animations follow in
    // their order in the file.
    EXPECT_EQ(entity.params[3].options, (Names{"", "open", "shut"})) << "from the entity value";
    // The field remembers which skeleton the list was made for, which lets a later frame notice a
    // change.
    EXPECT_EQ(entity.params[3].extra, "door");
    EXPECT_EQ(entity.params[4].options, (Names{"", "root", "hinge"})) << "from the parameter named by source";
    EXPECT_TRUE(entity.params[5].options.empty()) << "an empty entity value gives a text field";
    EXPECT_TRUE(entity.params[6].options.empty() && entity.params[6].pairs.empty());
    EXPECT_EQ(entity.states[0].list, (Names{"", "open", "shut"}));
    EXPECT_FALSE(record.changed);

    // A skeleton no entry names keeps the lists; a new "spine" value is taken on the next frame.
    entity.entityProperties[0].value = "unknown";
    Frame(draw);
    EXPECT_EQ(entity.states[0].extra, "unknown");
    EXPECT_EQ(entity.states[0].list, (Names{"", "open", "shut"}));
    EXPECT_EQ(entity.params[3].options, (Names{"", "open", "shut"}));
    // Emptied by hand so that the list seen after going back to "door" must have been built anew.
    entity.states[0].list.clear();
    entity.entityProperties[0].value = "door";
    Frame(draw);
    EXPECT_EQ(entity.states[0].list, (Names{"", "open", "shut"}));
    // A state named like a template parameter gains nothing from it.
    entity.states = {MakeState("bone")};
    Frame(draw);
    EXPECT_EQ(entity.states[0].list, (Names{"", "open", "shut"}));
}
} // namespace
