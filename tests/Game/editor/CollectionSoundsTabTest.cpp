// The collection editor's "Sounds" tab over the world editor driven headless: "New" with its
// element and rename, Enter and Escape, "Delete..." from a line's context menu with no sound
// selected, files added several at once and removed by their text, the property rows stored and
// removed, the loop and delay pairs as a table, and "Play" and "Stop" through a recording audio
// engine.
#include "Source/Game/editor/EditorFileDialog.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/editor/WorldEditorCollectionHost.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engBaseObject.h"
#include "framework/engSound.h"
#include "tests/framework/FakeAudioEngine.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
using Names = std::vector<std::string>;

// Draws the "Sounds" tab frame by frame with a made-up mouse and keyboard and checks what it does
// to the editor's sounds, their XML elements and the preview sound. Click finds an item by moving
// the pointer over the window until the wanted ID is hovered, then presses and releases there;
// Type sends characters and a closing key to the field that has the focus. File choices are
// answered at once by a dialog that also keeps the request. The tab's state is shared by the whole
// process, so each SetUp resets it before anything is drawn.
class AnsweringDialog : public IFileDialog
{
public:
    bool Choose(const FileDialogRequest& request, FileDialogChoice& choice) override
    {
        asked = request;
        choice = answer;
        return true;
    }
    FileDialogRequest asked;
    FileDialogChoice answer;
};

// The engine is a parameter because the tab tests need only the image fake, while the playing
// tests look into the audio fake's loads and channels.
template <class Engine>
class SoundsTabFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        dir.Write("mods/lamps/info.xml", "<mod/>");
        dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
        editor = new WorldEditor();
        editor->SelectMod("lamps");
        host = std::make_unique<WorldEditorCollectionHost>(*editor);
        // The collection editor gets no host of its own: Frame calls the host's DrawSoundsTab
        // directly and passes this object for the changed flags and the preview sound.
        collection = std::make_unique<CollectionEditor>(nullptr);
        // The selection and the renaming state outlive a fixture, so without this reset a test
        // would start with the line selected by the one before.
        WorldEditorCollectionHost::SoundsTab() = WorldEditorCollectionHost::SoundsTabState();
        FileDialogs::SetDialog(&dialog);
        ASSERT_TRUE(ImmediateGui::Setup());
    }
    void TearDown() override
    {
        // FileDialogs holds a plain pointer to a member of this fixture, so it is taken back
        // before the fixture is destroyed.
        FileDialogs::SetDialog(nullptr);
        collection.reset();
        host.reset();
        editor = nullptr;
        ImmediateGui::Shutdown();
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // Draws one whole frame. The buttons are set before NewFrame so that this frame sees them;
    // "right" picks the button but counts only together with "down", and a call without arguments
    // leaves both buttons up.
    void Frame(ImVec2 pointer = ImVec2(1, 1), bool down = false, bool right = false)
    {
        ImmediateGui::SetMouseButton(0, down && !right);
        ImmediateGui::SetMouseButton(1, down && right);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(1600, 1000));
        // The host window sits at the origin and fills the display, so pointer coordinates are the
        // same in the window and on the screen.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1600, 1000));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        host->DrawSoundsTab(*collection);
        ImGui::End();
        ImmediateGui::EndFrame();
    }
    // Clicks the item of that label in whichever window it is hovered, searched by hovering.
    bool Click(const std::function<ImGuiID(ImGuiWindow*)>& id, bool right = false)
    {
        // The grid has 100 rows and 90 columns, so a label that is nowhere costs 9000 frames
        // before Click gives up. An item smaller than 10 by 6 pixels can fall between the points,
        // and one beyond 900 by 600 is not reached.
        for (float y = 4.0f; y < 600.0f; y += 6.0f)
            for (float x = 4.0f; x < 900.0f; x += 10.0f)
            {
                // The first frame only hovers, with the buttons up, because ImGui has to draw the
                // item before it can report its ID.
                Frame(ImVec2(x, y));
                ImGuiContext& g = *ImGui::GetCurrentContext();
                // The ID is worked out from the hovered window, since ImGui seeds IDs with the
                // window's own. The same label in a popup therefore has another ID, and one search
                // serves the tab and its context menus alike.
                if (g.HoveredWindow && g.HoveredId != 0 && g.HoveredId == id(g.HoveredWindow))
                {
                    // Press and release need a frame each: an ImGui button answers on release by
                    // default. True means that the click was sent, not that it had an effect.
                    Frame(ImVec2(x, y), true, right);
                    Frame(ImVec2(x, y));
                    return true;
                }
            }
        return false;
    }
    static std::function<ImGuiID(ImGuiWindow*)> Label(const char* label)
    {
        return [label](ImGuiWindow* window) { return window->GetID(label); };
    }
    static std::function<ImGuiID(ImGuiWindow*)> RowLabel(int i, const char* label)
    {
        // Repeats what ImGui does for a label inside PushID(i): the integer is hashed onto the
        // window's ID, and the label onto that result. This tells apart rows whose buttons have
        // the same text.
        return [i, label](ImGuiWindow* window) { return ImHashStr(label, 0, ImHashData(&i, sizeof(i), window->ID)); };
    }
    void Type(const std::string& text, int key = 13)
    {
        // A frame before the characters lets a field that was just opened take the focus; the text
        // would otherwise have nowhere to go.
        Frame();
        for (char c : text)
            ImmediateGui::AddCharacter(c);
        Frame();
        // The closing key is down for one frame and up for the next, so that a later call is seen
        // as a new press. 13 is Enter, 27 is Escape.
        ImmediateGui::SetKey(key, true);
        Frame();
        ImmediateGui::SetKey(key, false);
        Frame();
    }
    EditorSound& New()
    {
        EXPECT_TRUE(Click(Label("New")));
        // The reference points into modSounds and may dangle once another sound is added.
        return editor->modSounds.back();
    }

    Engine engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;
    std::unique_ptr<WorldEditorCollectionHost> host;
    std::unique_ptr<CollectionEditor> collection;
    AnsweringDialog dialog;

private:
    std::filesystem::path m_previous;
};

using CollectionSoundsTabTest = SoundsTabFixture<FileLayerEngineOver<FakeImageEngine>>;
using CollectionSoundPlayTest = SoundsTabFixture<FileLayerEngineOver<FakeAudioEngine>>;

TEST(CollectionSoundPairs, ShownAsPairsAndStoredAsRangesOnlyWhenTheyDiffer)
{
    // The second number counts only when it is above the first: {1, 3} is stored as a range, while
    // {2, 1} and {-1, -2} keep their first number alone and are shown as {2, 2} and {-1, -1}.
    const struct
    {
        vec2f typed;
        int32_t kind;
        vec2f shown;
    } pairs[] = {
        {{2, 1}, PropertyValue::KindAbsolute, {2, 2}},
        {{1, 3}, PropertyValue::KindRange, {1, 3}},
        {{0.5f, 0.5f}, PropertyValue::KindAbsolute, {0.5f, 0.5f}},
        {{-1, -2}, PropertyValue::KindAbsolute, {-1, -1}},
    };
    for (const auto& p : pairs)
    {
        Properties properties;
        WorldEditorCollectionHost::StoreSoundPair(properties, Prop_loop, p.typed);
        EXPECT_EQ(properties.FindValue(Prop_loop).kind, p.kind) << p.typed.x << "," << p.typed.y;
        EXPECT_EQ(WorldEditorCollectionHost::SoundPair(properties, Prop_loop), p.shown);
    }
    // Values that StoreSoundPair did not write must be readable too: a single integer fills both
    // numbers, and a property without a value reads like an absent one.
    Properties properties;
    properties.SetValue(Prop_time, PropertyValue::KindAbsolute, SimpleVariant(int32_t{3}));
    EXPECT_EQ(WorldEditorCollectionHost::SoundPair(properties, Prop_time), vec2f(3, 3)) << "an integer";
    properties.Set(Prop_replace, 0, PropertyValue::KindNone);
    EXPECT_EQ(WorldEditorCollectionHost::SoundPair(properties, Prop_replace), vec2f(0, 0)) << "no value";
    EXPECT_EQ(WorldEditorCollectionHost::SoundPair(properties, Prop_music), vec2f(0, 0)) << "absent";
}

TEST_F(CollectionSoundsTabTest, NewAddsAnElementAndRenamesWithEnterOrKeepsWithEscape)
{
    const EditorSound& first = New();
    EXPECT_EQ(first.name, "new_sound");
    EXPECT_TRUE(first.files.empty());
    EXPECT_EQ(first.mod, "lamps");
    EXPECT_EQ(first.properties.FindValue(Prop_distance).kind, PropertyValue::KindAbsolute);
    EXPECT_EQ(first.properties.GetFloat(Prop_distance, 0.0f, 0.0f), 0.5f);
    ASSERT_TRUE(first.node.IsValid());
    EXPECT_STREQ(first.node.Element()->Attribute("name"), "new_sound");
    EXPECT_TRUE(collection->SoundsChanged);
    // New selects the line it added and opens its name field at once, which is why Type can follow
    // without another click.
    EXPECT_EQ(WorldEditorCollectionHost::SoundsTab().selected, 0);
    EXPECT_TRUE(WorldEditorCollectionHost::SoundsTab().renaming);
    Type("bell");
    EXPECT_EQ(editor->modSounds[0].name, "bell") << "the field selected all, then took the typed name";
    EXPECT_FALSE(WorldEditorCollectionHost::SoundsTab().renaming);

    New();
    ASSERT_EQ(editor->modSounds.size(), 2u);
    EXPECT_EQ(WorldEditorCollectionHost::SoundsTab().selected, 1);
    Type("gong", 27);
    EXPECT_EQ(editor->modSounds[1].name, "new_sound") << "Escape keeps the name";
    EXPECT_FALSE(WorldEditorCollectionHost::SoundsTab().renaming);
    // Counting the elements shows that Escape gave up only the typed name: the second sound keeps
    // its element.
    int elements = 0;
    for (engXmlNode e = editor->modSoundsXml.GetRoot().GetChild("sound"); e.IsValid(); e = e.GetNext())
        ++elements;
    EXPECT_EQ(elements, 2);
}

TEST_F(CollectionSoundsTabTest, DeleteFromAnUnselectedLineRemovesThatSoundAndItsElement)
{
    New();
    Type("bell");
    New();
    Type("gong");
    // The last New left "gong" selected. With nothing selected, "Delete..." can only go by the
    // line whose menu was opened.
    WorldEditorCollectionHost::SoundsTab().selected = -1;
    ASSERT_TRUE(Click(Label("gong"), true));
    EXPECT_EQ(WorldEditorCollectionHost::SoundsTab().selected, -1) << "the menu does not select";
    // The menu is a window of its own, and Click finds the item there because it takes the ID from
    // the hovered window.
    ASSERT_TRUE(Click(Label("Delete...")));
    ASSERT_EQ(editor->modSounds.size(), 1u);
    EXPECT_EQ(editor->modSounds[0].name, "bell");
    EXPECT_EQ(WorldEditorCollectionHost::SoundsTab().selected, 0);
    int elements = 0;
    for (engXmlNode e = editor->modSoundsXml.GetRoot().GetChild("sound"); e.IsValid(); e = e.GetNext())
        ++elements;
    EXPECT_EQ(elements, 1);

    ASSERT_TRUE(Click(Label("bell"), true));
    ASSERT_TRUE(Click(Label("Delete...")));
    EXPECT_TRUE(editor->modSounds.empty());
    EXPECT_EQ(WorldEditorCollectionHost::SoundsTab().selected, -1);
}

TEST_F(CollectionSoundsTabTest, FilesAddedAtOnceRemovedByTextAndPropertiesStoredAndRemoved)
{
    New();
    Type("bell");
    // New has already set this flag, so it is cleared here to show that adding files sets it as
    // well.
    collection->SoundsChanged = false;
    dir.Write("mods/lamps/sfx/a.ogg", "x");
    dir.Write("mods/lamps/sfx/b.ogg", "x");
    // The dialog answers with an absolute folder inside the mod, and the names are expected in
    // stored form, with the mod's part replaced by %mod%.
    dialog.answer.folder = (std::filesystem::path(dir.Path()) / "mods/lamps/sfx").string();
    dialog.answer.names = {"a.ogg", "b.ogg"};
    ASSERT_TRUE(Click(Label("Add")));
    EXPECT_TRUE(dialog.asked.multiSelect);
    EXPECT_EQ(dialog.asked.patterns, (Names{"*.ogg"}));
    EditorSound& bell = editor->modSounds[0];
    EXPECT_EQ(bell.files, (Names{"%mod%/sfx/a.ogg", "%mod%/sfx/b.ogg"}));
    EXPECT_TRUE(collection->SoundsChanged);

    dir.Write("sounds/chime.ogg", "x");
    EXPECT_FALSE(EditorModPaths::ResolveStoredPath("sounds/chime.ogg", "lamps").empty())
        << "the game's own sounds open for \"Play\"";

    // The button of row 2 is pressed, yet the entry at index 0 goes, as it has the same text.
    // Removal by index would have left "one.ogg" before "two.ogg".
    bell.files = {"one.ogg", "two.ogg", "one.ogg"};
    ASSERT_TRUE(Click(RowLabel(2, "Remove")));
    EXPECT_EQ(bell.files, (Names{"two.ogg", "one.ogg"})) << "the first file of that text goes";

    Properties& properties = bell.properties;
    properties.SetValue(Prop_count, PropertyValue::KindAbsolute, SimpleVariant(int32_t{4}));
    ASSERT_TRUE(Click(Label("max sources count")));
    ImGui::GetIO().KeyCtrl = false;
    // 8 is Backspace, which empties the field before the new number is typed. If the 4 stayed, the
    // result would be 4 or 40 instead of 0, and the count would not be removed.
    ImmediateGui::SetKey(8, true);
    Frame();
    ImmediateGui::SetKey(8, false);
    Type("0");
    EXPECT_FALSE(properties.HasFlag(Prop_count)) << "0 removes the count";

    ASSERT_TRUE(Click(Label("loop")));
    EXPECT_TRUE(properties.HasFlag(Prop_loop));
    EXPECT_EQ(properties.FindValue(Prop_loop).value.type, SimpleVariant::Int);
    ASSERT_TRUE(Click(Label("loop")));
    EXPECT_FALSE(properties.HasFlag(Prop_loop)) << "unchecked: gone with its pause";
    for (const char* flag : {"stop other sources", "ambient", "music"})
        ASSERT_TRUE(Click(Label(flag))) << flag;
    EXPECT_TRUE(properties.HasFlag(Prop_replace) && properties.HasFlag(Prop_ambient) && properties.HasFlag(Prop_music));
    // These boxes store only that the property is there; KindNone means that no value comes with
    // it.
    EXPECT_EQ(properties.FindValue(Prop_music).kind, PropertyValue::KindNone);
    ASSERT_TRUE(Click(Label("ambient")));
    EXPECT_FALSE(properties.HasFlag(Prop_ambient));
}

TEST_F(CollectionSoundPlayTest, PlayStartsOneFileStopEndsItAndAnEndedSoundIsLetGo)
{
    New();
    Type("bell");
    ASSERT_TRUE(Click(Label("Play")));
    EXPECT_EQ(collection->PreviewSound, nullptr) << "a sound without files plays nothing";
    EXPECT_TRUE(engine.soundLoads.empty());

    dir.Write("sounds/chime.ogg", "x");
    editor->modSounds[0].files = {"sounds/chime.ogg", "../outside.ogg"};
    // A press may settle on the outside path and play nothing, so "Play" is pressed until a sound
    // starts, at most 20 times.
    for (int attempt = 0; attempt < 20 && !collection->PreviewSound; ++attempt)
        ASSERT_TRUE(Click(Label("Play")));
    ASSERT_NE(collection->PreviewSound, nullptr) << "the file inside the game's sounds plays";
    EXPECT_TRUE(collection->PreviewSound->IsPlaying());
    for (const std::u16string& loaded : engine.soundLoads)
        EXPECT_EQ(loaded.find(u"outside"), std::u16string::npos) << "a path outside the allowed folders opens nothing";
    // The channel number is kept before "Stop", since the preview sound is gone afterwards and
    // could not be asked for it.
    const int32_t channel = collection->PreviewSound->GetChannel();
    ASSERT_TRUE(Click(Label("Stop")));
    EXPECT_EQ(collection->PreviewSound, nullptr);
    EXPECT_FALSE(engine.channels[channel].playing);

    // With a single playable file one press is enough, so no loop is needed here.
    editor->modSounds[0].files = {"sounds/chime.ogg"};
    ASSERT_TRUE(Click(Label("Play")));
    ASSERT_NE(collection->PreviewSound, nullptr);
    // Ends the sound from the engine's side, without "Stop". The tab notices it only when drawn,
    // hence the frame before the check.
    engine.channels[collection->PreviewSound->GetChannel()].playing = false;
    Frame();
    EXPECT_EQ(collection->PreviewSound, nullptr) << "a sound that ended is let go";
}
} // namespace
