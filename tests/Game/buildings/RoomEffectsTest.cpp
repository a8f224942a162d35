// The rooms' markers as effects of the registry: the stars and the leak marker play the shipped
// effects, the stars hop to the centres of their wall cells, and a released room stops them.
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "framework/engParticleManager.h"
#include "tests/Game/buildings/RoomTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using roomtest::RoomTest;

class RoomEffectsTest : public RoomTest
{
protected:
    void SetUp() override
    {
        RoomTest::SetUp();
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        Exists(u"gfx/particles/dot.png");
        // The game's own effect files.
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        for (const char* name : {"star", "star_red", "totem_glow"})
        {
            std::ifstream file(std::filesystem::path(source) / "content/gfx/particles" / (std::string(name) + ".xml"));
            ASSERT_TRUE(file) << name;
            std::stringstream text;
            text << file.rdbuf();
            dir.Write(std::string("gfx/particles/") + name + ".xml", text.str());
        }
        catalogue = std::make_unique<engParticleManager>();
        effects = new Effecter();
        effects->SetCatalogue(catalogue.get());
    }
    void TearDown() override
    {
        houses->Clear();
        totems.clear();
        Effecter::ReleaseInstance();
        Scale::ReleaseInstance();
        catalogue.reset();
        RoomTest::TearDown();
    }
    std::unique_ptr<engParticleManager> catalogue;
    Effecter* effects = nullptr;
};

TEST_F(RoomEffectsTest, ARoomsStarsAndLeakMarkerPlayTheShippedEffects)
{
    Paint({
        "#######",
        "#wwwww#",
        "#wwTww#",
        "#wwwww#",
        "#######",
    });
    EXPECT_GE(totems[0]->GetGlow(), 0) << "the totem glows";
    House* room = SearchFrom(3, 2);
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->stars.size(), 20u / 3u + 1u);
    for (const auto& star : room->stars)
        EXPECT_GE(star.first->GetIndex(), 0);
    ASSERT_NE(room->leakMarker, nullptr);
    EXPECT_GE(room->leakMarker->GetIndex(), 0);
    // At the end of a hop every star's effect is born at the centre of its wall cell.
    houses->Update(0.0f);
    houses->Update(0.299f);
    const float size = static_cast<float>(world.GetCellSize());
    for (const auto& [star, index] : room->stars)
    {
        const CellPos wall = room->walls[static_cast<size_t>(index)];
        const Effecter::Record* record = effects->GetRecord(star->GetIndex());
        ASSERT_NE(record, nullptr);
        EXPECT_NEAR(record->position.x, (static_cast<float>(wall.x) + 0.5f) * size, 2.0f);
        EXPECT_NEAR(record->position.y, (static_cast<float>(wall.y) + 0.5f) * size, 2.0f);
    }
    // A released room stops its effects.
    const int32_t marker = room->leakMarker->GetIndex();
    houses->Clear();
    EXPECT_TRUE(effects->IsStopping(marker));
}
} // namespace
