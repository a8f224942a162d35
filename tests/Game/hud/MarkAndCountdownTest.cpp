// The order mark over attackable objects and the countdown over objects with a running timer:
// when they show, the countdown's text and its fade, and what they draw.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/hud/TargetUIBehaviour.h"
#include "Source/Game/hud/UITimerBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ITimerable.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "core/Config.h"
#include "framework/engFontManager.h"
#include "framework/engXml.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A timer whose state the tests set directly. It is a behaviour, so it can be attached to an
// object, and an ITimerable, which is how the countdown finds it there.
class Timer : public GameBehaviour, public ITimerable
{
public:
    bool IsActive() override { return active; }
    float GetRemaining() override { return remaining; }
    bool active = true;
    float remaining = 10.0f;
};

// Needs no code of its own: the mark set on it is kept by IEnemyBase.
class Target : public GameBehaviour, public IEnemyBase
{
};

// Cuts each character to one byte, which is enough for the digits, letters and blanks of a
// countdown.
std::string Narrow(const WString& text) { return std::string(text.begin(), text.end()); }

// A small painted world in which objects get their behaviours by hand and what they queue for
// drawing can be counted or recorded.
class OverlayWorldTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        // With blocks of 60 units, the five columns and three rows painted below make a world of
        // 300 x 180 units, on which the distances in the tests rest.
        Config::Instance()->blocksize = 60;
        // The result is not kept: the manager is reached as the global instance, through which
        // TearDown deletes it.
        new GameObjectManager();
        Paint({".....", ".....", "....."});
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        EnemyManager::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // Puts the behaviour on the object and brings it to life. The configuration is set first, so
    // that it is there when the object wakes; the update of zero seconds runs the object once
    // without any time passing. Can be called repeatedly on one object, as for a timer and then
    // its countdown.
    template <class B>
    B* Attach(GameObject& object, B* behaviour, const std::string& params = "")
    {
        behaviour->SetConfigText(String("<root>" + params + "</root>"));
        object.AddComponent(behaviour);
        object.SetAwoken(true);
        object.Update(0.0f);
        return behaviour;
    }
    GameObject* ObjectAt(float x, float y)
    {
        auto* object = new GameObject(String("o"), true, false);
        object->GetTransform()->SetPosition(vec2f(x, y));
        return object;
    }
    // Layer 98 is where both the countdown and the mark queue their drawing.
    size_t Queued() const { return Render::Instance()->GetItems(98).size(); }
    // Draws the queue into a recorder that knows the same pictures as the fixture's engine, and
    // returns the calls made. Drawing also empties the layer, so the next count starts from zero.
    // The fixture's engine must be put back before returning, because the recorder is a local
    // object.
    std::vector<std::string> DrawQueued()
    {
        RecordingRenderEngine recorder;
        recorder.pictures = engine.pictures;
        recorder.existing = engine.existing;
        engSetEngine(&recorder);
        Render::Instance()->DrawLayers(0, 98, nullptr);
        engSetEngine(&engine);
        return recorder.calls;
    }
};
} // namespace

TEST(CountdownTest, TextAndFadeOfTheRemainingTime)
{
    // Seconds are cut, not rounded: 45.9 gives "45s". Below one second the alpha is the fraction
    // of 255, also cut: 0.5 x 255 = 127.5 gives 127. From an hour on the seconds are left out and
    // a blank ends the text. The huge value is capped: 555555 hours and 33 minutes is what
    // 2,000,000,000 seconds give.
    const struct
    {
        float seconds;
        const char* text;
        int32_t alpha;
    } cases[] = {
        {65.0f, "01m 05s", 255},    {45.0f, "45s", 255},          {45.9f, "45s", 255}, {1.0f, "01s", 255},
        {0.5f, "00s", 127},         {0.999f, "00s", 254},         {0.0f, "00s", 0},    {-3.0f, "00s", 0},
        {3725.0f, "01h 02m ", 255}, {1e30f, "555555h 33m ", 255},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Narrow(UITimerBehaviour::CountdownText(c.seconds)), c.text) << c.seconds;
        EXPECT_EQ(UITimerBehaviour::CountdownAlpha(c.seconds), c.alpha) << c.seconds;
    }
}

TEST_F(OverlayWorldTest, TheCountdownShowsWhileItsTimerIsActiveInsideTheWorld)
{
    GameObject* object = ObjectAt(150.0f, 90.0f);
    auto* timer = Attach(*object, new Timer());
    auto* countdown = Attach(*object, new UITimerBehaviour(), R"(<offset value="5,-20"/>)");
    EXPECT_EQ(countdown->GetOffset(), vec2f(5.0f, -20.0f));
    countdown->Render();
    EXPECT_EQ(countdown->GetTimerable(), timer);
    EXPECT_EQ(Queued(), 1u);
    // Nothing has been drawn, so the item would stay queued and spoil the next count.
    Render::Instance()->ClearLayer(98);

    timer->active = false;
    countdown->Render();
    EXPECT_EQ(Queued(), 0u) << "an inactive timer hides the numbers";

    // The world is 300 x 180 units; 120 units beyond it still count, further does not.
    timer->active = true;
    // The limit is 300 + 120 = 420: 415 is just within it, and 426 further down is just past it.
    object->GetTransform()->SetPosition(vec2f(300.0f + 115.0f, 90.0f));
    countdown->Render();
    EXPECT_EQ(Queued(), 1u);
    Render::Instance()->ClearLayer(98);
    object->GetTransform()->SetPosition(vec2f(300.0f + 126.0f, 90.0f));
    countdown->Render();
    EXPECT_EQ(Queued(), 0u);

    // Without a timer on the object nothing is drawn.
    GameObject* bare = ObjectAt(60.0f, 60.0f);
    auto* lonely = Attach(*bare, new UITimerBehaviour());
    lonely->Render();
    EXPECT_EQ(lonely->GetTimerable(), nullptr);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(OverlayWorldTest, TheCountdownDrawsItsOutlineThenItsTextFadingInTheLastSecond)
{
    // The shipped fonts in the working folder, their pictures known to the engine.
    const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
    // The fonts are loaded by relative path, so they are copied into the working folder.
    // QM_SOURCE_DIR has to be set in the environment, or the path above cannot be built.
    std::filesystem::copy(content / "fonts", "fonts", std::filesystem::copy_options::recursive);
    for (const char* number : {"000", "001"})
    {
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_") + number + ".fnt"));
        // The picture's size is read from the font's own description, so that it agrees with the
        // glyph positions given there.
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_" + std::u16string(number, number + 3), width, height);
    }
    // Comes after the loop, once the engine knows both font pictures.
    engFontManager::Instance()->LoadFonts();
    ASSERT_NE(engFontManager::Instance()->FindFont("FatNumbers", false), nullptr);

    const struct
    {
        float remaining;
        const char* colours;
    } cases[] = {
        {12.0f, "SetColor 0 0 0 255|SetColor 255 255 255 255|"},
        {0.5f, "SetColor 0 0 0 127|SetColor 255 255 255 127|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.remaining);
        GameObject* object = ObjectAt(150.0f, 90.0f);
        // The remaining time is set after attaching but before the countdown renders, which is
        // when it matters.
        Attach(*object, new Timer())->remaining = c.remaining;
        Attach(*object, new UITimerBehaviour())->Render();
        std::string colours;
        size_t glyphs = 0;
        for (const std::string& call : DrawQueued())
        {
            // Whatever is not a colour change counts as one glyph drawn.
            if (call.rfind("SetColor", 0) == 0)
                colours += call + "|";
            else
                ++glyphs;
        }
        // Black for the outline, four copies of the text ("12s" or "00s"), then the text in white.
        EXPECT_NE(colours.find(c.colours), std::string::npos) << colours;
        // Three characters in five passes, four for the outline and one for the text itself: 15
        // glyphs.
        EXPECT_EQ(glyphs, 3u * 5u);
    }
}

TEST_F(OverlayWorldTest, AMarkShowsOnlyWhileItsFlagIsSet)
{
    // The larger side is 32, so the scale is 40 / 32 = 1.25. It applies to both axes, which keeps
    // the picture's proportions.
    engine.AddPicture(u"gfx/extra/target", 32, 16);
    engine.existing.insert(u"gfx/extra/target.png");
    GameObject* object = ObjectAt(100.0f, 100.0f);
    auto* target = Attach(*object, new Target());
    auto* mark = Attach(*object, new TargetUIBehaviour());
    mark->Render();
    EXPECT_EQ(Queued(), 0u);

    target->SetMark(true, IEnemyBase::kMarkTarget);
    mark->Render();
    ASSERT_EQ(Queued(), 1u);
    std::vector<std::string> calls = DrawQueued();
    ASSERT_FALSE(calls.empty());
    // At (camera offset + position) x zoom, its larger side 40 units.
    const vec2f offset = world.GetCameraOffset();
    char expected[96];
    std::snprintf(expected, sizeof expected, "DrawImageEx 1 %.7g %.7g 0 1.25 1.25 0 0 0", double(100.0f + offset.x),
                  double(100.0f + offset.y));
    EXPECT_EQ(calls.back(), expected);

    // Cleared, the mark goes in the same frame; a kind without a sprite draws nothing.
    target->SetMark(false, IEnemyBase::kMarkTarget);
    mark->Render();
    EXPECT_EQ(Queued(), 0u);
    // The flag alone decides whether the mark is queued, so each of these kinds still adds an
    // item; the kind only matters once the item is drawn. 7 and -1 check values that match no kind
    // of mark.
    for (int32_t kind : {IEnemyBase::kMarkLasso, 7, -1})
    {
        target->SetMark(true, kind);
        mark->Render();
        ASSERT_EQ(Queued(), 1u);
        calls = DrawQueued();
        EXPECT_TRUE(calls.empty() || calls.back().rfind("DrawImageEx", 0) != 0) << kind;
    }
}
