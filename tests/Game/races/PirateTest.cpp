// The common pirate: its parameters, the level scaling, the aggro area and its targets, the day and
// night looks, the doom and its record.
#include "Source/Game/races/Pirate.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr const char* kPirateDefinitions = R"(
    <creature name="pirate"><params><ai value="Pirate"/><healt value="80"/><attack value="10"/><radius value="6"/>
        <skins value="red,blue"/><night_skins value="bones_red"/><levelup_healt value="0"/></params></creature>)";

// A dwarf on the dwarves' layer.
class DwarfDummy : public GameObject, public IEnemyBase
{
public:
    DwarfDummy() : GameObject(true, false)
    {
        SetLayerMask(0x8 | 0x20);
        SetTypeCode(1);
        SetSide(kClanColony);
        SetEnemyMaxHealth(100.0f);
        SetCurrentHealth(100.0f);
        GetSizeRect().SetSize(30.0f, 40.0f);
    }
    void MoveTo(const vec2f& point)
    {
        GetTransform()->SetPosition(point);
        GetSizeRect().SetPosition(point);
    }
};

class PirateTest : public mobtest::MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        std::vector<std::string> rows(9, std::string(40, '.'));
        rows.push_back(std::string(40, '#'));
        Paint(rows);
        CurrentWorld = &world;
        Creatures(kPirateDefinitions);
        EnemyManager::Instance();
        Random::Seed(7);
    }
    void TearDown() override
    {
        Blackboard::SetValue(HashString(Pirate::kShipLevel), SimpleVariant(1.0f));
        delete GameObjectManager::InstanceIfExists();
        m_objects = nullptr;
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        MobWorldTest::TearDown();
    }
    Pirate* MakePirate(const vec2i& cell = vec2i(10, 8))
    {
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String("pirate"), cell, true, &object);
        Step(0.0f);
        return dynamic_cast<Pirate*>(object);
    }
    void Marker(const vec2f& point)
    {
        auto* marker = new GameObject(String(Pirate::kAggroMarkerName), true, false);
        marker->GetTransform()->SetPosition(point);
    }
    static vec2f Centre(int x, int y) { return vec2f(x * 60.0f + 30.0f, y * 60.0f + 30.0f); }
};

TEST_F(PirateTest, LevelScalingTable)
{
    const struct
    {
        float level;
        bool fresh;
        float maxHealth, health, damage;
        float wantMax, wantHealth, wantDamage;
    } cases[] = {
        {0.0f, true, 80.0f, 80.0f, 10.0f, 40.0f, 40.0f, 5.0f},
        {1.0f, true, 80.0f, 80.0f, 10.0f, 80.0f, 80.0f, 10.0f},
        {3.0f, true, 80.0f, 80.0f, 10.0f, 160.0f, 160.0f, 20.0f},
        {3.0f, true, 80.0f, 40.0f, 10.0f, 160.0f, 80.0f, 20.0f},
        {2.0f, true, 80.0f, 40.0f, 10.0f, 120.0f, 60.0f, 15.0f},
        {3.0f, false, 80.0f, 80.0f, 10.0f, 80.0f, 80.0f, 20.0f},
        {9.0f, true, 800.0f, 800.0f, 1.0f, 1000.0f, 1000.0f, 5.0f},
        {1.0f, true, 0.0f, 5.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        float maxHealth = c.maxHealth, health = c.health, damage = c.damage;
        Pirate::ScaleByLevel(c.level, 0.5f, 0.5f, c.fresh, maxHealth, health, damage);
        EXPECT_FLOAT_EQ(maxHealth, c.wantMax) << c.level;
        EXPECT_FLOAT_EQ(health, c.wantHealth) << c.level;
        EXPECT_FLOAT_EQ(damage, c.wantDamage) << c.level;
    }
}

TEST_F(PirateTest, AStartedPirateTakesItsSkinAndTheShipLevel)
{
    Blackboard::SetValue(HashString(Pirate::kShipLevel), SimpleVariant(3.0f));
    Pirate* pirate = MakePirate();
    ASSERT_NE(pirate, nullptr);
    EXPECT_FLOAT_EQ(pirate->GetLevelupHealth(), 0.5f) << "0 takes the default";
    EXPECT_FLOAT_EQ(pirate->GetMaxHealth(), 160.0f);
    EXPECT_FLOAT_EQ(pirate->GetAttack(), 20.0f);
    EXPECT_GE(pirate->GetSkinIndex(), 0);
    EXPECT_LT(pirate->GetSkinIndex(), 2);
    EXPECT_FALSE(pirate->IsNightSkin());
    EXPECT_NE(pirate->GetTasks(), nullptr);
    EXPECT_EQ(pirate->GetType(), 0x8C0A);
}

TEST_F(PirateTest, ANightListTooShortKeepsTheDaySkin)
{
    Pirate* pirate = MakePirate();
    const struct
    {
        int32_t index;
        bool night;
        const char* skin;
    } cases[] = {{0, false, "red"}, {0, true, "bones_red"}, {1, false, "blue"}, {1, true, "blue"}, {5, true, ""}};
    for (const auto& c : cases)
    {
        pirate->SetSkinIndex(c.index);
        EXPECT_EQ(std::string(pirate->SkinFor(c.night).c_str()), c.skin) << c.index << c.night;
    }
}

TEST_F(PirateTest, TargetsOnlyInsideTheAggroAreaAndOnlyDwarves)
{
    auto* dwarf = new DwarfDummy();
    dwarf->MoveTo(Centre(12, 8));
    auto* other = new DwarfDummy();
    other->SetTypeCode(0x8C0A);
    other->MoveTo(Centre(11, 8));
    Pirate* outside = MakePirate();
    EXPECT_FALSE(outside->GetAggroArea().IsValid());
    EXPECT_EQ(outside->FindTarget(), nullptr) << "no markers";

    Marker(Centre(5, 5));
    Marker(Centre(15, 9));
    Pirate* inside = MakePirate(vec2i(10, 8));
    EXPECT_EQ(inside->FindTarget(), dwarf);
    dwarf->SetAlive(false);
    EXPECT_EQ(inside->FindTarget(), nullptr) << "a dead dwarf is none";

    Marker(Centre(5, 5));
    Pirate* row = MakePirate(vec2i(20, 8));
    EXPECT_EQ(row->FindTarget(), nullptr) << "outside the area";
}

TEST_F(PirateTest, DoomIsTakenOnce)
{
    Pirate pirate;
    EXPECT_FALSE(pirate.IsDoomed());
    pirate.Doom();
    EXPECT_TRUE(pirate.IsDoomed());
    pirate.Doom();
    EXPECT_TRUE(pirate.IsDoomed());
}

TEST_F(PirateTest, RecordCarriesTheDoomedByte)
{
    Pirate* pirate = new Pirate();
    pirate->Doom();
    testsupport::MemoryByteStream out;
    pirate->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), 1);

    Pirate read;
    testsupport::MemoryByteStream in(bytes);
    ASSERT_TRUE(read.LoadState(in));
    EXPECT_TRUE(read.IsDoomed());
    Pirate cut;
    testsupport::MemoryByteStream shortened(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_FALSE(cut.LoadState(shortened));
}

// The fuzz corpus of the record, written by the game: the whole one reads doomed, the cut one fails.
TEST_F(PirateTest, TheRecordCorpusReads)
{
    const struct
    {
        const char* file;
        bool reads;
    } cases[] = {{"doomed", true}, {"cut", false}};
    for (const auto& c : cases)
    {
        const char* source = std::getenv("QM_SOURCE_DIR");
        std::ifstream in(std::string(source ? source : ".") + "/fuzz/corpus/pirate_record/" + c.file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(bytes.size(), 2u) << c.file;
        FileUtils::LoadVersionScope scope(bytes[0] | (bytes[1] << 8));
        testsupport::MemoryByteStream record(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
        auto* pirate = new Pirate();
        EXPECT_EQ(pirate->LoadState(record), c.reads) << c.file;
        if (c.reads)
        {
            EXPECT_TRUE(pirate->IsDoomed());
        }
    }
}
} // namespace
