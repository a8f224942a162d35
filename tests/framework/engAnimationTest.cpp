// Frame animations: the order of frames in each mode, finishing runs, bounded updates, and the
// loader of picture strips.
#include "framework/engAnimation.h"
#include "framework/engImage.h"
#include "framework/engImageManager.h"
#include "framework/engImagePart.h"
#include "framework/engMatrix.h"
#include "framework/engQuad.h"
#include "tests/framework/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Gives the frame tests one loadable 8 x 8 picture, "f", and two helpers: one fills an animation,
// the other records which frame shows after each update.
class AnimationTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        engine.AddPicture(u"f", 8, 8);
        engine.existing = {u"f.png"};
    }

    // An animation of n loaded frames of the given durations (the last one repeats).
    void AddFrames(engAnimation& animation, int n, std::vector<float> durations)
    {
        // The index is clamped to the last duration, so {0.1f} serves every frame. The list must
        // not be empty, since size() - 1 would wrap round. A failed ASSERT here leaves only this
        // helper, not the calling test.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(animation.AddFrame(u"f", durations[std::min<size_t>(size_t(i), durations.size() - 1)]));
    }

    // The frame shown now and after each of count updates of dt.
    std::vector<int> Shown(engAnimation& animation, int count, float dt)
    {
        // The frame before any update comes first, so the result holds count + 1 entries.
        std::vector<int> out{animation.GetFrameIndex()};
        for (int i = 0; i < count; ++i)
        {
            animation.Update(dt);
            out.push_back(animation.GetFrameIndex());
        }
        return out;
    }
};
} // namespace

TEST_F(AnimationTest, FrameOrderOfEachMode)
{
    struct Case
    {
        const char* what;
        int mode, frames;
        std::vector<int> custom, order, shown;
    };
    // While a run repeats, reaching the last entry of the order wraps to the first. Ping-pong's
    // order ends in 0 for that reason: 0 1 2 1 then 0 again, without showing frame 0 twice in a
    // row. In the custom row the last entry, frame 1, is never seen.
    const Case cases[] = {
        {"forward repeats without its last entry", 0, 3, {}, {0, 1, 2}, {0, 1, 0, 1, 0}},
        {"ping-pong shows each frame once a cycle", 1, 3, {}, {0, 1, 2, 1, 0}, {0, 1, 2, 1, 0, 1, 2, 1, 0}},
        {"ping-pong of one frame", 1, 1, {}, {0}, {0, 0, 0}},
        {"custom", 2, 3, {2, 0, 0, 1}, {2, 0, 0, 1}, {2, 0, 0, 2, 0, 0}},
    };
    for (const Case& c : cases)
    {
        engAnimation animation;
        AddFrames(animation, c.frames, {0.1f});
        animation.SetMode(c.mode, 0, c.custom);
        EXPECT_EQ(animation.GetOrder(), c.order) << c.what;
        animation.Play(0, 0);
        EXPECT_TRUE(animation.IsPlaying());
        // One update fewer than the expected frames, because the list includes the starting frame.
        // Each update equals one frame duration, so it moves on by one entry.
        EXPECT_EQ(Shown(animation, int(c.shown.size()) - 1, 0.1f), c.shown) << c.what;
        EXPECT_EQ(animation.GetImage(), animation.GetFrame(animation.GetFrameIndex()));
    }
    // Adding a frame rebuilds the order, which drops a custom one.
    engAnimation custom;
    AddFrames(custom, 2, {0.1f});
    custom.SetMode(engAnimation::kCustom, 0, {1, 0});
    custom.AddFrame(u"f", 0.1f);
    EXPECT_TRUE(custom.GetOrder().empty());
    // With an empty order there is nothing to show, so Play does not start a run.
    custom.Play(0, 0);
    EXPECT_FALSE(custom.IsPlaying());
}

TEST_F(AnimationTest, FinishingARunShowsTheChosenEnd)
{
    for (int end : {engAnimation::kEndFirst, engAnimation::kEndLast})
    {
        engAnimation animation;
        AddFrames(animation, 4, {0.1f});
        animation.SetMode(engAnimation::kForward, end, {});
        animation.Play(0, 0);
        animation.Update(0.1f);
        animation.Stop(true);
        EXPECT_TRUE(animation.IsPlaying()) << "runs on to the end of the order";
        // The run finishes on reaching the last entry, without waiting out its duration. From
        // frame 1 the updates give 2 and then the end: kEndLast shows frame 3, while kEndFirst
        // goes straight to frame 0 and frame 3 never appears. The repeated value shows that
        // further updates change nothing.
        EXPECT_EQ(Shown(animation, 3, 0.1f), (std::vector<int>{1, 2, end == 0 ? 0 : 3, end == 0 ? 0 : 3}));
        EXPECT_FALSE(animation.IsPlaying());
        EXPECT_EQ(animation.GetLoops(), 0);
        // The next run repeats again.
        animation.Play(0, 0);
        EXPECT_EQ(Shown(animation, 4, 0.1f), (std::vector<int>{0, 1, 2, 0, 1}));
    }
    // Stopping at once shows the first frame.
    engAnimation animation;
    AddFrames(animation, 3, {0.1f});
    // The second argument is a start time: 0.15 s lies in the second 0.1 s frame, so stopping has
    // to go back from frame 1 to frame 0.
    animation.Play(0, 0.15f);
    EXPECT_EQ(animation.GetFrameIndex(), 1);
    animation.Stop(false);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_EQ(animation.GetImage(), animation.GetFrame(0));
}

TEST_F(AnimationTest, PlayingFromAStartTimeAndPausing)
{
    engAnimation animation;
    AddFrames(animation, 5, {0.1f});
    // 0.25 s passes two whole frames of 0.1 s and lands halfway through frame 2, leaving 0.05 s.
    animation.Play(7, 0.25f);
    EXPECT_EQ(animation.GetFrameIndex(), 2);
    EXPECT_FLOAT_EQ(animation.GetTotalTime(), 0.25f);
    EXPECT_NEAR(animation.GetTimeLeft(), 0.05f, 1e-5f);
    animation.SetPaused(true);
    // A full second would pass ten frames; paused, it must leave both the frame and its remaining
    // 0.05 s alone. The 0.06 s update after resuming then just crosses into frame 3.
    animation.Update(1.0f);
    EXPECT_EQ(animation.GetFrameIndex(), 2);
    animation.SetPaused(false);
    animation.Update(0.06f);
    EXPECT_EQ(animation.GetFrameIndex(), 3);
    // Each frame keeps its own duration.
    engAnimation uneven;
    AddFrames(uneven, 3, {0.5f, 0.25f, 0.25f});
    uneven.Play(0, 0);
    // The time reaches 0.2, 0.4 and 0.6 s; only the third update passes the 0.5 s of frame 0.
    EXPECT_EQ(Shown(uneven, 3, 0.2f), (std::vector<int>{0, 0, 0, 1}));
}

TEST_F(AnimationTest, DurationsThatNeverRunOutStillEndTheUpdate)
{
    struct Case
    {
        const char* what;
        std::vector<float> durations;
        float dt;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row would trap a loop that simply subtracts durations until the time is used up: zero
    // and negative ones never reduce it, 1e30f - 0.1f is still 1e30f in float, infinity stays
    // infinite, and comparisons with NaN are false.
    const Case cases[] = {
        {"zero durations", {0.0f}, 0.1f},
        {"negative durations", {-1.0f}, 0.1f},
        {"zero among others", {0.1f, 0.0f, 0.1f}, 1e30f},
        {"an endless update", {0.1f}, inf},
        {"not a number", {nan}, 0.1f},
    };
    for (const Case& c : cases)
        for (int mode : {engAnimation::kForward, engAnimation::kPingPong})
        {
            engAnimation animation;
            AddFrames(animation, 3, c.durations);
            animation.SetMode(mode, 0, {});
            animation.Play(0, 0);
            // Getting past this loop at all is the main check. The expectations after it only
            // require a valid frame and a run that is still repeating.
            for (int i = 0; i < 5; ++i)
                animation.Update(c.dt);
            EXPECT_TRUE(animation.IsPlaying()) << c.what;
            EXPECT_GE(animation.GetFrameIndex(), 0);
            EXPECT_LT(animation.GetFrameIndex(), 3);
        }
    // With every frame lasting nothing, each update moves on exactly one entry.
    engAnimation zero;
    AddFrames(zero, 3, {0.0f});
    zero.SetMode(engAnimation::kPingPong, 0, {});
    zero.Play(0, 0);
    EXPECT_EQ(Shown(zero, 6, 0.01f), (std::vector<int>{0, 1, 2, 1, 0, 1, 2}));
    // A finite run of zero durations ends.
    zero.Stop(true);
    // Even an update of zero seconds moves on when the frame lasts nothing. The order has five
    // entries, so ten updates are more than enough to reach its end.
    for (int i = 0; i < 10; ++i)
        zero.Update(0.0f);
    EXPECT_FALSE(zero.IsPlaying());
}

TEST_F(AnimationTest, CustomOrdersNamingMissingFramesShowNothing)
{
    engAnimation animation;
    AddFrames(animation, 2, {0.1f});
    // With two frames loaded, entries 5 and -1 name nothing and only the last two entries name a
    // real frame. Precaching, playing and finishing must all pass over the bad entries without
    // indexing the frame list with them.
    animation.SetMode(engAnimation::kCustom, 7, {5, -1, 1, 1});
    animation.Precache();
    animation.Play(0, 0);
    EXPECT_EQ(animation.GetImage(), nullptr);
    for (int i = 0; i < 6; ++i)
        animation.Update(0.1f);
    animation.Stop(true);
    for (int i = 0; i < 6; ++i)
        animation.Update(0.1f);
    EXPECT_FALSE(animation.IsPlaying());
    // End behaviour 7 keeps the entry reached: the last one.
    EXPECT_EQ(animation.GetOrderPosition(), 3);
    engine.calls.clear();
    // The run ended on entry 3, which names the existing frame 1, so exactly one image is drawn.
    animation.Draw();
    EXPECT_EQ(engine.Calls("DrawImage").size(), 1u);
}

TEST_F(AnimationTest, FramesAreOwnedPrecachedAndReleased)
{
    engAnimation animation;
    EXPECT_FALSE(animation.AddFrame(std::string(), 1.0f));
    EXPECT_FALSE(animation.AddFrame(u"missing", 1.0f));
    // The cast picks the overload that takes an image; a bare nullptr would not say which one is
    // meant.
    EXPECT_FALSE(animation.AddFrame(static_cast<engImage*>(nullptr), 1.0f));
    EXPECT_FALSE(animation.IsLoaded());
    // Attached, an image that is not loaded is not kept (and not leaked).
    auto* missing = new engImage();
    missing->LoadFromPath(u"missing");
    // Attaching hands over ownership even when the image is refused, so the pointer must not be
    // used after this call.
    animation.AttachImage(missing);
    EXPECT_EQ(animation.GetFrameCount(), 0);
    auto* image = new engImage();
    image->LoadFromPath(u"f");
    animation.AttachImage(image);
    EXPECT_TRUE(animation.IsLoaded());
    // Attached without a duration, a frame lasts one second.
    EXPECT_FLOAT_EQ(animation.GetFrameDuration(0), 1.0f);
    EXPECT_EQ(animation.GetImage(), image);
    EXPECT_TRUE(animation.Precache());
    EXPECT_TRUE(image->IsPrecached());
    // A frame added to a precached animation is precached too.
    animation.AddFrame(std::string("f"), 0.5f);
    EXPECT_TRUE(animation.GetFrame(1)->IsPrecached());
    // Unloading gives up the engine's images but keeps the frame objects, so the pointer stays
    // valid and the frame can still be asked for.
    animation.Unload();
    EXPECT_FALSE(image->IsPrecached());
    EXPECT_EQ(animation.GetImage(), image) << "shows the first frame";
    // Releasing destroys the frames as well. From here on the local image pointer dangles, and the
    // empty engine list shows that no picture was left behind.
    animation.Release();
    EXPECT_EQ(animation.GetFrameCount(), 0);
    EXPECT_EQ(animation.GetImage(), nullptr);
    EXPECT_TRUE(engine.images.empty());
}

namespace
{
// Adds an image manager and a reader of source rectangles for animations built by
// engAnimation::Load from a picture and a text file beside it.
class AnimationLoadTest : public AnimationTest
{
protected:
    std::vector<engRecti> Rects(const engAnimation& animation)
    {
        std::vector<engRecti> out;
        // The static_cast holds only for frames made by Load, which are parts of one sheet. Don't
        // use this on animations filled by AddFrames.
        for (int i = 0; i < animation.GetFrameCount(); ++i)
            out.push_back(static_cast<engImagePart*>(animation.GetFrame(i))->GetRect());
        return out;
    }

    engImageManager manager;
};
} // namespace

TEST_F(AnimationLoadTest, StripsWrapIntoRowsAndTakeTheirFrameTime)
{
    engine.AddPicture(u"anim/walk", 250, 150);
    engine.existing.insert(u"anim/walk.png");
    // The description gives frame width, frame height and frame count. Two frames of 100 fit into
    // a width of 250, the remaining 50 pixels go unused, and five frames take three rows.
    work.Dir().Write("anim/walk.txt", "100 50 5\n");
    // The strip must load the same with a manager that lists the images and without one.
    for (engImageManager* m : {&manager, static_cast<engImageManager*>(nullptr)})
    {
        std::unique_ptr<engSprite> sprite(engAnimation::Load(u"anim/walk", m));
        auto* animation = dynamic_cast<engAnimation*>(sprite.get());
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(Rects(*animation),
                  (std::vector<engRecti>{
                      {0, 0, 100, 50}, {100, 0, 100, 50}, {0, 50, 100, 50}, {100, 50, 100, 50}, {0, 100, 100, 50}}));
        // Without a fourth number in the description, each frame lasts a thirtieth of a second.
        EXPECT_FLOAT_EQ(animation->GetFrameDuration(4), 1.0f / 30.0f);
        EXPECT_FALSE(animation->IsPlaying());
        EXPECT_EQ(animation->GetLoops(), -1);
        EXPECT_EQ(animation->GetMode(), engAnimation::kForward);
        if (m)
        {
            EXPECT_EQ(manager.GetImages().size(), 5u) << "the frames, without the probe";
        }
    }
    // Load returns a sprite the caller owns. Destroying it at the end of each pass takes its
    // frames off the manager's list.
    EXPECT_TRUE(manager.GetImages().empty());

    // The fourth number is the frame time, and what follows it is ignored. Two frames of 125 fill
    // the 250 pixels exactly, so a frame touching the right edge still belongs to the row.
    work.Dir().Write("anim/walk.txt", "125 150 2 0.05 extra");
    std::unique_ptr<engSprite> sprite(engAnimation::Load(u"anim/walk", &manager));
    auto* animation = dynamic_cast<engAnimation*>(sprite.get());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(Rects(*animation), (std::vector<engRecti>{{0, 0, 125, 150}, {125, 0, 125, 150}}));
    EXPECT_FLOAT_EQ(animation->GetFrameDuration(1), 0.05f);
}

TEST_F(AnimationLoadTest, FramesBeyondThePictureAreLaidOutAndDrawNothing)
{
    // A 64 x 32 picture holds two 32 x 32 frames; the description declares five.
    engine.AddPicture(u"s", 64, 32);
    engine.existing.insert(u"s.png");
    work.Dir().Write("s.txt", "32 32 5");
    std::unique_ptr<engSprite> sprite(engAnimation::Load(u"s", &manager));
    auto* animation = dynamic_cast<engAnimation*>(sprite.get());
    ASSERT_NE(animation, nullptr);
    // Only the width decides where rows break. The rows at y = 32 and y = 64 lie below the
    // 32-pixel picture, yet their frames exist and keep their indices.
    EXPECT_EQ(
        Rects(*animation),
        (std::vector<engRecti>{{0, 0, 32, 32}, {32, 0, 32, 32}, {0, 32, 32, 32}, {32, 32, 32, 32}, {0, 64, 32, 32}}));
    engine.calls.clear();
    EXPECT_TRUE(animation->GetFrame(1)->Draw(5.0f, 6.0f, 0));
    // Frames 2 to 4 each take a different drawing call, so all three must refuse a rectangle
    // outside the picture. The single engine call counted afterwards is frame 1's.
    EXPECT_FALSE(animation->GetFrame(2)->Draw(5.0f, 6.0f, 0));
    EXPECT_FALSE(animation->GetFrame(3)->DrawEx(5.0f, 6.0f, 0.0f, vec2f(1, 1), vec2f(0, 0), 0));
    EXPECT_FALSE(animation->GetFrame(4)->DrawScaled(5.0f, 6.0f, 0.0f, vec2f(2, 2), 0));
    ASSERT_EQ(engine.Calls("DrawImage").size(), 1u);
    EXPECT_EQ(engine.Calls("DrawImage")[0].substr(0, 13), "DrawImageRect");
    engQuad quad;
    animation->GetFrame(2)->BuildQuad(engMatrix(), vec2f(0, 0), quad, 0);
    EXPECT_EQ(quad, engQuad()) << "nothing is written for a frame outside the picture";
    // The same quad is filled this time, which shows that the untouched result before came from
    // the frame's position and not from the call.
    animation->GetFrame(1)->BuildQuad(engMatrix(), vec2f(0, 0), quad, 0);
    EXPECT_NE(quad.image, -1);
}

TEST_F(AnimationLoadTest, WithoutADescriptionAPlainSprite)
{
    engine.AddPicture(u"gfx/still", 20, 30);
    engine.existing.insert(u"gfx/still.png");
    // No text file is written for this picture, so Load falls back to a single sprite showing the
    // whole of it.
    std::unique_ptr<engSprite> sprite(engAnimation::Load(u"gfx/still", &manager));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(dynamic_cast<engAnimation*>(sprite.get()), nullptr);
    EXPECT_TRUE(sprite->IsPrecached());
    EXPECT_EQ(sprite->GetSize(), vec2i(20, 30));
    EXPECT_EQ(manager.GetImages().size(), 1u);
    sprite.reset();
    EXPECT_TRUE(manager.GetImages().empty());
}

TEST_F(AnimationLoadTest, PicturesAndDescriptionsThatGiveNothing)
{
    engine.AddPicture(u"s", 64, 32);
    engine.existing.insert(u"s.png");
    struct Case
    {
        const char* what;
        std::string path, text, log;
    };
    // Only the first line of a description counts, so numbers after an empty line don't help. Rows
    // with an empty log text skip the log check; they don't claim that nothing is logged.
    const Case cases[] = {
        {"no picture", "none", "8 8 2", ""},
        {"too few numbers", "s", "8 8", ""},
        {"an empty line", "s", "\n8 8 2", ""},
        {"frames without a size", "s", "0 8 2", "Animation 's' refused: frames without a size"},
        {"too many frames", "s", "1 1 100000", "Animation 's' refused: more frames than a picture may hold"},
        {"outside the data folders", "x/../s", "", ""},
    };
    for (const Case& c : cases)
    {
        // The last row has no text, so no file is written for a path that leads out of a folder.
        // Files from earlier rows stay in place until a row with the same path overwrites them.
        if (!c.text.empty())
            work.Dir().Write(c.path + ".txt", c.text);
        heard.lines.clear();
        EXPECT_EQ(engAnimation::Load(Utf8ToWideString(c.path), &manager), nullptr) << c.what;
        EXPECT_EQ(engAnimation::Load(Utf8ToWideString(c.path), nullptr), nullptr) << c.what;
        EXPECT_TRUE(manager.GetImages().empty()) << c.what;
        if (!c.log.empty())
        {
            EXPECT_TRUE(heard.Heard(Utf8ToWideString(c.log))) << c.what;
        }
    }
    // A picture the engine cannot create gives nothing either.
    work.Dir().Write("s.txt", "8 8 2");
    // The description is valid here, so the null result comes from the engine's failure alone.
    engine.failCreate = true;
    EXPECT_EQ(engAnimation::Load(u"s", &manager), nullptr);
    // A count below one gives an animation without frames.
    engine.failCreate = false;
    work.Dir().Write("s.txt", "8 8 0");
    std::unique_ptr<engSprite> empty(engAnimation::Load(u"s", &manager));
    // The type is checked before the static_cast below relies on it. Unlike the refused
    // descriptions, a count of zero still gives an engAnimation.
    ASSERT_NE(dynamic_cast<engAnimation*>(empty.get()), nullptr);
    EXPECT_EQ(static_cast<engAnimation*>(empty.get())->GetFrameCount(), 0);
}
