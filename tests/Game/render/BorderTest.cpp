// Block borders: reading the definitions (both forms, imports with exclusions and their folder),
// the sides a layer draws for a cell's open sides, where each strip goes with its angle, corner
// colours and draw layer, the picture chosen by the variant, and the look-up by name.
#include "Source/Game/render/Border.h"
#include "Source/Game/render/Borderer.h"
#include "tests/Game/render/SceneryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using scenerytest::Element;

class BorderTest : public scenerytest::SceneryTest
{
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        // The strips are four times as wide as they are high, which gives the drawn sizes expected
        // below. No picture is made for gfx/missing, so the definitions that name it test a failed
        // load.
        Picture(u"gfx/strip0", 32, 8);
        Picture(u"gfx/strip1", 32, 8);
        Picture(u"gfx/strip2", 32, 8);
    }
    void TearDown() override
    {
        // Frees the Borderer that Loaded created with new, before the base fixture goes.
        Borderer::ReleaseInstance();
        SceneryTest::TearDown();
    }
    // Builds a Borderer from the text alone. The parsed element lives only until this returns,
    // while the Borderer stays in use, and the caller must not delete the result.
    Borderer& Loaded(const char* text)
    {
        Borderer* borderer = new Borderer(Borderer::Empty{});
        Element element(text);
        borderer->LoadFrom(element.Get());
        return *borderer;
    }
    // Top-left, top-right, bottom-right, bottom-left.
    const Color3i corners[4] = {{0x11, 0, 0}, {0x22, 0, 0}, {0x33, 0, 0}, {0x44, 0, 0}};
};

// Each digit of an align value names one side: 1 top, 2 left, 3 right, 4 bottom. The first border
// lists its layers, while the second has its align and files directly and is read as a single
// layer. The three ontop values (true, none, false) differ so that the test can tell which one
// counts.
const char* const kStrips = R"(<borders>
    <border name="Grass">
        <layers>
            <layer name="tufts" align="14" align_back="2" align_front="3" offset="1,2">
                <file path="gfx/strip0" ontop="true" /><file path="gfx/strip1" /><file path="gfx/strip2" ontop="false" />
            </layer>
            <layer name="roots" align="1234"><file path="gfx/missing" /></layer>
        </layers>
    </border>
    <border name="edge" align="23">
        <files><file path="gfx/strip0" /><file path="gfx/missing" /></files>
    </border>
</borders>)";
} // namespace

TEST_F(BorderTest, BothFormsAreReadAndMissingPicturesLeftOut)
{
    Borderer& b = Loaded(kStrips);
    ASSERT_EQ(b.GetBorders().size(), 2u);
    const Border* grass = b.Find(HashString("grass"));
    ASSERT_NE(grass, nullptr) << "names match whatever their letter case";
    EXPECT_EQ(b.Find(HashString("")), nullptr);
    EXPECT_EQ(b.Find(HashString("moss")), nullptr);
    ASSERT_EQ(grass->GetLayers().size(), 2u);
    const Border::Layer& tufts = grass->GetLayers()[0];
    EXPECT_EQ(tufts.align, Border::kTop | Border::kBottom);
    EXPECT_EQ(tufts.alignBack, Border::kLeft);
    // Front sides use the same four side bits moved up by four, so one mask can hold plain and
    // front sides together.
    EXPECT_EQ(tufts.alignFront, Border::kRight << 4);
    EXPECT_EQ(tufts.offset, vec2f(1.0f, 2.0f));
    EXPECT_EQ(tufts.images.size(), 3u);
    EXPECT_FALSE(tufts.onTop) << "the last file's flag wins";
    // A layer whose only picture is missing still stays in the list, with no images to draw.
    EXPECT_TRUE(grass->GetLayers()[1].images.empty());
    const Border* edge = b.Find(HashString("edge"));
    ASSERT_EQ(edge->GetLayers().size(), 1u);
    EXPECT_EQ(edge->GetLayers()[0].align, Border::kLeft | Border::kRight);
    EXPECT_EQ(edge->GetLayers()[0].images.size(), 1u);
}

TEST_F(BorderTest, ACellOpenOnAllSidesGetsAStripPerSideAtItsAngle)
{
    Borderer& b = Loaded(R"(<borders><border name="all"><layers>
        <layer align="1234" offset="3,2"><file path="gfx/strip0" /></layer>
    </layers></border></borders>)");
    // The mask 15 sets all four plain side bits. The 8 after it is the draw layer, which is why
    // the items are looked for there.
    b.Find(HashString("all"))->Draw(vec2f(100.0f, 200.0f), 64.0f, 0, 15, 8, false, corners, true);
    const auto items = render.GetItems(8);
    ASSERT_EQ(items.size(), 4u);
    // The strip is 64 x 16 (its larger side the cell size): top, bottom, left, right.
    const struct
    {
        float x, y, angle;
        // The positions are the upper left corner before turning, and each strip is centred on its
        // side and then pushed outwards by the offset. For the top, 200 - 8 - 2 = 190, so the
        // centre is at 198, two above the edge. The colours run clockwise round the cell: the
        // bottom strip, turned by 180, starts at the bottom right (0x33) and ends at the bottom
        // left (0x44).
        uint32_t first, second;
    } expected[] = {
        {100.0f, 200.0f - 8.0f - 2.0f, 0.0f, 0xFF110000u, 0xFF220000u},
        {100.0f, 200.0f + 64.0f - 8.0f + 2.0f, 180.0f, 0xFF330000u, 0xFF440000u},
        {100.0f - 32.0f - 3.0f, 200.0f + 32.0f - 8.0f, 90.0f, 0xFF440000u, 0xFF110000u},
        {100.0f + 32.0f + 3.0f, 200.0f + 32.0f - 8.0f, -90.0f, 0xFF220000u, 0xFF330000u},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(items[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(items[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(items[i].width, 64.0f) << i;
        EXPECT_FLOAT_EQ(items[i].height, 16.0f) << i;
        EXPECT_FLOAT_EQ(items[i].rotation, expected[i].angle) << i;
        // Corners 0 and 3 are the strip's left end and 1 and 2 its right end, so the colour
        // changes only along the strip.
        EXPECT_EQ(items[i].colors[0], expected[i].first) << i;
        EXPECT_EQ(items[i].colors[1], expected[i].second) << i;
        EXPECT_EQ(items[i].colors[2], expected[i].second) << i;
        EXPECT_EQ(items[i].colors[3], expected[i].first) << i;
    }
}

TEST_F(BorderTest, TheOpenSidesTheLayerAndTheVariantChooseWhatIsDrawn)
{
    Borderer& b = Loaded(kStrips);
    const Border& grass = *b.Find(HashString("grass"));
    const struct
    {
        const char* what;
        // The low four bits are the plain open sides and the next four the front ones. A side is
        // drawn only if the layer's matching align value has it too.
        int32_t mask;
        bool back;
        // The variant wraps round the number of pictures, so 7 with three pictures gives 7 % 3 =
        // 1.
        int32_t variant;
        // Items per layer 8, 9 (one higher) and 85 (on top), and the picture of the first item.
        size_t onLayer, higher, onTop;
        // An index into the first layer's images; -1 marks a case that draws nothing, where there
        // is no picture to compare.
        int picture;
    } cases[] = {
        {"align 1 and 4: open at the top and at the bottom", Border::kTop | Border::kBottom, false, 0, 2, 0, 0, 0},
        {"open only at the left: not a front side", Border::kLeft, false, 0, 0, 0, 0, -1},
        {"a back block takes align_back", Border::kLeft | Border::kTop, true, 0, 1, 0, 0, 0},
        {"a front side goes one layer higher", (Border::kRight << 4) | Border::kTop, false, 1, 1, 1, 0, 1},
        {"variant 7 of three pictures is picture 1", Border::kTop, false, 7, 1, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        grass.Draw(vec2f(0.0f, 0.0f), 32.0f, c.variant, c.mask, 8, c.back, corners, true);
        EXPECT_EQ(render.GetItems(8).size(), c.onLayer) << c.what;
        EXPECT_EQ(render.GetItems(9).size(), c.higher) << c.what;
        EXPECT_EQ(render.GetItems(Border::kOnTopLayer).size(), c.onTop) << c.what;
        if (c.picture >= 0)
        {
            const int32_t handle = grass.GetLayers()[0].images[static_cast<size_t>(c.picture)]->GetHandle();
            // Takes the first item from the lowest draw layer that has any. In the front side case
            // both 8 and 9 hold a strip, and the one on 8 is compared.
            const int32_t first = !render.GetItems(8).empty()   ? render.GetItems(8)[0].texture
                                  : !render.GetItems(9).empty() ? render.GetItems(9)[0].texture
                                                                : render.GetItems(Border::kOnTopLayer)[0].texture;
            EXPECT_EQ(first, handle) << c.what;
        }
        // Drawn items stay in the recorder until cleared, so without this the next case would
        // count these strips as well.
        for (int32_t layer : {8, 9, Border::kOnTopLayer})
            render.ClearLayer(layer);
    }
    Borderer& top = Loaded(R"(<borders><border name="top"><layers>
        <layer align="1" align_front="1"><file path="gfx/strip0" ontop="true" /></layer>
    </layers></border></borders>)");
    top.Find(HashString("top"))->Draw(vec2f(0.0f, 0.0f), 32.0f, 0, Border::kTop, 8, false, corners, true);
    EXPECT_EQ(render.GetItems(Border::kOnTopLayer).size(), 1u) << "an on-top layer's strips go to layer 85";
    // The same side is now given as a front side. The layer is still marked on top, yet its strip
    // is expected on 8 + 1 = 9, so being a front side outweighs the on-top flag.
    top.Find(HashString("top"))->Draw(vec2f(0.0f, 0.0f), 32.0f, 0, Border::kTop << 4, 8, false, corners, true);
    EXPECT_EQ(render.GetItems(9).size(), 1u) << "a front side still goes one layer higher";
}

TEST_F(BorderTest, AnImportAddsTheOtherBordersLayersButTheExcludedOnes)
{
    // The import folder is joined to the file's path with a backslash, and the path's own slash is
    // kept. The pictures must be registered under exactly these names to be found.
    Picture(u"imports\\gfx/strip0", 16, 16);
    Picture(u"imports\\gfx/strip1", 16, 16);
    Borderer& b = Loaded(R"(<borders>
        <border name="base"><layers>
            <layer name="a" align="1"><file path="gfx/strip0" /></layer>
            <layer name="b" align="4"><file path="gfx/strip1" /></layer>
            <layer name="c" align="2"><file path="gfx/strip0" /></layer>
        </layers></border>
        <border name="snowy"><layers import="base" import_path="imports" exclude="b,z">
            <layer name="own" align="3"><file path="gfx/strip2" /></layer>
        </layers></border>
        <border name="lost"><layers import="nothing" /></border>
    </borders>)");
    const Border& snowy = *b.Find(HashString("snowy"));
    // Of the three layers in "base", "b" is excluded, which leaves two besides the border's own
    // one. The "z" in the exclude list matches no layer and has no effect.
    ASSERT_EQ(snowy.GetLayers().size(), 3u);
    // The border's own layers come first and the imported ones follow in their original order,
    // although the import is named on the enclosing element.
    EXPECT_EQ(snowy.GetLayers()[0].name, String("own"));
    EXPECT_EQ(snowy.GetLayers()[1].name, String("a"));
    EXPECT_EQ(snowy.GetLayers()[2].name, String("c"));
    ASSERT_EQ(snowy.GetLayers()[1].images.size(), 1u);
    // The imported layer has its picture from the import folder, not the gfx/strip0 that "base"
    // itself names.
    EXPECT_EQ(snowy.GetLayers()[1].images[0]->GetName(), String("imports\\gfx/strip0"));
    EXPECT_TRUE(b.Find(HashString("lost"))->GetLayers().empty()) << "an import of nothing adds nothing";
}
