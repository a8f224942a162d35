// The health bar: which changes show it, its fades, and the hearts a value draws.
#include "Source/Game/render/EnergyUI.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
// Checks the health bar in three parts: the pure layout that turns a value and a maximum into a
// row of hearts, the bar that decides which changes to show, and the heart sprite that fades. The
// layout needs no bar and is called directly. The bar has to be given its sprite by Init and then
// be drawn once before SetValue takes effect. From then on SetValue carries both the elapsed
// seconds and the current value, so it also drives the fades.
TEST(EnergyUITest, TheHeartsOfAValueFollowTheirThresholds)
{
    struct Case
    {
        const char* what;
        float value;
        float maximum;
        std::vector<float> sizes;
        std::vector<float> xs;
    };
    // Three hearts stand for the maximum: 15 of 30 is 1.5 hearts, a whole one of size 17 and a
    // half one of 8.5. Centres lie 19 apart and the row is centred on x, a broken heart taking a
    // full place, hence -9.5 and 9.5.
    const Case cases[] = {
        {"full health: three whole hearts and no broken one", 30.0f, 30.0f, {17, 17, 17}, {-19, 0, 19}},
        {"a tenth of a heart is not above 0.1: nothing", 1.0f, 30.0f, {}, {}},
        {"a fifth of a heart", 2.0f, 30.0f, {0.2f * 17}, {0}},
        {"a small value counts as 0.3", 0.1f, 3.0f, {0.3f * 17}, {0}},
        {"one and a half hearts", 15.0f, 30.0f, {17, 0.5f * 17}, {-9.5f, 9.5f}},
        {"a maximum of 0 draws nothing", 5.0f, 0.0f, {}, {}},
    };
    for (const Case& c : cases)
    {
        std::array<EnergyUI::Heart, EnergyUI::kMaxHearts> hearts;
        const size_t count = EnergyUI::Layout(0.0f, 40.0f, c.value, c.maximum, hearts);
        // A wrong count must end the test here, as the loop below indexes the expected lists with
        // it.
        ASSERT_EQ(count, c.sizes.size()) << c.what;
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_NEAR(hearts[i].size, c.sizes[i], 1e-4f) << c.what;
            EXPECT_NEAR(hearts[i].centre.x, c.xs[i], 1e-4f) << c.what;
            EXPECT_EQ(hearts[i].centre.y, 40.0f) << c.what;
        }
    }
    std::array<EnergyUI::Heart, EnergyUI::kMaxHearts> hearts;
    // A huge ratio must not write past the array: the row ends one short of its capacity.
    EXPECT_EQ(EnergyUI::Layout(0.0f, 0.0f, 1e30f, 1.0f, hearts), EnergyUI::kMaxHearts - 1) << "a bounded row";
}

TEST(EnergyUITest, ChangesShowOnlyOnceDrawnAndFromAFifthOn)
{
    EnergyUI bar;
    bar.SetValue(0.1f, 5.0f);
    EXPECT_EQ(bar.GetLastValue(), -1.0f) << "no sprite yet";
    bar.Init("gfx/characters/extra/heart");
    bar.SetValue(0.1f, 5.0f);
    EXPECT_EQ(bar.GetLastValue(), -1.0f) << "not drawn yet: changes are ignored";
    bar.Draw(0.0f, 0.0f, 5.0f, 10.0f);
    ASSERT_TRUE(bar.IsPrepared());
    HeartSprite* heart = bar.GetHeartSprite();
    EXPECT_EQ(heart->GetColor()->a, 0) << "the first draw makes it transparent";

    bar.SetValue(0.1f, 5.0f);
    EXPECT_EQ(bar.GetLastValue(), 5.0f);
    EXPECT_FALSE(heart->IsAnyPlaying()) << "the first value only sets the start";
    // Slow healing: the bar shows once the change since the last shown value reaches 0.2.
    bar.SetValue(0.01f, 5.125f);
    EXPECT_EQ(bar.GetLastValue(), 5.0f);
    // The change is measured from the last shown 5.0, not from the previous call: each step is
    // 0.125, but together they make 0.25.
    bar.SetValue(0.01f, 5.25f);
    EXPECT_EQ(bar.GetLastValue(), 5.25f);
    EXPECT_EQ(heart->Count(), 2u) << "a fade in and a later fade out";
    bar.SetValue(0.2f, 5.25f);
    EXPECT_EQ(heart->GetColor()->a, 255) << "faded in within 0.1 s";
    // An unchanged value still passes time: 0.2 + 45 x 0.1 is about 4.7 s, just before the fade
    // out; the 35 calls after it reach about 8.2 s, past its end at 7 s.
    for (int i = 0; i < 45; ++i)
        bar.SetValue(0.1f, 5.25f);
    EXPECT_EQ(heart->GetColor()->a, 255) << "still fully shown before 5 s";
    for (int i = 0; i < 35; ++i)
        bar.SetValue(0.1f, 5.25f);
    EXPECT_EQ(heart->GetColor()->a, 0) << "faded out 2 s later";
}

TEST(EnergyUITest, AHeartLeftVisibleFadesOnItsOwn)
{
    HeartSprite heart;
    heart.SetColor(Color4i(255, 255, 255, 0));
    heart.Update(0.1f);
    EXPECT_FALSE(heart.IsAnyPlaying()) << "a transparent heart stays as it is";
    heart.SetColor(Color4i(255, 255, 255, 200));
    // With no fade running, an update that finds alpha above 0 starts one by itself; the 2.5 s
    // below are enough to finish it.
    heart.Update(0.1f);
    EXPECT_TRUE(heart.IsAnyPlaying());
    for (int i = 0; i < 25; ++i)
        heart.Update(0.1f);
    EXPECT_EQ(heart.GetColor()->a, 0);
}
} // namespace
