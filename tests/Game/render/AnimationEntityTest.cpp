// The frame-animation player: its frame clock against the frame rate, events, repeating, pausing,
// long play orders and its own copies of the layers.
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/AnimationInterface.h"
#include "Source/Game/render/MaskSprite.h"
#include "tests/Game/render/AnimationTestSupport.h"

#include "framework/engImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Plays animations read from short texts and compares the order position, event, finished state
// and layers after chosen updates. Time passes only as the seconds handed to an update, so the
// expected steps can be worked out from the frame rate. Player gives each player an animation of
// its own, while the tests about sharing build the animation first and hand it over themselves.
// Play comes before the updates, since it sets the repeat and raises the event of position 0.
class AnimationEntityTest : public AnimationFixture
{
protected:
    // A player of a new animation.
    Ref<AnimationEntity> Player(const std::string& text)
    {
        // The temporary reference ends with this statement, so the player has to hold the
        // animation itself; tests read it later through GetAnimation.
        return Ref<AnimationEntity>(new AnimationEntity(MakeAnimation(text).Get()));
    }
    // The positions after each of n updates of dt.
    static std::vector<int32_t> Positions(AnimationEntity& player, int n, float dt)
    {
        std::vector<int32_t> out;
        // Each position is taken after its update, so the starting position is not in the list,
        // and a second call goes on where the first left off.
        for (int i = 0; i < n; ++i)
        {
            player.Update(dt);
            out.push_back(player.GetOrderPosition());
        }
        return out;
    }
};

TEST_F(AnimationEntityTest, FramesStepAtTheFrameRateAtMostOncePerUpdate)
{
    const struct
    {
        const char* what;
        const char* text;
        float dt;
        // One entry per update: the length of the list also sets how many updates run. At 0.03 s a
        // step of 0.1 s falls due on update 4, at 0.12 s. The 0.02 s left over is dropped, so the
        // next step comes on update 8; carrying it over would step on update 7, at 0.21 s.
        std::vector<int32_t> positions;
    } cases[] = {
        {"framerate 0 never steps", R"(<ani name="a" frames="3"/>)", 1.0f, {0, 0, 0}},
        {"10 a second at 0.03 s: every fourth update, the rest dropped",
         R"(<ani name="a" frames="3" framerate="10"/>)",
         0.03f,
         {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0}},
        {"one step however long the update", R"(<ani name="a" frames="3" framerate="10"/>)", 5.0f, {1, 2, 0, 1}},
        {"a play order that does not repeat stays at its end",
         R"(<ani name="a" frames="3" framerate="1" continuously="false" order="31"/>)",
         1.0f,
         {1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        Ref<AnimationEntity> player = Player(c.text);
        player->Play(player->GetAnimation()->continuously);
        EXPECT_EQ(Positions(*player, static_cast<int>(c.positions.size()), c.dt), c.positions) << c.what;
    }
}

TEST_F(AnimationEntityTest, AnEventIsReadableForOneUpdate)
{
    Ref<AnimationEntity> player =
        Player(R"(<ani name="a" frames="3" framerate="1" order="123"><events><event name="land" frame="3"/>
        <event name="first" frame="1"/><event name="second" frame="1"/></events></ani>)");
    player->Play(true);
    EXPECT_EQ(player->GetEvent(), "second") << "the last event of the position wins";
    player->Update(1.0f);
    EXPECT_EQ(player->GetEvent(), "") << "cleared by the next update";
    player->Update(1.0f);
    EXPECT_EQ(player->GetEvent(), "land");
    EXPECT_TRUE(player->IsFinished()) << "playing at the last entry";
    // Half a frame is too short for a step but still clears the event; the next half completes the
    // second and wraps around to position 0.
    player->Update(0.5f);
    EXPECT_EQ(player->GetEvent(), "");
    player->Update(0.5f);
    EXPECT_EQ(player->GetOrderPosition(), 0) << "repeats";
    EXPECT_EQ(player->GetEvent(), "second");
    player->Stop();
    EXPECT_FALSE(player->IsFinished()) << "only a playing player finishes";
}

TEST_F(AnimationEntityTest, PlayingWithoutLoopStopsTheRepeatOfEveryPlayerOfTheAnimation)
{
    Ref<Animation> animation = MakeAnimation(R"(<ani name="a" frames="2" framerate="1"/>)");
    Ref<AnimationEntity> first(new AnimationEntity(animation.Get()));
    Ref<AnimationEntity> second(new AnimationEntity(animation.Get()));
    second->Play(true);
    // Play writes its repeat flag to the shared animation, so this call has to come after
    // second->Play(true). With a repeat the two frames would give 1, 0, 1.
    first->Play(false);
    EXPECT_FALSE(animation->continuously);
    EXPECT_EQ(Positions(*second, 3, 1.0f), (std::vector<int32_t>{1, 1, 1}));
}

TEST_F(AnimationEntityTest, PausingStopsTheFramesButNotTheTweens)
{
    class Grow : public AnimationInterface<float>
    {
    public:
        Grow() : AnimationInterface<float>(1.0f, 3.0f, 2.0f) {}
        void Start() override {}
        void Update(float dt) override
        {
            // Advance moves m_current from 1 towards 3 over 2 s, and the target changes only when
            // the value is handed on to it.
            Advance(dt);
            GetTarget()->SetScale(m_current);
        }
    };
    Ref<AnimationEntity> player = Player(R"(<ani name="a" frames="4" framerate="1"/>)");
    player->Play(true);
    player->AddAnimation(new Grow());
    player->SetPaused(true);
    EXPECT_EQ(Positions(*player, 2, 1.0f), (std::vector<int32_t>{0, 0}));
    EXPECT_FLOAT_EQ(player->GetScale(), 3.0f);
    player->SetPaused(false);
    static_cast<AnimationContainer&>(*player).UpdateAnimations(1.0f);
    EXPECT_EQ(player->GetOrderPosition(), 1) << "the container's update is the frame clock";
}

TEST_F(AnimationEntityTest, PlayOrdersLongerThan127EntriesStepThrough)
{
    Ref<AnimationEntity> player = Player(R"(<ani name="a" frames="200" framerate="1" continuously="false"/>)");
    player->Play(false);
    // Positions count from 0, so 150 steps reach 150, above the 127 a signed byte can hold. The
    // next 100 would reach 250 and are held at 199, the last of 200 entries.
    for (int i = 0; i < 150; ++i)
        player->Update(1.0f);
    EXPECT_EQ(player->GetOrderPosition(), 150);
    EXPECT_FALSE(player->IsFinished());
    for (int i = 0; i < 100; ++i)
        player->Update(1.0f);
    EXPECT_EQ(player->GetOrderPosition(), 199);
    EXPECT_TRUE(player->IsFinished());
}

TEST_F(AnimationEntityTest, LayerCopiesAndLookUps)
{
    Picture(u"gfx/arm", 32, 8);
    Picture(u"gfx/arm_mask", 32, 8);
    Picture(u"gfx/other", 8, 8);
    Ref<Animation> animation = MakeAnimation(R"(<ani name="a" frames="3" framerate="1"><layers>
        <layer name="Arm" file="gfx/arm" mask="gfx/arm_mask"><moves><move pos="1,1"/><move pos="2,2"/></moves></layer>
        <layer name="leg"/></layers></ani>)");
    // Set before the player is made, because the player copies the sprites when it is constructed;
    // the copy must bring the colour along.
    static_cast<MaskSprite*>(animation->layers[0].sprite.Get())->SetMaskColor(9, 8, 7);
    Ref<AnimationEntity> player(new AnimationEntity(animation.Get()));
    ASSERT_EQ(player->GetLayers().size(), 2u);
    const auto* copy = static_cast<const MaskSprite*>(player->GetLayers()[0].sprite.Get());
    EXPECT_NE(copy, animation->layers[0].sprite.Get()) << "a sprite of the player's own";
    EXPECT_EQ(copy->GetImage()->GetPath(), u"gfx/arm");
    EXPECT_EQ(copy->GetMask()->GetImage()->GetPath(), u"gfx/arm_mask");
    EXPECT_EQ(copy->GetMaskColor(), Color3i(9, 8, 7));

    EXPECT_EQ(player->FindLayer("ARM"), &player->GetLayers()[0]);
    EXPECT_EQ(player->FindLayer("hand"), nullptr);
    player->Play(true);
    ASSERT_NE(player->GetLayerMove("arm"), nullptr);
    // A move is x, y, angle, shown and alpha.
    EXPECT_EQ(*player->GetLayerMove("arm"), (AnimationMove{1, 1, 0, 1, 255}));
    player->Update(1.0f);
    EXPECT_EQ(*player->GetLayerMove("arm"), (AnimationMove{2, 2, 0, 1, 255}));
    EXPECT_EQ(player->GetLayerMove("nothing"), nullptr);

    Ref<Sprite> other(new Sprite());
    other->SetImage(std::string("gfx/other"));
    player->SetLayerSprite(HashString("LEG"), other.Get());
    player->SetLayerVisible(HashString("arm"), false);
    EXPECT_EQ(player->GetLayers()[1].sprite.Get(), other.Get());
    EXPECT_FALSE(player->GetLayers()[0].show);
    EXPECT_TRUE(animation->layers[0].show) << "the animation's own layers stay as they are";
    EXPECT_NE(animation->layers[1].sprite.Get(), other.Get());

    Ref<AnimationEntity> empty(new AnimationEntity(nullptr));
    empty->Play(true);
    empty->Update(1.0f);
    EXPECT_EQ(empty->GetOrderCount(), 0);
    EXPECT_EQ(empty->GetLayerMove("arm"), nullptr);
}

TEST_F(AnimationEntityTest, OrdersNamingFramesOutsideTheMoves)
{
    // The letter reads as frame 0. Frames count from 1, so neither 0 nor 9 has a record, and the
    // look-up must give null rather than read outside the two moves.
    Ref<AnimationEntity> player =
        Player(R"(<ani name="a" frames="2" framerate="1" order="a,9"><layers><layer name="l"/></layers></ani>)");
    player->Play(true);
    EXPECT_EQ(player->GetLayerMove("l"), nullptr) << "frame 0";
    player->Update(1.0f);
    EXPECT_EQ(player->GetLayerMove("l"), nullptr) << "frame 9 of 2 records";
}
} // namespace
