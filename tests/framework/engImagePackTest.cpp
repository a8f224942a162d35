// Image packs from their XML and text descriptions.
#include "framework/engImagePack.h"
#include "framework/engImage.h"
#include "framework/engImageManager.h"
#include "framework/engImagePart.h"
#include "tests/framework/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a manager of its own and one picture, 128 x 32 pixels, to cut frames from. The
// packs in the tests are local and release their frames into that manager before it goes.
class ImagePackTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        engine.AddPicture(u"gfx/sheet", 128, 32);
        // The picture is known to the engine by its bare name, while the file that exists carries
        // the extension.
        engine.existing = {u"gfx/sheet.png"};
    }

    void Write(const std::string& name, const std::string& text) { work.Dir().Write(name, text); }

    std::vector<engRecti> Rects(const engImagePack& pack)
    {
        std::vector<engRecti> out;
        for (int i = 0; i < pack.GetFrameCount(); ++i)
            out.push_back(pack.GetFrameRect(i));
        return out;
    }

    engImageManager manager;
};
} // namespace

// The first line gives width, height and count. Frame i starts at x = i * 32, so four frames fill
// the 128 pixels of the sheet; later lines are not read.
TEST_F(ImagePackTest, TextLineCutsFramesSideBySide)
{
    Write("gfx/sheet.txt", "32 32 4\nignored line\n");
    std::unique_ptr<engImagePack> pack(manager.CreateImagePack(std::string("gfx/sheet")));
    ASSERT_TRUE(pack->IsLoaded());
    // A text description names no picture, so the pack's own name is used.
    EXPECT_EQ(pack->GetPictureName(), u"gfx/sheet");
    EXPECT_FLOAT_EQ(pack->GetFrameTime(), 1.0f / 6.0f);
    EXPECT_EQ(Rects(*pack), (std::vector<engRecti>{{0, 0, 32, 32}, {32, 0, 32, 32}, {64, 0, 32, 32}, {96, 0, 32, 32}}));
    // The frame images are the manager's until the pack lets them go; the pack itself is not listed.
    EXPECT_EQ(manager.GetImages().size(), 4u);
    EXPECT_FALSE(pack->IsPrecached());
    // Fetching a single frame loads the pack on demand.
    engImage* frame = pack->GetFrame(2);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(pack->IsPrecached());
    EXPECT_TRUE(frame->IsPrecached());
    EXPECT_EQ(static_cast<engImagePart*>(frame)->GetRect(), engRecti(64, 0, 32, 32));
    // Valid indexes run from 0 to 3; outside them the answer is null.
    EXPECT_EQ(pack->GetFrame(4), nullptr);
    EXPECT_EQ(pack->GetFrame(-1), nullptr);
    // Unloading drops the loaded state but keeps the frame objects, so the pointer can still be
    // used on the next line.
    pack->Unload();
    EXPECT_FALSE(frame->IsPrecached());
    pack.reset();
    EXPECT_TRUE(manager.GetImages().empty());
    EXPECT_TRUE(engine.images.empty());
}

TEST_F(ImagePackTest, XmlNamesThePictureAndListsRectangles)
{
    // An entry counts when its rect has exactly four numbers, whatever its tag is called. Three
    // numbers, five numbers or no rect are skipped, which leaves two of the five.
    Write("packs/icons.xml", R"(<pack image="gfx/sheet" frameTime="0.25">
        <frame rect="0|0|8|8"/>
        <frame rect="1|2|3"/>
        <frame rect="1|2|3|4|5"/>
        <frame/>
        <other rect="8|0|8|16"/>
    </pack>)");
    // The XML form wins over a text description of the same name.
    Write("packs/icons.txt", "4 4 2");
    engImagePack pack(&manager);
    ASSERT_TRUE(pack.LoadFromPath(u"packs/icons"));
    EXPECT_EQ(pack.GetPictureName(), u"gfx/sheet");
    EXPECT_FLOAT_EQ(pack.GetFrameTime(), 0.25f);
    EXPECT_EQ(Rects(pack), (std::vector<engRecti>{{0, 0, 8, 8}, {8, 0, 8, 16}}));
    EXPECT_EQ(pack.GetFrame(1)->GetSize(), vec2i(8, 16));
}

TEST_F(ImagePackTest, DescriptionsThatGiveNoPack)
{
    struct Case
    {
        const char* what;
        // An empty xml or text means that no such file is written; an empty log means that no
        // message is checked.
        std::string xml, text, log;
    };
    const Case cases[] = {
        {"no picture named", R"(<pack><frame rect="0|0|8|8"/></pack>)", "", ""},
        {"no frames", R"(<pack image="gfx/sheet"/>)", "", ""},
        {"a zero size", "", "0 32 4", ""},
        {"too few numbers", "", "32 32", ""},
        {"no description", "", "", ""},
        {"picture outside the data folders", R"(<pack image="../secret"><f rect="0|0|1|1"/></pack>)", "",
         "Image pack 'p' refused: its picture is not a relative path inside the data folders"},
        {"too many frames", "", "1 1 5000", "Image pack 'p' refused: more frames than a picture may hold"},
        {"a strip past the pixel range", "", "1000000000 1 3",
         "Image pack 'p' refused: more frames than a picture may hold"},
    };
    for (const Case& c : cases)
    {
        // Both files are removed first, or a case would find the description left by the one
        // before.
        std::filesystem::remove("p.xml");
        std::filesystem::remove("p.txt");
        if (!c.xml.empty())
            Write("p.xml", c.xml);
        if (!c.text.empty())
            Write("p.txt", c.text);
        heard.lines.clear();
        engImagePack pack(&manager);
        EXPECT_FALSE(pack.LoadFromPath(u"p")) << c.what;
        EXPECT_EQ(pack.GetFrameCount(), 0) << c.what;
        EXPECT_EQ(pack.GetFrame(0), nullptr);
        // A refused description must not leave frames behind in the manager. The strip case has
        // three frames of 1000000000 pixels, whose right edge of 3000000000 does not fit a 32-bit
        // signed int.
        EXPECT_TRUE(manager.GetImages().empty()) << c.what;
        if (!c.log.empty())
        {
            EXPECT_TRUE(heard.Heard(Utf8ToWideString(c.log))) << c.what;
        }
    }
    // A pack name outside the data folders is not even looked for.
    Write("q.txt", "1 1 1");
    engImagePack pack(&manager);
    // The path would lead to the existing q.txt if it were resolved, so the refusal comes from the
    // name itself.
    EXPECT_FALSE(pack.LoadFromPath(u"x/../q"));
    EXPECT_TRUE(heard.Heard(u"Image pack 'x/../q' refused: not a relative path inside the data folders"));
}

TEST_F(ImagePackTest, ReloadingReleasesTheOldFrames)
{
    Write("a.txt", "8 8 3");
    Write("b.txt", "16 16 1");
    engine.AddPicture(u"a", 24, 8);
    engine.AddPicture(u"b", 16, 16);
    engImagePack pack(&manager);
    ASSERT_TRUE(pack.LoadFromPath(u"a"));
    EXPECT_EQ(manager.GetImages().size(), 3u);
    // One image remains instead of four: the three frames of the first load are released by the
    // second.
    ASSERT_TRUE(pack.LoadFromPath(u"b"));
    EXPECT_EQ(manager.GetImages().size(), 1u);
    pack.Release();
    EXPECT_FALSE(pack.IsLoaded());
    EXPECT_TRUE(manager.GetImages().empty());
}
