// The game's own frame animations as shipped in content/: the catalogue reads them, and every
// picture they name is there.
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Animator.h"
#include "tests/Game/render/AnimationTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
// Reads the shipped frame animations through the Animator singleton, looks for every picture they
// name on disk, and plays the torch to count its event. The fixture moves into content/ before the
// test first asks for the Animator, and the log, being a member, listens from before that.
class ShippedAnimationsTest : public AnimationFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        const char* source = std::getenv("QM_SOURCE_DIR");
        // A fatal failure here makes GoogleTest skip the test body, and it keeps the null pointer
        // out of the path below.
        ASSERT_NE(source, nullptr);
        std::filesystem::current_path(std::filesystem::path(source) / "content");
    }
    void TearDown() override
    {
        Animator::ReleaseInstance();
        AnimationFixture::TearDown();
    }

    testsupport::CoreLogCapture log;
};

TEST_F(ShippedAnimationsTest, TheTorchHasTwoLayersAndAnEvent)
{
    Animator* animator = Animator::Instance();
    // Checked straight after the first Instance(), so it covers the reading of the catalogue.
    EXPECT_EQ(log.lines.size(), 0u);
    ASSERT_FALSE(animator->GetAnimations().empty());
    for (const Ref<Animation>& animation : animator->GetAnimations())
        for (const AnimationLayer& layer : animation->layers)
            for (const String& picture : {layer.file, layer.mask})
            {
                // A layer may lack a file or a mask; an empty name is not looked for.
                if (!picture.empty())
                {
                    EXPECT_TRUE(std::filesystem::exists(std::string(picture) + ".png")) << picture;
                }
            }

    const Animation* torch = animator->Find(HashString("torch"));
    ASSERT_NE(torch, nullptr);
    ASSERT_EQ(torch->layers.size(), 2u);
    EXPECT_FALSE(torch->layers[0].mask.empty()) << "the flame glows through its mask";
    ASSERT_EQ(torch->events.size(), 1u);

    // The event comes round once a run, two frames after the start.
    Ref<AnimationEntity> player = animator->CreateEntityByName(HashString("torch"));
    player->Play(true);
    int events = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Each update advances one frame, and the event is compared after each, so two of the
        // eight frames must report it.
        animator->Update(1.0f / static_cast<float>(torch->framerate));
        events += player->GetEvent() == torch->events[0].name;
    }
    EXPECT_EQ(events, 2);
}
} // namespace
