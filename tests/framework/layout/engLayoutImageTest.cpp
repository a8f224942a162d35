// Picture widgets: nine-slice values from description files or computed, the quads and their
// minimum size, borders, mirrors, the attributes read and written back, and the picture
// widget's drawing, events, requests and effect.
#include "framework/layout/engLayoutImage.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "tests/framework/layout/LayoutImageSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace imagetest
{
using H = engLayoutImageHolder;

// Copies the six floats into a vector, so that EXPECT_EQ compares the values and not the pointers
// and prints them on failure. GetSlice must answer with a pointer to at least six readable floats
// for the slot.
std::vector<float> Slice(const H& holder, int slot)
{
    const float* v = holder.GetSlice(slot);
    return std::vector<float>(v, v + 6);
}

// The widget writes its attributes straight into the root node, so the text is one element that
// can be searched for attributes, compared with another widget's text or parsed again for a round
// trip.
std::string SavedImage(const engLayoutObject& object)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    object.SaveXml(root);
    return xml.ToString();
}
} // namespace imagetest

using namespace imagetest;

// Each load writes its description to the same layout name "one", so a test that loads twice
// replaces the description but keeps the earlier layout object it holds.
class ImageWidgetTest : public LayoutImageFixture
{
protected:
    // A layout of one picture widget "pic" with the given attributes, loaded and brought up.
    std::unique_ptr<engLayout> Load(const std::string& attributes)
    {
        // The attributes are pasted into the XML unchanged, so they must already be valid XML text
        // and must not repeat class, name or var. The var is needed for the widget's events and
        // for requests addressed to "pic".
        WriteLayout("one", "<root><obj class=\"image\" name=\"pic\" var=\"pic\" " + attributes + "/></root>");
        auto layout = std::make_unique<engLayout>("one");
        layout->LoadAll();
        return layout;
    }
    // The cast gives null when "pic" is not found or is another kind of object. The pointer is
    // borrowed from the layout, so a test has to keep the layout alive while it uses the widget.
    engLayoutImage* Pic(engLayout& layout) { return dynamic_cast<engLayoutImage*>(layout.FindObject("pic")); }
};

// With no description beside the picture, the expected borders follow a third of each side,
// rounded down and at most 20. For 100 by 40 that is 33 cut to 20 and 13, which leaves 100 - 40 =
// 60 and 40 - 26 = 14 for the centre.
TEST_F(ImageWidgetTest, BordersAreComputedFromThePictureWithoutADescription)
{
    AddPicture("gfx/wide.png", 100, 40);
    AddPicture("gfx/small.png", 7, 61);
    auto layout = Load("image0=\"gfx/wide.png\" resize=\"1\" size=\"300|200\"");
    engLayoutImage* pic = Pic(*layout);
    ASSERT_NE(pic, nullptr);
    ASSERT_TRUE(pic->IsPrecached());
    // Left, top, centre width, centre height, right, bottom.
    EXPECT_EQ(Slice(*pic, 0), (std::vector<float>{20, 13, 60, 14, 20, 13}));
    EXPECT_TRUE(pic->GetFlag(engLayoutObject::kFlagResizable)) << "the resizable flag follows resize";

    // The second picture shows that the values are computed again for a new picture: 7 / 3 gives 2
    // and leaves 3, while 61 / 3 gives 20 and leaves 21.
    pic->SetImage("gfx/small.png", 0);
    EXPECT_EQ(Slice(*pic, 0), (std::vector<float>{2, 20, 3, 21, 2, 20}));
}

// A usable line gives the borders, and the centre comes from the picture: 64 - 10 - 12 = 42 and 48
// - 8 - 6 = 34, so both 99s are ignored. The other lines fall back as a whole to the computed {20,
// 16, 24, 16, 20, 16}, without mixing in the good numbers.
TEST_F(ImageWidgetTest, ADescriptionFileGivesTheBordersUnlessItIsShortOrNegative)
{
    AddPicture("gfx/box.png", 64, 48);
    struct Case
    {
        const char* line;
        std::vector<float> slice;
        // Too few numbers, or none, fall back silently; a negative or non-numeric border falls
        // back with one warning.
        int warnings;
    };
    const Case cases[] = {
        // The file lists left, centre width, right, top, centre height, bottom; the centres are
        // then taken from the picture's size.
        {"10 99  12 8 99 6", {10, 8, 42, 34, 12, 6}, 0},
        {"10 20 12 8 20", {20, 16, 24, 16, 20, 16}, 0},
        {"10 20 -12 8 20 6", {20, 16, 24, 16, 20, 16}, 1},
        {"10 20 12 nan 20 6", {20, 16, 24, 16, 20, 16}, 1},
        {"", {20, 16, 24, 16, 20, 16}, 0},
    };
    for (const Case& c : cases)
    {
        // The carriage return and the second line check that reading stops at the first line and
        // copes with either line ending.
        dir.Write("gfx/box.txt", std::string(c.line) + "\r\nsecond line ignored\n");
        // Emptied for each case, as the warning count below would otherwise include those of
        // earlier cases.
        heard.lines.clear();
        auto layout = Load("image0=\"gfx/box.png\" resize=\"1\"");
        EXPECT_EQ(Slice(*Pic(*layout), 0), c.slice) << c.line;
        EXPECT_EQ(Heard(engLogWarning, "'gfx/box.txt' gives a border below 0 or not a number"), c.warnings) << c.line;
    }
    EXPECT_EQ(H::SliceFileName("gui/box.png"), "gui/box.txt");
    EXPECT_EQ(H::SliceFileName("gui/box.PNG"), "gui/box.PNG.txt") << "the ending compares exactly";
    // The last ending alone is exchanged, so the inner ".png" stays in the name.
    EXPECT_EQ(H::SliceFileName("a.png.png"), "a.png.txt");
}

// Positions first: a 300 by 200 widget has its local top left at (-150, -100), and the centre
// (400, 300) moves that to (250, 200). The later steps change size, type and borders and count the
// quads again.
TEST_F(ImageWidgetTest, TheQuadsCoverTheWidgetAndItKeepsAMinimumSize)
{
    AddPicture("gfx/frame.png", 100, 40);
    auto layout =
        Load("image0=\"gfx/frame.png\" resize=\"1\" resizetype=\"scale\" size=\"300|200\" center=\"400|300\"");
    engLayoutImage* pic = Pic(*layout);
    EXPECT_EQ(pic->GetElementCount(), 9) << "corners, edges and centre, one quad each";
    EXPECT_EQ(pic->GetLocalQuads().front().corners[0].Position(), vec2f(-150, -100));
    EXPECT_EQ(pic->GetWorldQuads().front().corners[0].Position(), vec2f(250, 200));

    // Borders 20 + 20 and 13 + 13, each centre at most 20: 60 by 40 at least (the centre height
    // is 14, under 20).
    pic->SetSize(10, 10);
    // The requested 10 by 10 is below the minimum; the size is read after this update, which is
    // when the test expects it to have grown to 60 by 40.
    layout->Update(0);
    EXPECT_EQ(pic->GetSize(), vec2f(60, 40));

    // One quad shows the whole picture here, so the nine-slice borders no longer split it.
    pic->SetResizeType(H::kFit);
    EXPECT_EQ(pic->GetElementCount(), 1);
    pic->SetResizeType(H::kRepeat);
    // Inside the borders 140 - 40 = 100 remains across, which takes two tiles of 60, and 40 - 26 =
    // 14 remains down, which takes one. That makes 4 corners, 2 + 2 for top and bottom, 1 + 1 for
    // the sides and 2 for the centre: 12.
    pic->SetSize(140, 40);
    layout->Update(0);
    EXPECT_EQ(pic->GetElementCount(), 12) << "tiles of 60: two along the top, the bottom and the centre";

    // Switching the centre off removes its two tiles, 12 - 2 = 10, and leaves the frame around it.
    pic->SetBorder(H::kBorderCentre, false);
    EXPECT_EQ(pic->GetElementCount(), 10);
}

// Goes from attributes to getters, to saved text, to a second widget and to its saved text again.
// Upper case "FIT" is accepted on reading and comes back as "fit".
TEST_F(ImageWidgetTest, AttributesReadAndWriteBack)
{
    AddPicture("gfx/a.png", 32, 32);
    auto layout = Load("image0=\"gfx/a.png\" effect=\"sparks\" effbefore=\"1\" flip=\"1|0\" resize=\"1\" "
                       "resizetype=\"FIT\" border=\"101\" noalpha=\"1\"");
    engLayoutImage* pic = Pic(*layout);
    EXPECT_EQ(pic->GetImageName(0), "gfx/a.png");
    EXPECT_EQ(pic->GetEffect(), "sparks");
    EXPECT_TRUE(pic->GetEffectBefore());
    EXPECT_TRUE(pic->GetFlipX());
    EXPECT_FALSE(pic->GetFlipY());
    EXPECT_EQ(pic->GetResizeType(), H::kFit);
    EXPECT_TRUE(pic->GetNoAlpha());
    // "101": bits 0 and 2 set, bit 1 cleared, bits 3 and 4 as they were.
    for (auto [bit, on] : {std::pair{0, true}, {1, false}, {2, true}, {3, true}, {4, true}})
        EXPECT_EQ(pic->GetBorder(bit), on) << bit;

    // The expected text is one unbroken piece, so it fixes the order of the attributes too. The
    // border is written with bit 4 first: "11101" has bits 4, 3 and 2 on, bit 1 off and bit 0 on,
    // which is why the short "101" comes back with five digits.
    const std::string saved = SavedImage(*pic);
    EXPECT_NE(saved.find("image0=\"gfx/a.png\" effect=\"sparks\" effbefore=\"1\" flip=\"1|0\" resize=\"1\" "
                         "resizetype=\"fit\" border=\"11101\" noalpha=\"1\""),
              std::string::npos)
        << saved;
    engXml xml;
    ASSERT_TRUE(xml.Parse(saved.c_str()));
    // This copy belongs to no layout, so loading and saving have to work without one. Class and
    // name are given by hand so that the whole saved texts can be compared.
    engLayoutImage copy;
    copy.SetClassName("image");
    copy.SetName("pic");
    copy.LoadXml(xml.GetRoot());
    EXPECT_EQ(SavedImage(copy), saved);
    std::vector<std::string> resources;
    // The effect is listed with the particle folder in front of its name, while the attribute
    // holds the bare name.
    pic->CollectResources(resources);
    EXPECT_EQ(resources, (std::vector<std::string>{"gfx/a.png", "gfx/particles/sparks"}));

    // Defaults are not written; a single flip value and an unknown type fall back.
    auto plain = Load("image0=\"\" flip=\"1\" resizetype=\"stretch\" image1=\"ignored.png\"");
    EXPECT_FALSE(Pic(*plain)->GetFlipX());
    EXPECT_EQ(Pic(*plain)->GetResizeType(), H::kRepeat);
    // The closing "/>" right after resize is part of the search, so it also proves that flip,
    // resizetype and image1 were not written.
    const std::string plainSaved = SavedImage(*Pic(*plain));
    EXPECT_NE(plainSaved.find("image0=\"\" resize=\"0\" />"), std::string::npos) << plainSaved;

    // A picture name outside the data folders is refused.
    auto outside = Load("image0=\"../secret.png\"");
    EXPECT_EQ(Pic(*outside)->GetImageName(0), "");
    EXPECT_EQ(Heard(engLogWarning, "'image0' value '../secret.png'"), 1);
}

// One mirror is passed to the engine as a flag, 1 for x and 2 for y. Both together equal a half
// turn, so the flag goes back to 0 and the angle becomes 330 + 180 = 510.
TEST_F(ImageWidgetTest, MirrorsAndTurns)
{
    AddPicture("gfx/a.png", 32, 16);
    auto layout = Load("image0=\"gfx/a.png\" center=\"100|50\" angle=\"30\"");
    engLayoutImage* pic = Pic(*layout);
    EXPECT_EQ(pic->GetSize(), vec2f(32, 16)) << "without resize the widget takes the picture's size";
    struct Case
    {
        bool x, y;
        const char* call;
    };
    // The picture is drawn at the widget's centre, turned by 360 minus its angle.
    const Case cases[] = {
        {false, false, " 100 50 330 1 1 0"},
        {true, false, " 100 50 330 1 1 1"},
        {false, true, " 100 50 330 1 1 2"},
        {true, true, " 100 50 510 1 1 0"},
    };
    for (const Case& c : cases)
    {
        pic->SetFlipX(c.x);
        pic->SetFlipY(c.y);
        // Emptied before each draw, so that exactly one rotated draw can be demanded per case.
        engine.calls.clear();
        layout->Draw();
        const std::vector<std::string> drawn = engine.Calls("DrawImageRotated");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_NE(drawn[0].find(c.call), std::string::npos) << drawn[0];
    }

    // In nine-slice mode a mirror turns the quads over inside the widget.
    pic->SetFlipX(false);
    pic->SetFlipY(false);
    pic->SetAngle(0);
    pic->SetResize(true);
    layout->Update(0);
    // Taken as a copy, since the mirror set next changes what the widget answers. No update is
    // needed between SetFlipX and the next read.
    const engQuad plain = pic->GetWorldQuads().front();
    pic->SetFlipX(true);
    const engQuad mirrored = pic->GetWorldQuads().front();
    EXPECT_EQ(mirrored.corners[0].u, plain.corners[1].u);
    // The centre is reflected about the widget's x of 100: with a border of 10, the 32 wide widget
    // has its first quad centred at 89, and mirrored at 111.
    EXPECT_NEAR(mirrored.Center().x - 100, -(plain.Center().x - 100), 1e-3);
}

// Names compare without regard to case, so "Gui/A.png" counts as the picture already set: the
// first spelling stays and the engine is not asked to create anything.
TEST_F(ImageWidgetTest, SetImageIgnoresTheSameNameAndTakesThePictureSize)
{
    AddPicture("gui/a.png", 40, 30);
    AddPicture("gui/b.png", 10, 20);
    auto layout = Load("image0=\"gui/a.png\"");
    engLayoutImage* pic = Pic(*layout);
    // Loading the layout created pictures as well; they are cleared so that the list shows what
    // SetImage alone causes.
    engine.created.clear();
    pic->SetImage("Gui/A.png", 0);
    EXPECT_EQ(pic->GetImageName(0), "gui/a.png");
    EXPECT_TRUE(engine.created.empty());
    pic->SetImage("gui/b.png", 0);
    EXPECT_EQ(pic->GetSize(), vec2f(10, 20));
    // No picture was loaded for number 5, and the call answers false instead of drawing.
    EXPECT_FALSE(pic->DrawImage(5, vec2f(0, 0)));
    EXPECT_FALSE(pic->PlaySound(0)) << "a picture widget has no sound slots";
}

// Request 9 with a text sets the picture, and with an empty value asks for its name, which comes
// back as an event. Request 10 sets the resize type from a number.
TEST_F(ImageWidgetTest, InitQueuesTwoEventsAndRequestsSetOrAskThePicture)
{
    AddPicture("gfx/a.png", 8, 8);
    AddPicture("gfx/b.png", 8, 8);
    auto layout = Load("image0=\"gfx/a.png\"");
    EXPECT_EQ(Events(*layout), (std::vector<std::string>{"init", "init"}));

    layout->ThrowRequest(9, "pic", engRequestParam::FromTextC("gfx/b.png"));
    EXPECT_EQ(Pic(*layout)->GetImageName(0), "gfx/b.png");
    layout->ThrowRequest(9, "pic", engRequestParam());
    // One event is expected although two requests went out: setting the picture by request raises
    // none, so a script does not hear its own change.
    EXPECT_EQ(Events(*layout), (std::vector<std::string>{"9:gfx/b.png"}));
    layout->ThrowRequest(10, "pic", engRequestParam(2));
    EXPECT_EQ(Pic(*layout)->GetResizeType(), H::kFit);
    // A text that is no number leaves the type at kFit from the request before.
    layout->ThrowRequest(10, "pic", engRequestParam::FromTextC("many"));
    EXPECT_EQ(Pic(*layout)->GetResizeType(), H::kFit);
}

// Blending is switched off just before the picture and on again right after it, so that what is
// drawn next is not affected.
TEST_F(ImageWidgetTest, NoAlphaDrawsWithoutBlendingAndAMissingPictureDrawsNothing)
{
    AddPicture("gfx/a.png", 8, 8);
    auto layout = Load("image0=\"gfx/a.png\" noalpha=\"1\"");
    engine.calls.clear();
    layout->Draw();
    std::vector<std::string> order;
    // Other engine calls are passed over. The search for a space starts at 12, behind "SetMaterial
    // " with its 11 letters and space, so the material number stays in the text, while
    // "DrawImageRotated" loses its arguments.
    for (const std::string& call : engine.calls)
        if (call.rfind("SetMaterial", 0) == 0 || call.rfind("DrawImageRotated", 0) == 0)
            order.push_back(call.substr(0, call.find(' ', 12)));
    EXPECT_EQ(order, (std::vector<std::string>{"SetMaterial 0", "DrawImageRotated", "SetMaterial 1"}));

    auto missing = Load("image0=\"gfx/none.png\"");
    EXPECT_FALSE(Pic(*missing)->IsPrecached()) << "a picture 0 that does not load leaves the widget unloaded";
    engine.calls.clear();
    missing->Draw();
    EXPECT_TRUE(engine.Calls("DrawImage").empty());
}

// Uses a real particle description from the source tree, so QM_SOURCE_DIR has to be set. The
// emitter exists from loading on but stays idle until a pointer move lands on the widget.
TEST_F(ImageWidgetTest, TheEffectPlaysWhileThePointerIsOverThePicture)
{
    const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
    std::filesystem::create_directories("gfx/particles");
    // Without options copy_file fails when the target exists, so the test needs a working folder
    // that does not hold tail.xml yet.
    std::filesystem::copy_file(content / "gfx/particles/tail.xml", "gfx/particles/tail.xml");
    AddPicture("gfx/particles/dot.png", 16, 16);
    AddPicture("gfx/a.png", 32, 32);
    auto layout = Load("image0=\"gfx/a.png\" effect=\"tail\" center=\"100|100\"");
    engLayoutImage* pic = Pic(*layout);
    engParticleEmitterRef* effect = pic->GetEmitter();
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->IsActive()) << "idle until the pointer comes";

    layout->HandleInput(engLayoutObject::kMove, {100, 100});
    EXPECT_EQ(effect->GetState(), engParticleEmitterRef::kRunning);
    EXPECT_EQ(effect->GetPosition(), vec2f(100, 100));
    // Ten steps of 0.05 add up to half a second, time for the emitter to have live particles to
    // count and draw.
    for (int frame = 0; frame < 10; ++frame)
        layout->Update(0.05f);
    EXPECT_GT(effect->GetParticleCount(0), 0);
    engine.calls.clear();
    layout->Draw();
    EXPECT_FALSE(engine.Calls("DrawQuadTextured").empty()) << "the particles are drawn over the picture";
    pic->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(effect->GetAlpha(), 0.5f);

    // The point lies far outside the 32 by 32 picture at (100, 100). The check asks just that the
    // emitter has left kRunning, not which state it is in.
    layout->HandleInput(engLayoutObject::kMove, {400, 400});
    EXPECT_NE(effect->GetState(), engParticleEmitterRef::kRunning);

    // An effect the catalogue does not have: no emitter, the name is kept.
    pic->SetEffect("no_such_effect");
    EXPECT_EQ(pic->GetEmitter(), nullptr);
    EXPECT_EQ(pic->GetEffect(), "no_such_effect");
}
