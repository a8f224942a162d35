// The frame-animation editor's model: its players, the play step, the template file and the
// insertion of its layers, Reload with and without a helm, and Save.
#include "Source/Game/render/MaskSprite.h"
#include "framework/engXml.h"
#include "tests/Game/tools/AniEditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using anitest::AniEditorFixture;

namespace
{
class AniEditorModelTest : public AniEditorFixture
{
protected:
    std::vector<std::string> LayerNames() const
    {
        std::vector<std::string> names;
        for (const AnimationLayer& layer : CurrentAnimation()->layers)
            names.emplace_back(layer.name.c_str());
        return names;
    }
    std::vector<std::string> WorkingNames() const
    {
        std::vector<std::string> names;
        for (const AnimationLayer& layer : Player()->GetLayers())
            names.emplace_back(layer.name.c_str());
        return names;
    }
};
} // namespace

TEST_F(AniEditorModelTest, MakesOnePlayerPerAnimationAndPlacesTheList)
{
    MakeEditor();
    ASSERT_EQ(editor->GetPlayers().size(), 2u);
    EXPECT_EQ(std::string(editor->GetPlayers()[1]->GetAnimation()->name.Text().c_str()), "bird");
    EXPECT_TRUE(Animator::Instance()->IsPreviewMode());
    EXPECT_EQ(editor->GetListPosition(), vec2f(1024.0f - 250.0f, 140.0f));
    EXPECT_FLOAT_EQ(editor->GetPreviewScale(), 5.0f);
    EXPECT_GE(editor->GetBackground(), 0);
    EXPECT_EQ(editor->GetTemplateFrame(), -1);

    // Only playing advances the current player.
    editor->Update(1.0f);
    EXPECT_EQ(Player()->GetOrderPosition(), 0);
    Press(AniEditor::kKeySpace);
    editor->Update(1.0f);
    EXPECT_EQ(Player()->GetOrderPosition(), 1);
    EXPECT_EQ(editor->GetPlayers()[1]->GetOrderPosition(), 0);
}

TEST_F(AniEditorModelTest, PreviewLayersAreEdited)
{
    MakeEditor(R"(<root><ani name="a" frames="1"><layers>
        <layer name="shown" file="gfx/helm"/><layer name="hint" file="gfx/arm" preview="1"/>
      </layers></ani></root>)");
    EXPECT_EQ(WorkingNames(), (std::vector<std::string>{"shown", "hint"}));
}

// Without animations nothing needs a player: every key and pointer event is harmless.
TEST_F(AniEditorModelTest, WithoutAnimationsEveryOperationDoesNothing)
{
    MakeEditor(nullptr);
    EXPECT_TRUE(editor->GetPlayers().empty());
    EXPECT_EQ(editor->GetCurrentPlayer(), nullptr);
    for (int32_t key = 0; key < 256; ++key)
        for (int mods = 0; mods < 8; ++mods)
            Press(key, mods & 1, mods & 2, mods & 4);
    for (int32_t kind = 0; kind <= 12; ++kind)
        editor->OnPointer(kind, 500, 300);
    editor->Draw();
    EXPECT_TRUE(editor->GetUndoRecords().empty());
}

TEST_F(AniEditorModelTest, ReadsTemplateEntries)
{
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<root>
        <note/>
        <layer details="helm" file="gfx/visor" mask="gfx/visor_mask" scale="1.5" frames="3" order="12a0" after="helm"/>
        <other name="named" scale="2,3" before="body"/>
      </root>)"));
    std::vector<AniEditor::TemplateLayer> list;
    AniEditor::ReadTemplate(document.GetRoot(), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::string(list[0].name.Text().c_str()), "layer1");
    EXPECT_EQ(std::string(list[0].details.Text().c_str()), "helm");
    EXPECT_EQ(list[0].file, "gfx/visor");
    EXPECT_EQ(list[0].mask, "gfx/visor_mask");
    EXPECT_EQ(list[0].scale, vec2f(1.5f, 1.5f));
    EXPECT_EQ(list[0].frames, 3);
    EXPECT_EQ(list[0].order, (std::vector<int32_t>{1, 2, 10, 10}));
    EXPECT_EQ(list[0].after, "helm");
    // Any element after the first "layer" is a template layer too.
    EXPECT_EQ(std::string(list[1].name.Text().c_str()), "named");
    EXPECT_EQ(list[1].scale, vec2f(2.0f, 3.0f));
    EXPECT_EQ(list[1].frames, -1);
    EXPECT_EQ(list[1].before, "body");
    EXPECT_TRUE(list[1].order.empty());

    // A missing file gives an empty list.
    list.resize(3);
    AniEditor::LoadTemplate(list);
    EXPECT_TRUE(list.empty());
}

// Where each template entry goes and what it takes from its bound layer.
TEST_F(AniEditorModelTest, InsertsTemplateLayersByTheirPlaceRules)
{
    struct Case
    {
        const char* name;
        const char* entries;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"appended", R"(<layer name="x"/>)", {"body", "helm", "arm", "x"}},
        {"after the last layer", R"(<layer name="x" after="ARM"/>)", {"body", "helm", "arm", "x"}},
        {"before the first layer", R"(<layer name="x" before="body"/>)", {"x", "body", "helm", "arm"}},
        {"after wins over before", R"(<layer name="x" after="body" before="arm"/>)", {"body", "x", "helm", "arm"}},
        {"unknown names append", R"(<layer name="x" after="none"/>)", {"body", "helm", "arm", "x"}},
        {"chained after",
         R"(<layer name="x" after="body"/><layer name="y" after="x"/>)",
         {"body", "x", "y", "helm", "arm"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dir.Write("data/AniEditor/template.xml", std::string("<root>") + c.entries + "</root>");
        MakeEditor();
        Press(AniEditor::kKeyT, false, true);
        EXPECT_EQ(LayerNames(), c.order);
        EXPECT_EQ(WorkingNames(), c.order);
        editor = nullptr;
    }
}

TEST_F(AniEditorModelTest, TemplateLayersTakeTheBoundLayersValuesUnlessGiven)
{
    dir.Write("data/AniEditor/template.xml", R"(<root>
        <layer name="free"/>
        <layer name="copy" details="body"/>
        <layer name="own" details="body" frames="2" order="21" scale="3"/>
        <layer name="case" details="BODY"/>
      </root>)");
    MakeEditor();
    // Hide the body and give it a mirror first, so that the copies show what they took.
    CurrentAnimation()->layers[0].show = false;
    CurrentAnimation()->layers[0].mirror = true;
    editor->GetSelection() = {0, 1};
    Press(AniEditor::kKeyT, false, true);
    const std::vector<AnimationLayer>& layers = CurrentAnimation()->layers;
    ASSERT_EQ(layers.size(), 7u);

    const AnimationLayer& free = layers[3];
    EXPECT_FALSE(free.show);
    EXPECT_EQ(free.frames, 1);
    EXPECT_EQ(free.scaleX, 1.0f);
    EXPECT_EQ(free.scaleY, 1.0f);
    EXPECT_TRUE(free.moves.empty());
    EXPECT_FALSE(free.preview);
    ASSERT_TRUE(free.sprite);

    const AnimationLayer& copy = layers[4];
    EXPECT_FALSE(copy.show);
    EXPECT_TRUE(copy.mirror);
    EXPECT_EQ(copy.frames, 4);
    EXPECT_EQ(copy.scaleX, 2.0f);
    EXPECT_EQ(copy.moves, layers[0].moves);
    EXPECT_EQ(copy.order, layers[0].order);

    const AnimationLayer& own = layers[5];
    EXPECT_EQ(own.frames, 2);
    EXPECT_EQ(own.order, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(own.scaleX, 3.0f);
    EXPECT_EQ(own.moves, layers[0].moves);

    // A bound layer's name is matched with letter case ignored.
    EXPECT_EQ(layers[6].moves, layers[0].moves);

    // The selection keeps its indices; the working copy has a sprite of its own.
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0, 1}));
    EXPECT_NE(Player()->GetLayers()[4].sprite.Get(), layers[4].sprite.Get());

    // Each press reads the file anew.
    dir.Write("data/AniEditor/template.xml", "<root/>");
    Press(AniEditor::kKeyT, false, true);
    EXPECT_EQ(CurrentAnimation()->layers.size(), 7u);
    // T without Ctrl inserts nothing.
    dir.Write("data/AniEditor/template.xml", R"(<root><layer/></root>)");
    Press(AniEditor::kKeyT);
    EXPECT_EQ(CurrentAnimation()->layers.size(), 7u);
}

TEST_F(AniEditorModelTest, ReloadKeepsTheHelmSpriteAndEmptiesUndo)
{
    MakeEditor();
    Ref<Sprite> own(MaskSprite::Create("gfx/arm", ""));
    Player()->SetLayerSprite(HashString("helm"), own.Get());
    editor->GetSelection() = {0};
    Press(AniEditor::kKeyRight);
    ASSERT_FALSE(editor->GetUndoRecords().empty());
    Press(AniEditor::kKeyR);
    EXPECT_TRUE(editor->GetUndoRecords().empty());
    // The file's position is back; the helm still has the sprite it was given.
    EXPECT_FLOAT_EQ(Working(0, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(Saved(0, 0).x, 0.0f);
    EXPECT_EQ(Player()->FindLayer("helm")->sprite.Get(), own.Get());
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0}));
    // Undo after Reload finds nothing.
    Press(AniEditor::kKeyZ, false, true);
    EXPECT_FLOAT_EQ(Working(0, 0).x, 0.0f);

    // Without a helm nothing is remembered: the other layers get their sprites from the file.
    editor->GetSelection().clear();
    Press(AniEditor::kKeyPageUp);
    Press(AniEditor::kKeyR);
    EXPECT_EQ(Player()->FindLayer("helm"), nullptr);
    EXPECT_TRUE(Player()->GetLayers()[0].sprite);
}

TEST_F(AniEditorModelTest, SaveWritesTheEditsAndEmptiesUndo)
{
    MakeEditor();
    editor->GetSelection() = {1};
    Press(AniEditor::kKeyRight);
    Press(AniEditor::kKeyS);
    EXPECT_FALSE(editor->GetUndoRecords().empty());
    Press(AniEditor::kKeyS, false, true);
    EXPECT_TRUE(editor->GetUndoRecords().empty());
    Press(AniEditor::kKeyZ, false, true);
    EXPECT_FLOAT_EQ(Saved(1, 0).x, 10.02f);

    // A new editor reads the saved file.
    editor = nullptr;
    editor = Ref<AniEditor>(new AniEditor());
    ASSERT_EQ(editor->GetPlayers().size(), 2u);
    EXPECT_NEAR(Saved(1, 0).x, 10.02f, 0.001f);
    EXPECT_NEAR(Working(1, 0).x, 10.02f, 0.001f);
}

// The game's data may lie only in its pack: Save then makes the data folder on the disk.
TEST_F(AniEditorModelTest, SaveMakesTheDataFolderWhenThereIsNone)
{
    MakeEditor();
    std::filesystem::remove_all("data");
    editor->GetSelection() = {0};
    Press(AniEditor::kKeyDown);
    Press(AniEditor::kKeyS, false, true);
    ASSERT_TRUE(std::filesystem::exists("data/animations.xml"));
    Animator::ReleaseInstance();
    new Animator(true);
    ASSERT_EQ(Animator::Instance()->GetAnimations().size(), 2u);
    EXPECT_NEAR(Animator::Instance()->GetAnimations()[0]->layers[0].moves[0].y, 0.02f, 0.001f);
}

// The shipped template: a layer bound to the dwarf ghost's wisp and one placed after it, with its
// own frames, order and scale.
TEST_F(AniEditorModelTest, ShippedTemplateBindsAndPlacesItsLayers)
{
    const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
    std::filesystem::create_directories("data/AniEditor");
    std::filesystem::copy_file(content / "data/AniEditor/template.xml", "data/AniEditor/template.xml");
    std::vector<AniEditor::TemplateLayer> list;
    AniEditor::LoadTemplate(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].details.Text().empty());
    EXPECT_EQ(list[1].after, std::string(list[0].name.Text().c_str()));
    EXPECT_FALSE(list[1].order.empty());
    EXPECT_GT(list[1].scale.x, 0.0f);

    MakeEditor(R"(<root><ani name="dwarf_ghost" frames="4"><layers>
        <layer name="wisp" file="gfx/body" frames="4"/></layers></ani></root>)");
    Press(AniEditor::kKeyT, false, true);
    EXPECT_EQ(WorkingNames(), (std::vector<std::string>{"wisp", "wisp_glow", "wisp_sparks"}));
    EXPECT_TRUE(CurrentAnimation()->layers[1].show);
    EXPECT_EQ(CurrentAnimation()->layers[1].moves.size(), 4u);
    EXPECT_FALSE(CurrentAnimation()->layers[2].show);
}
