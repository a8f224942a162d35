// The pet: its record with the house id by version, its messages, its think table, rests and
// healing, rubbing and retreat.
#include "Source/Game/races/Pet.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
class PetTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint({"..........", "..........", "..........", "..........", "##########"});
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="pet_cat"><params><ai value="pet"/><healt value="20"/><height value="30"/>
                <width value="30"/><walk_speed value="60"/><radius value="3"/><booth_radius value="6"/>
                <habits_of_cats value="1"/></params></creature>)");
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        for (Pet* pet : pets)
            delete pet;
        pets.clear();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    Pet* MakePet(const vec2i& cell = vec2i(3, 3))
    {
        pets.push_back(new Pet(String("pet_cat"), 1));
        pets.back()->LoadParams();
        pets.back()->SetCell(cell.x, cell.y);
        return pets.back();
    }
    std::vector<Pet*> pets;
};
} // namespace

TEST_F(PetTest, TheRecordCarriesTheHouseIdAndRoundTrips)
{
    Pet* pet = MakePet();
    pet->SetHouseId(0x1122334455667788ull);
    MemoryByteStream out;
    pet->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              std::vector<uint8_t>({0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    Pet* copy = MakePet(vec2i(1, 1));
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        MemoryByteStream in(bytes);
        ASSERT_TRUE(copy->LoadState(in));
    }
    EXPECT_EQ(copy->GetHouseId(), 0x1122334455667788ull);
    EXPECT_EQ(copy->GetCell(), pet->GetCell());
    MemoryByteStream again;
    copy->SaveState(again);
    EXPECT_EQ(again.Bytes(), bytes);
}

TEST_F(PetTest, OlderLayoutsReadTheHouseIdInTheirWidthAndTheProjectsOwnFilesNone)
{
    // The id's bytes alone: the creature's record after them is missing, so each load fails after
    // the id was taken (or, where the layout has no id, at once).
    const struct
    {
        int version;
        uint64_t id;
    } cases[] = {
        {SaveVersion::kPetHouseId64 - 1, 0x55667788ull},
        {SaveVersion::kPetHouseId64, 0x1122334455667788ull},
        {SaveVersion::kPetHouseIdMissing - 1, 0x1122334455667788ull},
        {SaveVersion::kPetHouseIdMissing, 0},
        {SaveVersion::kPetHouseId - 1, 0},
        {SaveVersion::kPetHouseId, 0x1122334455667788ull},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        Pet* pet = MakePet();
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(std::vector<uint8_t>({0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
        EXPECT_FALSE(pet->LoadState(in));
        EXPECT_EQ(pet->GetHouseId(), c.id);
    }
    // A cut id fails the load.
    Pet* pet = MakePet();
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    MemoryByteStream cut(std::vector<uint8_t>({1, 2, 3}));
    EXPECT_FALSE(pet->LoadState(cut));
    EXPECT_EQ(pet->GetHouseId(), 0u);
}
