// What the player sees of layouts: the shipped question layout drawn on the headless engine and
// read back (QM_FRAME_DIR keeps the frames as PNG files).
#include "framework/engFile.h"
#include "framework/layout/engLayout.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/framework/HeadlessFrameSupport.h"
#include "tools/picturegen/Pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace layoutframe
{
// The colour at the centre of a shipped picture, as the generator makes it.
Tarnex::Color CentreOf(const char* path)
{
    for (const picturegen::Output& out : picturegen::Outputs())
        if (out.path == path)
        {
            const uint8_t* p = &out.picture.rgba[(size_t(out.picture.height / 2) * size_t(out.picture.width) +
                                                  size_t(out.picture.width / 2)) *
                                                 4];
            return Tarnex::Color(p[0], p[1], p[2]);
        }
    ADD_FAILURE() << path;
    return Tarnex::Color(0, 0, 0);
}

// The shipped layouts, pictures and sounds in the working folder, on a screen of 1280 x 720.
class LayoutFrameTest : public HeadlessFrameFixture
{
protected:
    void SetUp() override
    {
        const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        for (const char* folder : {"gfx", "Layouts", "sounds"})
            std::filesystem::copy(content / folder, folder, std::filesystem::copy_options::recursive);
        HeadlessFrameFixture::SetUp();
    }
    vec2i ScreenSize() const override { return {1280, 720}; }
};
} // namespace layoutframe

using namespace layoutframe;

// The question of the mods dialog (left of the centre, beside the list of the save's mods): the
// pointer rests on "yes", which shows its hover picture, while "no" shows its normal one, both
// stretched from their frames inside the dialog's panel.
TEST_F(LayoutFrameTest, AHoveredButtonShowsItsHoverPicture)
{
    engLayout question("mess_load_with_mods");
    ASSERT_TRUE(question.IsLoaded());
    question.LoadAll();
    // The panel's centre at (380, 360); "yes" at (380 - 120, 360 + 75), "no" at (380 + 120, 360 + 75),
    // 180 x 52 each.
    const vec2i yes(260, 435), no(500, 435);
    question.HandleInput(engLayoutObject::kMove, yes);
    question.Update(0.016f);
    ASSERT_TRUE(question.FindObject("yes")->IsHovered());

    auto frame = Frame([&] { question.Draw(); });
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, yes.x, yes.y), CentreOf("gfx/ui/button_hover.png"), 4));
    EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, yes.x + 60, yes.y), CentreOf("gfx/ui/button_hover.png"), 4))
        << "the centre stretches across the widened button";
    EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, no.x, no.y), CentreOf("gfx/ui/button.png"), 4));
    EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, 380, 300), CentreOf("gfx/ui/panel.png"), 4));
    EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, 20, 20), Tarnex::Color(0, 0, 0), 0)) << "outside the dialog";

    // Pressing "yes" shows its pressed picture.
    question.HandleInput(engLayoutObject::kLeftDown, yes);
    frame = Frame([&] { question.Draw(); });
    EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, yes.x, yes.y), CentreOf("gfx/ui/button_pressed.png"), 4));
}

// A bar of 400 x 40 in the middle of the screen, half filled: its left half shows the fill
// picture and its right half the empty one.
TEST_F(LayoutFrameTest, AHalfFilledBarShowsTheFillUpToItsMiddle)
{
    {
        engFile file("Layouts/half_bar.xml", engFile::kWrite);
        const std::string xml =
            R"(<root size="1280|720"><obj class="bar" name="bar" var="bar" center="640|360" size="400|40"
            image0="gfx/ui/button.png" image1="gfx/ui/button_hover.png"/></root>)";
        ASSERT_TRUE(file.Write(xml.data(), static_cast<int32_t>(xml.size())));
    }
    engLayout screen("half_bar");
    ASSERT_TRUE(screen.IsLoaded());
    screen.LoadAll();
    screen.ThrowRequest(9, "bar", engRequestParam(0.5f));
    screen.Update(0.016f);

    auto frame = Frame([&] { screen.Draw(); });
    ASSERT_NE(frame, nullptr);
    const Tarnex::Color fill = CentreOf("gfx/ui/button_hover.png"), empty = CentreOf("gfx/ui/button.png");
    for (int x : {540, 620})
        EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, x, 360), fill, 4)) << x;
    for (int x : {660, 740})
        EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, x, 360), empty, 4)) << x;
    EXPECT_TRUE(pixeltest::Near(pixeltest::PixelAt(*frame, 20, 20), Tarnex::Color(0, 0, 0), 0)) << "outside the bar";
}
