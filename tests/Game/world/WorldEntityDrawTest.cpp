// The world's entity passes on a small world: placed entities queue their pictures before the
// grid, in their layer and in the light of their cell, and dropped resources draw in their layers'
// turns where they can be seen.
#include "Source/Game/app/Game.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/AnimatedItemEntity.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/layout/engLayout.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// A 6 x 10 world of 40-unit cells seen whole at zoom 1 on a 240 x 400 screen, every cell revealed
// and in daylight tinted (200, 100, 50).
class WorldEntityDrawTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="rock" file="gfx/rockicon" application="block"/>
            <resource name="torch" file="gfx/torchicon" application="furniture" properties="light=6"/>
            <resource name="crystal" file="gfx/rockicon" application="block" properties="shine"/>)");
        Blocks(R"(<block name="rock" file="gfx/rock" resource="rock"/>
            <block name="door" file="gfx/door" properties="door"/>
            <block name="vine" file="gfx/vine" through="true"/>)");
        dir.Write("data/items.xml", R"(<items>
            <item name="hut" file="gfx/hut" size="2" align="down"/>
            <item name="sign" file="gfx/sign"/>
            <item name="beacon" file="gfx/beacon" properties="draw_image_as_mini"/>
            <item name="forge" file="gfx/sign" effect="forge_embers_test" effect_scale="2"/>
            <item name="banner" file="gfx/sign" properties="animated_entity"/>
            <item name="lamp" file="gfx/sign" size="1" layout="lamp_test"/>
            <item name="post" file="gfx/sign" size="1" layout="area_test"/>
            <item name="ghost" file="gfx/sign" layout="missing_test"/>
            <item name="shrine" file="gfx/shrine" properties="draw_all">
                <images><image file="gfx/halo"/></images>
            </item>
        </items>)");
        for (const char16_t* name : {u"gfx/rock", u"gfx/door", u"gfx/vine", u"gfx/sign"})
            Picture(name, 40, 40);
        Picture(u"gfx/hut", 120, 80);
        Picture(u"gfx/shrine", 40, 60);
        Picture(u"gfx/halo", 20, 10);
        Picture(u"gfx/beacon", 20, 10);
        Picture(u"gfx/rockicon", 20, 16);
        Picture(u"gfx/torchicon", 10, 30);
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        world.InitServices();
        world.Create(6, 10);
        world.SetHorizonRow(20);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 6; ++x)
                world.GetCell(x, y)->flags = 0;
        new DynamicLighting();
        Game* game = new Game();
        game->SetPointerLightOff(true);
        // The entities' cells count in the world's cell size.
        Config::Instance()->blocksize = 40;
        CurrentWorld = &world;
        world.RebuildStaticLightsTree();
        world.SetAmbientColour(Color3i(200, 100, 50));
        world.SetScreenSize(240, 400);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        Scale::Instance()->SetIndex(0);
    }
    void TearDown() override
    {
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        Frustum::ReleaseInstance();
        Game::ReleaseInstance();
        Config::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    void Picture(const std::u16string& name, int width, int height)
    {
        engine.AddPicture(name, width, height);
        Exists(name);
    }
    ItemEntity* Place(const char* name, int32_t x, int32_t y)
    {
        return world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{x, y}, nullptr, -1);
    }
    // The engine's textured quads of the frame, as "image x0 y0 x2 y2" (top-left and bottom-right
    // corners).
    std::vector<std::string> Quads()
    {
        std::vector<std::string> out;
        for (const std::string& call : engine.Calls("DrawQuadTextured"))
        {
            float v[13] = {};
            std::sscanf(call.c_str(), "DrawQuadTextured %g %g %g %g %g %g %g %g %g %g %g %g %g", &v[0], &v[1], &v[2],
                        &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12]);
            char text[96];
            std::snprintf(text, sizeof text, "%s %g %g %g %g", ImageName(int(v[0])).c_str(), double(v[1]), double(v[2]),
                          double(v[9]), double(v[10]));
            out.push_back(text);
        }
        return out;
    }
    // The picture of a template or resource of the fixture with the engine handle.
    std::string ImageName(int32_t handle)
    {
        for (const char* name : {"hut", "sign", "shrine"})
            for (const Ref<qoMPImage>& image : world.FindItem(HashString(name))->images)
                if (image->GetHandle() == handle)
                    return image->GetName().c_str();
        for (const char* name : {"rock", "torch"})
            if (qoMPImage* image = world.GetResource(world.FindResourceIndex(HashString(name)))->GetImage(0);
                image && image->GetHandle() == handle)
                return image->GetName().c_str();
        return std::to_string(handle);
    }
    // The frame: the grid pass (with the placed entities), then every layer.
    void Frame()
    {
        engine.calls.clear();
        world.DrawGrid();
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    }
};
} // namespace

TEST_F(WorldEntityDrawTest, APlacedEntityQueuesItsPictureInItsLayerInTheLightOfItsCell)
{
    ItemEntity* hut = Place("hut", 2, 3);
    ASSERT_NE(hut, nullptr);
    world.DrawGrid();
    const auto items = Render::Instance()->GetItems(hut->GetDrawLayer());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].drawer, nullptr);
    // White times the cell's light (200, 100, 50).
    EXPECT_EQ(items[0].colors[0], 0xFFC86432u);
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);

    // Centred on the cell's column, standing on the bottom edge of the cell: 120 x 80 from
    // (100 - 60, 160 - 80).
    Frame();
    EXPECT_EQ(Quads(), std::vector<std::string>({"gfx/hut 40 80 160 160"}));
    // An entity that is not lit keeps its own colour.
    hut->SetLit(false);
    world.DrawGrid();
    EXPECT_EQ(Render::Instance()->GetItems(hut->GetDrawLayer())[0].colors[0], 0xFFFFFFFFu);
    Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    // A template that does not align down is centred on its cell.
    hut->MarkRemoved();
    Place("sign", 4, 5);
    hut->SetFirstFlag(0);
    Frame();
    EXPECT_EQ(Quads(), std::vector<std::string>({"gfx/sign 160 200 200 240"}));
}

TEST_F(WorldEntityDrawTest, EntitiesThatCannotBeSeenQueueNothing)
{
    struct Case
    {
        const char* what;
        bool present;
        bool hidden;
        bool gameWorld;
        vec2f camera;
        bool drawn;
    };
    const Case cases[] = {
        {"in view", true, false, true, {0, 0}, true},
        {"not present", false, false, true, {0, 0}, false},
        {"hidden cell in play", true, true, true, {0, 0}, false},
        {"hidden cell in the editor", true, true, false, {0, 0}, true},
        // The camera of a world in play stays over its grid; the editor's goes anywhere.
        {"out of view", true, false, false, {-2000, 0}, false},
    };
    for (const Case& c : cases)
    {
        ItemEntity* sign = Place("sign", 1, 1);
        sign->SetFirstFlag(c.present ? 1 : 0);
        world.GetCell(1, 1)->flags = c.hidden ? CellFlags::kHidden : 0;
        world.SetGameWorld(c.gameWorld);
        world.SetCameraOffset(c.camera.x, c.camera.y);
        world.UpdateView();
        world.DrawGrid();
        EXPECT_EQ(Render::Instance()->GetItems(sign->GetDrawLayer()).size(), c.drawn ? 1u : 0u) << c.what;
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
        sign->SetFirstFlag(0);
    }
}

TEST_F(WorldEntityDrawTest, ATemplateDrawnWholeQueuesEveryPictureAtOnce)
{
    ItemEntity* shrine = Place("shrine", 3, 2);
    world.DrawGrid();
    // The first picture in the entity's layer, the others in layer 88, each centred on the cell.
    const auto first = Render::Instance()->GetItems(shrine->GetDrawLayer());
    const auto others = Render::Instance()->GetItems(88);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(first[0].drawer, nullptr);
    EXPECT_EQ(vec2f(first[0].x, first[0].y), vec2f(120.0f, 70.0f));
    EXPECT_EQ(vec2f(first[0].width, first[0].height), vec2f(40.0f, 60.0f));
    EXPECT_EQ(vec2f(others[0].x, others[0].y), vec2f(130.0f, 95.0f));
    EXPECT_EQ(others[0].colors[0], 0xFFC86432u);
}

TEST_F(WorldEntityDrawTest, DroppedResourcesDrawWhereTheyCanBeSeen)
{
    const int32_t rock = world.FindResourceIndex(HashString("rock"));
    DynamicEntity* drop = world.SpawnDroppedResource(rock, vec2f(100.0f, 60.0f), -1);
    ASSERT_NE(drop, nullptr);
    drop->SetSize(10.0f, 10.0f);
    ASSERT_EQ(drop->GetDrawLayer(), 79);
    struct Case
    {
        const char* what;
        int32_t zoomIndex;
        bool fog;
        bool hidden;
        const char* front;
        bool drawn;
    };
    const Case cases[] = {
        {"in the open", 0, false, false, nullptr, true},
        {"far zoom", 3, false, false, nullptr, false},
        {"hidden under fog of war", 0, true, true, nullptr, false},
        {"hidden without fog of war", 0, false, true, nullptr, true},
        {"inside a solid block", 0, false, false, "rock", false},
        {"in a doorway", 0, false, false, "door", true},
        {"among vines", 0, false, false, "vine", true},
    };
    for (const Case& c : cases)
    {
        Scale::Instance()->SetIndex(c.zoomIndex);
        world.SetFogOfWar(c.fog);
        WorldCell* cell = world.GetCell(2, 1);
        cell->flags = c.hidden ? CellFlags::kHidden : 0;
        cell->front = c.front ? static_cast<int16_t>(Block(c.front).id) : -1;
        world.UpdateView();
        Frame();
        // Its icon at its own size, centred on its position.
        EXPECT_EQ(Quads(),
                  c.drawn ? std::vector<std::string>({"gfx/rockicon 90 52 110 68"}) : std::vector<std::string>())
            << c.what;
    }
}

TEST_F(WorldEntityDrawTest, ADroppedResourceInTheLightOfItsPlace)
{
    // Scaled to the larger side of its size, but never below the icon's own.
    world.SpawnDroppedResource(world.FindResourceIndex(HashString("rock")), vec2f(100.0f, 60.0f), -1)
        ->SetSize(30.0f, 20.0f);
    world.SpawnDroppedResource(world.FindResourceIndex(HashString("torch")), vec2f(180.0f, 60.0f), -1)
        ->SetSize(20.0f, 20.0f);
    Frame();
    // The rock in the day's light; the torch, which gives light, in white.
    const std::vector<std::string> colours = engine.Calls("SetColor");
    const auto rockAt = std::find(colours.begin(), colours.end(), "SetColor 200 100 50 255");
    ASSERT_NE(rockAt, colours.end());
    EXPECT_NE(std::find(rockAt, colours.end(), "SetColor 255 255 255 255"), colours.end());
    EXPECT_EQ(Quads(), std::vector<std::string>({"gfx/rockicon 85 48 115 72", "gfx/torchicon 175 45 185 75"}));
}

TEST_F(WorldEntityDrawTest, ADroppedResourceGlowsWhileItGlowsOrShines)
{
    // A catalogue that knows both glows: a dot that stays where it is born.
    Picture(u"gfx/particles/dot", 16, 16);
    particletest::EffectText text;
    text.systems[0].number = 10;
    for (const char* name : {"scroll_glow", "res_glow_invent"})
        dir.Write(std::string("gfx/particles/") + name + ".xml", text.Text());
    engParticleManager catalogue;
    Effecter* effects = new Effecter();
    effects->SetCatalogue(&catalogue);

    DynamicEntity* drop =
        world.SpawnDroppedResource(world.FindResourceIndex(HashString("rock")), vec2f(100.0f, 60.0f), -1);
    drop->SetSize(10.0f, 10.0f);
    drop->SetGlow(true);
    // Held: nothing runs.
    drop->SetThirdFlag(1);
    drop->Update(0.1f);
    EXPECT_EQ(drop->GetGlowEffect(), -1);
    drop->SetThirdFlag(0);
    drop->Update(0.1f);
    const int32_t glow = drop->GetGlowEffect();
    ASSERT_GE(glow, 0);
    const Effecter::Record* record = effects->GetRecord(glow);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nameHash, HashString("scroll_glow").Hash());
    EXPECT_TRUE(record->manual) << "the drop draws its glow itself";
    EXPECT_TRUE(record->looping);
    EXPECT_EQ(record->layer, 97);
    // The glow follows the drop.
    drop->SetPosition(vec2f(110.0f, 60.0f));
    drop->Update(0.1f);
    EXPECT_EQ(drop->GetGlowEffect(), glow);
    EXPECT_EQ(effects->GetRecord(glow)->position, vec2f(110.0f, 60.0f));

    // Drawn before the icon while the drop glows.
    effects->Update(0.5f);
    Frame();
    std::vector<std::string> quads = Quads();
    ASSERT_GE(quads.size(), 2u);
    EXPECT_EQ(quads.back(), "gfx/rockicon 100 52 120 68");
    EXPECT_NE(quads.front().find(' '), std::string::npos);
    EXPECT_NE(quads.front().rfind("gfx/rockicon", 0), 0u) << "the glow first";

    // No longer glowing: the effect fades and is forgotten.
    drop->SetGlow(false);
    drop->Update(0.1f);
    EXPECT_EQ(drop->GetGlowEffect(), -1);
    EXPECT_TRUE(effects->IsStopping(glow));

    // A shining resource glows of its own, drawn after its icon; its glow stops with the drop.
    DynamicEntity* crystal =
        world.SpawnDroppedResource(world.FindResourceIndex(HashString("crystal")), vec2f(180.0f, 60.0f), -1);
    crystal->SetSize(10.0f, 10.0f);
    crystal->Update(0.1f);
    const int32_t shine = crystal->GetGlowEffect();
    ASSERT_GE(shine, 0);
    EXPECT_EQ(effects->GetRecord(shine)->nameHash, HashString("res_glow_invent").Hash());
    effects->Update(0.5f);
    Frame();
    quads = Quads();
    const auto icon =
        std::find_if(quads.begin(), quads.end(), [](const std::string& q) { return q.ends_with(" 170 52 190 68"); });
    ASSERT_NE(icon, quads.end());
    EXPECT_NE(icon + 1, quads.end()) << "the shine last";
    world.ClearContents();
    EXPECT_TRUE(effects->IsStopping(shine));
    Effecter::ReleaseInstance();
}

TEST_F(WorldEntityDrawTest, ADropGuardedForItsOwnerShowsTheMarkerUntilItsTimeRunsOut)
{
    Picture(u"gfx/level_tiles/voduv_res/shine", 32, 32);
    DynamicEntity* drop =
        world.SpawnDroppedResource(world.FindResourceIndex(HashString("rock")), vec2f(100.0f, 60.0f), -1);
    drop->SetSize(10.0f, 10.0f);
    drop->SetOwner(1);
    drop->SetOwnerOnlyTime(3.0f);
    drop->SetReady(true);
    // Alone, nothing is guarded.
    Frame();
    EXPECT_EQ(Quads(), std::vector<std::string>({"gfx/rockicon 90 52 110 68"}));

    Game::Instance()->SetNetworkMode(Game::kNetworkSecondLayer);
    NetworkHelper::SetLocalPlayerIndex(0);
    struct Case
    {
        NetworkHelper::Role role;
        const char* tint;
    };
    for (const Case& c : {Case{NetworkHelper::Role::Host, "SetColor 0 110 255 255"},
                          Case{NetworkHelper::Role::JoinedClient, "SetColor 255 0 30 255"}})
    {
        NetworkHelper::SetRole(c.role);
        Frame();
        // The marker first, 10 larger than the drop, in the colour of this machine's role.
        std::vector<std::string> quads = Quads();
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[1], "gfx/rockicon 90 52 110 68");
        EXPECT_NE(quads[0].find(" 90 50 110 70"), std::string::npos) << quads[0];
        const std::vector<std::string> colours = engine.Calls("SetColor");
        EXPECT_NE(std::find(colours.begin(), colours.end(), c.tint), colours.end()) << c.tint;
    }

    // The owner's time runs down; in its last second the marker fades.
    drop->Update(1.5f);
    EXPECT_FLOAT_EQ(drop->GetOwnerOnlyTime(), 1.5f);
    ASSERT_NE(drop->GetOwnerMarker(), nullptr);
    EXPECT_FALSE(drop->GetOwnerMarker()->IsColorOverridden());
    drop->Update(0.75f);
    EXPECT_TRUE(drop->GetOwnerMarker()->IsColorOverridden());
    EXPECT_LT(drop->GetOwnerMarker()->GetColor()->a, 255);
    EXPECT_TRUE(drop->IsReady());
    // Run out: free for everyone, and this machine has to find it again.
    drop->Update(1.0f);
    EXPECT_FALSE(drop->IsReady());
    Frame();
    EXPECT_EQ(Quads(), std::vector<std::string>({"gfx/rockicon 90 52 110 68"}));

    // A drop of this machine's own player shows no marker.
    drop->SetOwner(0);
    drop->SetOwnerOnlyTime(3.0f);
    Frame();
    EXPECT_EQ(Quads(), std::vector<std::string>({"gfx/rockicon 90 52 110 68"}));
    NetworkHelper::SetRole(NetworkHelper::Role::Alone);
    NetworkHelper::SetLocalPlayerIndex(-1);
    Game::Instance()->SetNetworkMode(0);
}

TEST_F(WorldEntityDrawTest, APlacedEntityPlaysItsTemplatesEffectInAWorldInPlay)
{
    // The effect: dots that stay where they are born, from the process's particle catalogue.
    Picture(u"gfx/particles/dot", 16, 16);
    particletest::EffectText text;
    text.systems[0].number = 10;
    dir.Write("gfx/particles/forge_embers_test.xml", text.Text());

    // In the editor's world the effect is not made.
    ItemEntity* edited = Place("forge", 1, 1);
    Frame();
    EXPECT_EQ(edited->GetEffect(), nullptr);

    world.SetGameWorld(true);
    ItemEntity* forge = Place("forge", 3, 2);
    Frame();
    ASSERT_NE(forge->GetEffect(), nullptr);
    EXPECT_TRUE(forge->GetEffect()->IsActive());
    EXPECT_EQ(forge->GetEffect()->GetScale(), vec2f(2.0f, 2.0f)) << "the template's effect_scale";
    // The update steps it; the next frame draws its particles after the entity's picture.
    forge->Update(0.5f);
    Frame();
    std::vector<std::string> quads = Quads();
    const auto picture =
        std::find_if(quads.begin(), quads.end(), [](const std::string& q) { return q.ends_with(" 120 80 160 120"); });
    ASSERT_NE(picture, quads.end()) << ::testing::PrintToString(quads);
    EXPECT_GT(quads.end() - picture, 1) << "the effect after the picture";
    const size_t withEffect = quads.size();

    // Hidden, the effect is not drawn.
    forge->SetEffectShown(false);
    Frame();
    EXPECT_LT(Quads().size(), withEffect);
}

TEST_F(WorldEntityDrawTest, AnAnimatedEntityDrawsInItsOwnColourTimesTheLight)
{
    auto* banner = dynamic_cast<AnimatedItemEntity*>(Place("banner", 2, 2));
    ASSERT_NE(banner, nullptr);
    banner->SetColor(Color4i(255, 128, 0, 128));
    Frame();
    // The light of its cell (200, 100, 50) times its own colour while its picture is drawn, and
    // the light again after it.
    const std::vector<std::string> colours = engine.Calls("SetColor");
    const auto own = std::find(colours.begin(), colours.end(), "SetColor 200 50 0 128");
    ASSERT_NE(own, colours.end()) << ::testing::PrintToString(colours);
    ASSERT_NE(own + 1, colours.end());
    EXPECT_EQ(*(own + 1), "SetColor 200 100 50 255");
    EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(WorldEntityDrawTest, AnEntityWithALayoutDrawsItScaledToItsTemplateAndTinted)
{
    // A layout twice as wide as high, its picture the sign; the template is one cell (60) wide.
    dir.Write("Layouts/lamp_test.xml", R"(<root>
        <obj class="group" name="lamp" center="0|0" size="120|60">
            <obj class="image" name="body" center="10|0" color="255|128|255" image0="gfx/sign.png"/>
        </obj>
    </root>)");
    engine.existing.insert(u"gfx/sign.png");
    Item* lamp = world.FindItem(HashString("lamp"));
    lamp->LoadLayout();
    ASSERT_NE(lamp->GetLoadedLayout(), nullptr);
    EXPECT_EQ(lamp->layoutSize, vec2f(120.0f, 60.0f));

    ItemEntity* entity = Place("lamp", 2, 1);
    Frame();
    ASSERT_NE(entity->GetLayout(), nullptr);
    // Half size, centred on the entity's cell (its picture 10 right of the centre, so 5 at half
    // size), in the light (200, 100, 50) times its own colour.
    std::vector<std::string> drawn = engine.Calls("DrawImageRotated");
    ASSERT_EQ(drawn.size(), 1u) << ::testing::PrintToString(engine.calls);
    int handle = 0;
    float x = 0, y = 0, angle = 0, sx = 0, sy = 0;
    std::sscanf(drawn[0].c_str(), "DrawImageRotated %d %g %g %g %g %g", &handle, &x, &y, &angle, &sx, &sy);
    EXPECT_EQ(vec2f(x, y), vec2f(105.0f, 60.0f)) << drawn[0];
    EXPECT_EQ(vec2f(sx, sy), vec2f(0.5f, 0.5f)) << drawn[0];
    const std::vector<std::string> colours = engine.Calls("SetColor");
    EXPECT_NE(std::find(colours.begin(), colours.end(), "SetColor 200 50 50 255"), colours.end())
        << ::testing::PrintToString(colours);
    EXPECT_TRUE(Quads().empty()) << "the layout instead of the picture";

    // A layout that does not load leaves the entity to its picture.
    ItemEntity* ghost = Place("ghost", 4, 1);
    Frame();
    EXPECT_EQ(ghost->GetLayout(), nullptr);
    Item* template_ = world.FindItem(HashString("ghost"));
    template_->LoadLayout();
    EXPECT_EQ(template_->layoutSize, vec2f(0.0f, 0.0f));
    EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(WorldEntityDrawTest, FromFarOutATemplateDrawnAsMiniShowsItsMarker)
{
    world.LoadImages();
    world.SetGameWorld(true);
    ItemEntity* beacon = Place("beacon", 2, 3);
    ASSERT_NE(beacon, nullptr);
    const vec2f centre = beacon->GetTransform()->GetPosition();
    struct Case
    {
        float zoom;
        bool hidden;
        bool marker;
    };
    // Below zoom 0.37 the marker replaces the entity's drawing; nearer in, or on a hidden cell,
    // the entity draws as usual (the hidden cell then hides it).
    for (const Case& c : {Case{0.36f, false, true}, Case{0.40f, false, false}, Case{0.36f, true, false}})
    {
        SCOPED_TRACE(c.zoom);
        world.GetCell(2, 3)->flags = c.hidden ? CellFlags::kHidden : 0;
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, c.zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
        world.UpdateView();
        world.DrawGrid();
        const auto marks = Render::Instance()->GetItems(98);
        const auto own = Render::Instance()->GetItems(beacon->GetDrawLayer());
        if (c.marker)
        {
            ASSERT_EQ(marks.size(), 2u);
            EXPECT_TRUE(own.empty());
            // The background, 1.3 x 40 pixels, then the picture with its larger side 40 pixels,
            // both centred on the entity, untinted.
            const float icon = 40.0f / c.zoom;
            EXPECT_EQ(marks[0].texture, world.GetMiniMarkerImage(0));
            EXPECT_FLOAT_EQ(marks[0].width, 1.3f * icon);
            EXPECT_FLOAT_EQ(marks[0].x, centre.x - 0.65f * icon);
            EXPECT_FLOAT_EQ(marks[1].width, icon);
            EXPECT_FLOAT_EQ(marks[1].height, icon / 2);
            EXPECT_FLOAT_EQ(marks[1].y, centre.y - icon / 4);
            EXPECT_EQ(marks[1].colors[0], 0xFFFFFFFFu);
        }
        else
        {
            EXPECT_TRUE(marks.empty());
            EXPECT_EQ(own.size(), c.hidden ? 0u : 1u);
        }
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    }
    EXPECT_GE(world.GetMiniMarkerImage(1), -1);
    EXPECT_EQ(world.GetMiniMarkerImage(2), -1);
    EXPECT_FALSE(beacon->DrawMiniIcon(vec2f(), 2)) << "only two kinds of marker";
}

TEST_F(WorldEntityDrawTest, ALayoutsAreaObjectIsTheEntitysHitBoxWherePlacedAsDrawn)
{
    // Twice as wide as high, drawn at half size on its cell's centre (100, 60); the "area" is a
    // 40-unit square 30 right of the centre, so 20 wide around (115, 60) in the world.
    dir.Write("Layouts/area_test.xml", R"(<root>
        <obj class="group" name="lamp" center="0|0" size="120|60">
            <obj class="group" name="area" center="30|0" size="40|40"/>
            <obj class="group" name="Hint" center="0|-20" size="10|10"/>
        </obj>
    </root>)");
    dir.Write("Layouts/lamp_test.xml", R"(<root><obj class="group" name="lamp" center="0|0" size="120|60"/></root>)");
    ItemEntity* post = Place("post", 2, 1);
    ASSERT_TRUE(post->PrecacheMedia());
    ASSERT_NE(post->GetLayout(), nullptr);
    EXPECT_EQ(post->GetLayoutAnchor(), vec2f(100.0f, 60.0f));
    EXPECT_EQ(post->LayoutToWorld(vec2f(30.0f, 0.0f)), vec2f(115.0f, 60.0f)) << "at zoom 1";
    struct Case
    {
        vec2f point;
        bool hit;
    };
    const Case cases[] = {{{115.0f, 60.0f}, true},
                          {{123.0f, 68.0f}, true},
                          {{100.0f, 60.0f}, false},
                          {{115.0f, 75.0f}, false},
                          {{130.0f, 60.0f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(post->HitTest(c.point), c.hit) << c.point.x << ", " << c.point.y;
    // The "Hint" object shows only while the entity's hover is on and the pointer is over it.
    engLayoutObject* hint = post->GetLayout()->FindByName("Hint");
    ASSERT_NE(hint, nullptr);
    Frame();
    EXPECT_FALSE(hint->IsVisible());
    post->SetHoverEnabled(true);
    post->SetHovered(true);
    Frame();
    EXPECT_TRUE(hint->IsVisible());
    // A layout without an "area" keeps the entity's box.
    ItemEntity* lamp = Place("lamp", 4, 1);
    ASSERT_TRUE(lamp->PrecacheMedia());
    ASSERT_NE(lamp->GetLayout(), nullptr);
    EXPECT_TRUE(lamp->HitTest(lamp->GetSizeRect().GetPosition()));
}
