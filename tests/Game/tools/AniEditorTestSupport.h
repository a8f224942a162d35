// Shared fixture of the frame-animation editor's tests: the recording engine on a 1024 by 768
// screen, a working folder of its own holding "data/animations.xml", two fonts that write down
// every text they draw (10 pixels a character), and the modifier keys and the zoom back at their
// start values afterwards.
#pragma once

#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/tools/AniEditor.h"
#include "core/Color4i.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engInput.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace anitest
{
class ScreenEngine : public RecordingRenderEngine
{
public:
    void GetVideoMode(int* width, int* height, int* windowed) override
    {
        if (width)
            *width = screenWidth;
        if (height)
            *height = screenHeight;
        if (windowed)
            *windowed = 1;
    }
    int screenWidth = 1024;
    int screenHeight = 768;
};

// Every text drawn: where, turned how far, at what scale and in which colour.
struct DrawnText
{
    int font = 0;
    std::string text;
    float x = 0.0f, y = 0.0f, angle = 0.0f, scale = 0.0f;
    Color4i colour;
};

inline std::vector<DrawnText>& Texts()
{
    static std::vector<DrawnText> texts;
    return texts;
}

class RecordingFont : public engFont
{
public:
    static constexpr int32_t kCharWidth = 10;

    explicit RecordingFont(int index) : m_index(index) {}
    using engFont::DrawText;
    using engFont::GetTextWidth;
    void DrawText(const vec2f& pen, std::string_view text, float angle, const vec2f& scale) override
    {
        Texts().push_back({m_index, std::string(text), pen.x, pen.y, angle, scale.x, engDraw::Instance()->GetColor()});
    }
    int32_t GetTextWidth(std::string_view text) override { return kCharWidth * static_cast<int32_t>(text.size()); }

private:
    int m_index;
};

// Font 0 and font 1 of the program's fonts are recording fonts (made once; fonts live as long as
// the process).
inline bool InstallFonts()
{
    engFontManager* fonts = engFontManager::Instance();
    if (fonts->GetFontCount() == 0)
    {
        fonts->AddFont(std::make_unique<RecordingFont>(0));
        fonts->AddFont(std::make_unique<RecordingFont>(1));
    }
    return dynamic_cast<RecordingFont*>(fonts->GetFont(0)) && dynamic_cast<RecordingFont*>(fonts->GetFont(1));
}

// Two animations: "dwarf" of four frames and three layers (a body strip of four cells, 40 by 20
// pixels, scaled 2; a helm of one cell, 8 by 8; an arm of one cell, 6 by 12) and "bird" of two
// frames and one layer.
inline const char* const kAnimations = R"(<root>
  <ani name="dwarf" frames="4" framerate="10">
    <layers>
      <layer name="body" file="gfx/body" frames="4" scale="2">
        <moves><move pos="0,0"/><move pos="1,1"/><move pos="2,2" angle="10"/><move pos="3,3"/></moves>
      </layer>
      <layer name="helm" file="gfx/helm" frames="1" order="1111">
        <moves><move pos="10,0"/><move pos="11,0" angle="5"/><move pos="12,0"/><move pos="13,0"/></moves>
      </layer>
      <layer name="arm" file="gfx/arm" frames="1" order="1111">
        <moves><move pos="0,10"/><move pos="0,11"/><move pos="0,12"/><move pos="0,13"/></moves>
      </layer>
    </layers>
  </ani>
  <ani name="bird" frames="2" framerate="5">
    <layers>
      <layer name="wing" file="gfx/wing" frames="2">
        <moves><move pos="5,5"/><move pos="6,6"/></moves>
      </layer>
    </layers>
  </ani>
</root>)";

class AniEditorFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        app = std::make_unique<RecordingApp>();
        ASSERT_TRUE(InstallFonts());
        Texts().clear();
        SetModifiers(false, false, false);
        Picture(u"gfx/body", 40, 20);
        Picture(u"gfx/helm", 8, 8);
        Picture(u"gfx/arm", 6, 12);
        Picture(u"gfx/wing", 20, 10);
        Picture(u"gfx/level_tiles/BG/sky_day", 64, 64);
    }
    void TearDown() override
    {
        editor = nullptr;
        Animator::ReleaseInstance();
        Scale::ReleaseInstance();
        SetModifiers(false, false, false);
        app.reset();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    void Picture(const std::u16string& name, int width, int height)
    {
        engine.AddPicture(name, width, height);
        engine.existing.insert(name + u".png");
    }
    static void SetModifiers(bool shift, bool ctrl, bool alt)
    {
        engInput* input = engInput::Instance();
        input->shift = shift ? 1 : 0;
        input->ctrl = ctrl ? 1 : 0;
        input->alt = alt ? 1 : 0;
    }
    static void SetCursor(int x, int y)
    {
        engInput::Instance()->cursor[0] = x;
        engInput::Instance()->cursor[1] = y;
    }
    void MakeEditor(const char* animations = kAnimations)
    {
        if (animations)
            dir.Write("data/animations.xml", animations);
        editor = Ref<AniEditor>(new AniEditor());
    }
    void Press(int32_t key, bool shift = false, bool ctrl = false, bool alt = false)
    {
        SetModifiers(shift, ctrl, alt);
        editor->OnKey(key, 1);
        SetModifiers(false, false, false);
    }
    AnimationEntity* Player() const { return editor->GetCurrentPlayer(); }
    Animation* CurrentAnimation() const { return Player()->GetAnimation(); }
    // The working copy and the saved copy of a layer's move.
    const AnimationMove& Working(int layer, int frame) const
    {
        return Player()->GetLayers()[static_cast<size_t>(layer)].moves[static_cast<size_t>(frame)];
    }
    const AnimationMove& Saved(int layer, int frame) const
    {
        return CurrentAnimation()->layers[static_cast<size_t>(layer)].moves[static_cast<size_t>(frame)];
    }
    // The texts drawn with this text.
    static std::vector<DrawnText> Drawn(const std::string& text)
    {
        std::vector<DrawnText> found;
        for (const DrawnText& t : Texts())
            if (t.text == text)
                found.push_back(t);
        return found;
    }

    testsupport::TempDir dir;
    ScreenEngine engine;
    std::unique_ptr<RecordingApp> app;
    Ref<AniEditor> editor;

private:
    std::filesystem::path m_previous;
};
} // namespace anitest
