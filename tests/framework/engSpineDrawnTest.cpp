// What the player sees of skeletons: the shipped skeletons read from their own pictures, and a
// posed skeleton drawn by its layout widget on the headless engine and read back (QM_FRAME_DIR
// keeps the frames as PNG files).
#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/Attachment.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "framework/engDraw.h"
#include "framework/engSpineInstance.h"
#include "framework/engSpineSkeletonData.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutSpine.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/framework/HeadlessFrameSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace
{
using pixeltest::PixelAt;
using Tarnex::Color;

// The shipped skeletons and a layout that shows the test skeleton at (80, 60), put into the
// working folder before the engine starts.
class SkeletonFrameTest : public HeadlessFrameFixture
{
protected:
    void SetUp() override
    {
        const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        std::filesystem::create_directories("gfx");
        std::filesystem::copy(content / "gfx" / "spine", "gfx/spine", std::filesystem::copy_options::recursive);
        std::filesystem::create_directories("Layouts");
        std::ofstream("Layouts/skeleton.xml")
            << R"(<root size="160|120"><obj class="spine" name="test" var="test" center="80|60" spine="gfx/spine/test/test" anim="swing"/></root>)";
        HeadlessFrameFixture::SetUp();
    }
};
} // namespace

TEST_F(SkeletonFrameTest, ShippedSkeletonsLoadWithTheirPictures)
{
    for (const char* name : {"gfx/spine/bird/bird", "gfx/spine/bats/bats"})
    {
        engSpineSkeletonData data;
        ASSERT_TRUE(data.Load(name)) << name;
        std::unique_ptr<engSpineInstance> instance(data.CreateInstance());
        ASSERT_NE(instance, nullptr) << name;
        ASSERT_NE(data.GetSkeletonData()->FindAnimation("fly_forw"), nullptr) << name;
        instance->SetPosition({80, 60});
        instance->Play("fly_forw", true);
        instance->Update(0.1f);
        EXPECT_TRUE(instance->IsRunning()) << name;
        ASSERT_FALSE(instance->GetWorldTriangles().empty()) << name;
        for (const engColoredTriangle& triangle : instance->GetWorldTriangles())
            EXPECT_GE(triangle.image, 0) << name;
        auto frame = Frame([&] { engDraw::Instance()->DrawColoredTriangles(instance->GetWorldTriangles()); });
        int drawn = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                drawn += PixelAt(*frame, x, y).r > 30 ? 1 : 0;
        EXPECT_GT(drawn, 100) << name;
    }

    // The test skeleton holds every kind of attachment.
    engSpineSkeletonData test;
    ASSERT_TRUE(test.Load("gfx/spine/test/test.json"));
    ASSERT_TRUE(test.Precache());
    std::set<Skel::AttachmentType> kinds;
    for (const Skel::Skin::Entry& entry : test.GetSkeletonData()->defaultSkin->GetEntries())
        kinds.insert(entry.attachment->GetType());
    EXPECT_EQ(kinds.size(), 4u);
}

TEST_F(SkeletonFrameTest, APosedSkeletonIsDrawnByItsWidget)
{
    engLayout layout("skeleton");
    auto* widget = dynamic_cast<engLayoutSpine*>(layout.FindByVar("test"));
    ASSERT_NE(widget, nullptr);
    layout.LoadAll();
    ASSERT_NE(widget->GetInstance(), nullptr);

    // The setup pose: the red box (a region) on the root, the green flag (a mesh) on the arm that
    // points up, the blue tail (a skinned mesh) to the right.
    auto frame = Frame([&] { layout.Draw(); });
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 80, 60), Color(220, 30, 30), 8));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 80, 40), Color(30, 200, 50), 8));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 110, 60), Color(40, 70, 230), 8));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 30, 60), Color(0, 0, 0), 0));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*frame, 80, 20), Color(0, 0, 0), 0));

    // Half way through "swing" the arm has turned 30 degrees clockwise and the box is tinted.
    widget->SetPlay(true);
    layout.Update(0.5f);
    auto swung = Frame([&] { layout.Draw(); });
    EXPECT_TRUE(pixeltest::Near(PixelAt(*swung, 80, 60), Color(220, 15, 15), 8));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*swung, 80 + 10, 60 - 17), Color(30, 200, 50), 8));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*swung, 80 - 3, 40), Color(0, 0, 0), 0));

    // Mirrored on x the tail shows on the left.
    widget->SetPlay(false);
    engSpineInstance* instance = widget->GetInstance();
    instance->SetFlip(0, true);
    instance->Update(0);
    auto mirrored = Frame([&] { layout.Draw(); });
    EXPECT_TRUE(pixeltest::Near(PixelAt(*mirrored, 50, 60), Color(40, 70, 230), 8));
    EXPECT_TRUE(pixeltest::Near(PixelAt(*mirrored, 110, 60), Color(0, 0, 0), 0));
}
