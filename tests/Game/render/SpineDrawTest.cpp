// Drawing skeleton instances: the first draw, regions sized by the skeleton file, mirrors and
// offsets, hidden slots, slot listeners and attached children, colours in and out of the world
// light, the draw range, mesh limits and outlines.
#include "Source/Game/render/IRenderWorld.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "framework/engDraw.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <cmath>
#include <functional>

namespace
{
using spinetest::SpineFixture;
using Shape = spinetest::SpineRecordingEngine::Shape;

// A world whose light is the same everywhere and that counts the questions.
class EvenLightWorld : public IRenderWorld
{
public:
    View GetRenderView() const override { return View{vec2f(0.0f, 0.0f), vec2i(640, 480), vec2f(640.0f, 480.0f), 60}; }
    Color3i GetRenderLight(const vec2f&) override
    {
        // Counting every query lets a test check that unlit drawing asks nothing and that vertices
        // shared between triangles are asked about once.
        ++questions;
        return light;
    }
    vec2f RenderScreenToWorld(const vec2f& s) const override { return s; }
    vec2i RenderScreenToCell(const vec2f& s) const override { return vec2i(int(s.x) / 60, int(s.y) / 60); }

    Color3i light{128, 64, 0};
    int questions = 0;
};

// Each test reads what a draw did from the shapes recorded by the fixture's engine. Shapes come in
// slot order, so for the plain figure index 0 is the body, 1 and 2 are the cloak's triangles and 3
// is the arm.
class SpineDrawTest : public SpineFixture
{
protected:
    void TearDown() override
    {
        // The source is global, so it is cleared here, or a later test would still draw in the
        // world set by this one.
        IRenderWorld::SetCurrentSource(nullptr);
        SpineFixture::TearDown();
    }
    // Draws twice (the first draw of an instance draws nothing) and gives the shapes of the second.
    std::vector<Shape> Drawn(SpineAnimationEntity& e, const vec2f& p = vec2f(100.0f, 200.0f), bool mirror = false)
    {
        // The extra draw is made only for an instance that was never drawn. On later calls exactly
        // one draw happens, which the tests that count listener calls or light questions rely on.
        if (e.GetDrawCount() < 1)
            e.Draw(p, mirror, 0.0f);
        // Only the shapes of the draw that follows are returned; those of the extra draw, of
        // earlier calls or of other instances are dropped.
        engine.shapes.clear();
        e.Draw(p, mirror, 0.0f);
        return engine.shapes;
    }
    static float Width(const Shape& s)
    {
        // This is the extent along x, not the length of an edge. It equals the region's width only
        // while the quad is not turned, as for the body; the arm, turned by 30 degrees, would give
        // another number.
        float lo = s.corners[0].x, hi = lo;
        for (const vec2f& c : s.corners)
            lo = std::min(lo, c.x), hi = std::max(hi, c.x);
        return hi - lo;
    }
    static float Height(const Shape& s)
    {
        float lo = s.corners[0].y, hi = lo;
        for (const vec2f& c : s.corners)
            lo = std::min(lo, c.y), hi = std::max(hi, c.y);
        return hi - lo;
    }
};

TEST_F(SpineDrawTest, TheFirstDrawDrawsNothingAndRegionsTakeTheirSizeFromTheFile)
{
    Ref<SpineAnimationEntity> e = Instance(Figure().Get());
    e->Draw(vec2f(100.0f, 200.0f), false, 0.0f);
    EXPECT_TRUE(engine.shapes.empty());
    const std::vector<Shape> shapes = Drawn(*e);
    // Body, the cloak's two triangles, the arm; the bounding box and the empty slots draw nothing.
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0].corners.size(), 4u);
    EXPECT_EQ(shapes[1].corners.size(), 3u);
    EXPECT_EQ(shapes[2].corners.size(), 3u);
    EXPECT_EQ(shapes[3].corners.size(), 4u);
    // The pictures are 32 x 16 pixels; the quad keeps the 20 x 10 of the skeleton file.
    EXPECT_NEAR(Width(shapes[0]), 20.0f, 0.001f);
    // The height is the file's 10 and not the picture's 16.
    EXPECT_NEAR(Height(shapes[0]), 10.0f, 0.001f);
    EXPECT_NEAR(shapes[0].Centre().x, 100.0f, 0.001f);
    EXPECT_NEAR(shapes[0].Centre().y, 190.0f, 0.001f) << "y down: the body bone 10 above the origin";
    // A shape starts with image -1, so this shows that a picture was found for the region.
    EXPECT_GE(shapes[0].image, 0);
    EXPECT_EQ(shapes[0].colours[0], 0xFFFFFFFFu);
}

TEST_F(SpineDrawTest, MirroredResourcesFlipTheSkeletonButNotTheirOffset)
{
    const std::string offset = R"(offset="4,0")";
    Ref<SpineAnimationEntity> plain = Instance(Figure("", offset).Get());
    Ref<SpineAnimationEntity> flipped = Instance(Figure("", offset + R"( mirror="true")").Get());
    // The body is drawn at 100 and the resource offset adds 4, so the skeleton's origin is at 104.
    // The arm bone has x 6 and its region is centred on it, which puts the quad near 110 and armX
    // near 6.
    const float armX = Drawn(*plain)[3].Centre().x - 104.0f;
    // With the arm near the origin, a flipped and an unflipped skeleton would look alike and the
    // checks below would prove nothing.
    ASSERT_GT(armX, 1.0f);
    // With armX 6 the arm lands at 104 - 6 = 98.
    EXPECT_NEAR(Drawn(*flipped)[3].Centre().x, 104.0f - armX, 0.001f) << "offset kept, skeleton flipped";
    Ref<SpineAnimationEntity> twice = Instance(Figure("", offset + R"( mirror="true")").Get());
    // The two mirrors cancel for the skeleton, but the offset becomes -4: the origin is 100 - 4 =
    // 96 and the arm lands at 96 + 6 = 102.
    EXPECT_NEAR(Drawn(*twice, vec2f(100.0f, 200.0f), true)[3].Centre().x, 96.0f + armX, 0.001f)
        << "drawn mirrored: not flipped, the offset negated";
    // The scale of resource and instance, and the draw offset.
    Ref<SpineAnimationEntity> big = Instance(Figure("", R"(scale="2")").Get());
    big->SetScale(1.5f);
    big->SetDrawOffset(10.0f, 0.0f);
    const std::vector<Shape> shapes = Drawn(*big);
    // The two scales multiply: 2 * 1.5 = 3, and 20 * 3 = 60.
    EXPECT_NEAR(Width(shapes[0]), 60.0f, 0.001f);
    // The draw offset is not scaled: 100 + 10 = 110, where a scaled one would give 130.
    EXPECT_NEAR(shapes[0].Centre().x, 110.0f, 0.001f);
}

TEST_F(SpineDrawTest, HiddenSlotsListenersAndAttachedChildren)
{
    Ref<SpineAnimation> r = Figure();
    Ref<SpineAnimationEntity> e = Instance(r.Get());
    Ref<SpineAnimationEntity> shield = Instance(r.Get());
    ASSERT_TRUE(e->EnsureLoaded());
    // The skeleton file spells this slot "Shield", so finding it must not depend on case.
    e->AttachChild(HashString("shield"), shield.Get());
    std::vector<SpineAnimationEntity::SlotGeom> seen;
    int shieldCalls = 0;
    // The geometry is copied out so that it can be checked after the draw. The last argument,
    // false, keeps the slot's own picture from being drawn.
    e->AddSlotListener(
        "arm", [&](SpineAnimationEntity::SlotGeom* g) { seen.push_back(*g); }, false);
    // This listener would let the arm be drawn, but one listener that passes false is enough to
    // suppress it.
    e->AddSlotListener(
        "arm", [&](SpineAnimationEntity::SlotGeom*) {}, true);
    e->AddSlotListener(
        "Shield", [&](SpineAnimationEntity::SlotGeom*) { ++shieldCalls; }, true);
    // The child's first draw draws nothing either. It is used up here, or it could fall into the
    // draw that is measured and the shield's shapes would be missing.
    shield->Draw(vec2f(0.0f, 0.0f), false, 0.0f);

    std::vector<Shape> shapes = Drawn(*e);
    // Body and cloak, no arm (a listener draws it instead), then the shield's body, cloak and arm.
    ASSERT_EQ(shapes.size(), 3u + 4u);
    ASSERT_EQ(seen.size(), 1u);
    // The child is made from the same resource and has a "Shield" slot too, but the listener
    // belongs to the parent, so it is called once.
    EXPECT_EQ(shieldCalls, 1);
    const vec2f bone = e->GetBonePosition("arm", 1, 1.0f);
    // A listener gets the bone in drawing coordinates, with y down. The arm bone is 6 to the right
    // and 10 + 2 = 12 above the origin, so the slot is at (106, 188).
    EXPECT_NEAR(seen[0].x, 100.0f + bone.x, 0.001f);
    EXPECT_NEAR(seen[0].y, 200.0f + bone.y, 0.001f);
    // The origin is the position passed to the draw, not that of the bone.
    EXPECT_FLOAT_EQ(seen[0].originX, 100.0f);
    EXPECT_FALSE(seen[0].mirror);
    // The shield stands on the arm, turned with it: its body 10 units from the arm's bone.
    const vec2f lean = shapes[3].Centre() - vec2f(seen[0].x, seen[0].y);
    // Only the distance is compared, because the child's body bone, 10 above its root, is turned
    // along with the arm.
    EXPECT_NEAR(std::sqrt(lean.x * lean.x + lean.y * lean.y), 10.0f, 0.001f);
    EXPECT_NEAR(seen[0].rotation, e->FindBone("arm")->worldRotation, 0.001f);

    // Hiding the slot also hides the skeleton attached to it. The arm stays suppressed by its
    // listener, which leaves the body and the cloak's two triangles.
    ASSERT_TRUE(e->SetSlotVisible(HashString("Shield"), false));
    shapes = Drawn(*e);
    EXPECT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shieldCalls, 1) << "a hidden slot calls no listener";
    e->ClearSlotListeners();
    e->ClearChildren();
    // The "Shield" slot is still hidden here; the fourth shape is the arm, drawn again now that no
    // listener replaces it.
    EXPECT_EQ(Drawn(*e).size(), 4u);
}

TEST_F(SpineDrawTest, OwnColoursIgnoreTheWorldLightAndTheDrawingColour)
{
    // A static can be returned by the lambda below without a capture. The assignment resets its
    // light and count in case the test runs more than once in a process.
    static EvenLightWorld world;
    world = EvenLightWorld();
    IRenderWorld::SetCurrentSource([]() -> IRenderWorld* { return &world; });
    Ref<SpineAnimationEntity> e = Instance(Figure().Get());
    ASSERT_TRUE(e->EnsureLoaded());
    ASSERT_TRUE(e->SetSlotColorEnabled(HashString("body"), true));
    ASSERT_TRUE(e->SetSlotColor(HashString("body"), 255, 0, 255));
    engDraw::Instance()->SetColor(Color4i(100, 100, 100, 255));
    std::vector<Shape> shapes = Drawn(*e);
    EXPECT_EQ(shapes[0].colours[0], 0xFFFF00FFu) << "own colour";
    // 100 is 0x64 in each channel.
    EXPECT_EQ(shapes[3].colours[0], 0xFF646464u) << "the drawing colour tints the others";
    EXPECT_EQ(shapes[1].colours[0], 0xFF646464u);
    EXPECT_EQ(engine.color[0], 100) << "the drawing colour is given back";
    // A world is set, but an instance that is not world lit must not ask it for light.
    EXPECT_EQ(world.questions, 0);

    e->SetWorldLit(true);
    shapes = Drawn(*e);
    EXPECT_EQ(shapes[0].colours[0], 0xFFFF00FFu);
    // The light 128, 64, 0 is 0x80, 0x40, 0x00 with full alpha.
    EXPECT_EQ(shapes[3].colours[0], 0xFF804000u) << "lit: the light at the quad, not the drawing colour";
    EXPECT_EQ(shapes[1].colours[2], 0xFF804000u);
    // One question for the arm, one per vertex of the cloak (four, shared by two triangles).
    EXPECT_EQ(world.questions, 5);
}

TEST_F(SpineDrawTest, TheDrawRangeAndOutlines)
{
    Ref<SpineAnimationEntity> e = Instance(Figure().Get());
    // Both ends are slot indices and both are included: body 0, cloak 1, arm 2.
    e->SetDrawRange(2, 2);
    ASSERT_EQ(Drawn(*e).size(), 1u) << "only the arm";
    e->SetDrawRange(1, 0);
    EXPECT_EQ(Drawn(*e).size(), 3u) << "a last index of 0 draws to the end";
    // The figure has six slots, so a range starting at 7 holds none and must draw nothing.
    e->SetDrawRange(7, 0);
    EXPECT_TRUE(Drawn(*e).empty());
    e->SetDrawRange(0, 0);
    e->SetDebugOutline(true);
    // Drawn clears the shapes but not the calls, so lines from earlier draws would be counted too.
    engine.calls.clear();
    Drawn(*e);
    EXPECT_EQ(engine.Calls("DrawLine").size(), 4u + 3u + 3u + 4u);
}

TEST_F(SpineDrawTest, MeshesOverFiveHundredVerticesAreSkipped)
{
    // Builds a mesh with the given number of vertices but a single triangle, so the limit is
    // tested on vertices and not on triangles.
    const auto mesh = [&](int vertices) {
        std::string xy, uv;
        for (int i = 0; i < vertices; ++i)
        {
            // The vertices fill rows of seven: vertex 8 is at (1, 1).
            xy += (i ? "," : "") + std::to_string(i % 7) + "," + std::to_string(i / 7);
            uv += std::string(i ? "," : "") + "0.5,0.5";
        }
        // Each size gets its own folder, so the second skeleton does not overwrite the first.
        const std::string name = "mesh" + std::to_string(vertices);
        dir.Write("spine/" + name + "/s.json",
                  R"({"bones": [{"name": "root"}], "slots": [{"name": "m", "bone": "root", "attachment": "m"}],
                      "skins": [{"name": "default", "attachments": [{"slot": "m", "name": "m", "path": "p", "type": "mesh",
                      "vertices": [)" +
                      xy + R"(], "uvs": [)" + uv + R"(], "triangles": [0, 1, 2]}]}]})");
        Picture(u"spine/" + Utf8ToWideString(name) + u"/p", 8, 8);
        return Resource("<m path=\"spine/" + name + "\" json=\"s.json\"/>");
    };
    Ref<SpineAnimationEntity> small = Instance(mesh(500).Get());
    // 500 vertices are still allowed; the limit is inclusive.
    EXPECT_EQ(Drawn(*small).size(), 1u);
    Ref<SpineAnimationEntity> large = Instance(mesh(501).Get());
    // Without this check a skeleton that failed to load would also draw nothing and the test would
    // pass for the wrong reason.
    ASSERT_TRUE(large->EnsureLoaded());
    EXPECT_TRUE(Drawn(*large).empty());
}
} // namespace
