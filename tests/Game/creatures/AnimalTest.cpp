// The animal and the animal population: its parameters, answers and the list of animals, the
// escape, the spawn settings, the first population and the passes with their interval and kind
// choice, the saved spawning state, and the shipped "animal" spawn settings filling a world over
// time through the creature update pass.
#include "Source/Game/creatures/Animal.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/world/IColonyExperience.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// Drives the animal population through its static functions and checks what ends up in
// MonstersManager's creature list. Spawn settings arrive as XML through LoadSpawnConfig, then
// UpdateSpawning counts the time down and runs the passes that place creatures in the painted
// world. Settings, kinds and countdown are static and shared between tests, so the fixture resets
// them before and after each one. A test that expects animals needs both a Field and loaded
// settings before its first UpdateSpawning call.
class AnimalTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Animal::ResetPopulation();
        // The goat has no escape_distance or jump_down and the stone no params at all. The spawn
        // text is added behind the creatures as further elements; it is still empty here, as a
        // test body runs only after SetUp.
        Creatures(std::string(R"(
            <creature name="hen"><params><ai value="chicken"/><healt value="15"/><height value="30"/>
                <width value="28"/><escape_distance value="5"/><jump_down value="4"/></params></creature>
            <creature name="goat"><params><ai value="chicken"/><healt value="20"/><height value="30"/>
                <width value="28"/></params></creature>
            <creature name="stone"/>)") +
                  spawn);
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        Animal::ResetPopulation();
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // A flat dirt world of the width: sky over three rows of dirt.
    void Field(int32_t width)
    {
        legendFront['d'] = Index("dirt");
        // Rows count from the top: 0 to 6 are sky and 7 to 9 dirt, so a creature standing on the
        // ground is in row 6.
        std::vector<std::string> rows(7, std::string(static_cast<size_t>(width), '.'));
        for (int i = 0; i < 3; ++i)
            rows.push_back(std::string(static_cast<size_t>(width), 'd'));
        Paint(rows);
    }
    int16_t Index(const char* name) { return static_cast<int16_t>(Block(name).id); }
    static const TiXmlElement* Spawn(const std::string& xml, TiXmlDocument& doc)
    {
        // The returned element belongs to doc, so the caller must keep doc alive as long as it
        // uses the pointer.
        doc.Parse(xml.c_str());
        return doc.RootElement();
    }
    size_t CountKind(const char* kind) const
    {
        size_t n = 0;
        for (const Creature* c : MonstersManager::Instance()->GetCreatures())
            n += c->GetCreatureName() == HashString(kind) ? 1 : 0;
        return n;
    }

    // More elements for the creature XML. Setting it in a test body changes nothing until
    // Creatures is called again and the registry is rebuilt.
    std::string spawn;
};
} // namespace

TEST_F(AnimalTest, AnAnimalIsListedHarmlessAndReadsItsParameters)
{
    // The constructor appends the animal to the static list and the destructor takes it out, so
    // both are measured against the size found here.
    const size_t before = Animal::GetAnimals().size();
    auto* hen = new Animal(String("hen"), &world);
    hen->LoadParams();
    EXPECT_EQ(Animal::GetAnimals().size(), before + 1);
    EXPECT_EQ(Animal::GetAnimals().back(), hen);
    EXPECT_TRUE(hen->IsType(0x4000));
    EXPECT_EQ(hen->GetKind(), 8);
    EXPECT_EQ(hen->GetSide(), 2);
    EXPECT_TRUE(hen->CanSwim());
    EXPECT_FALSE(hen->IsDiving());
    EXPECT_EQ(hen->GetEscapeDistance(), 5);
    EXPECT_EQ(hen->GetJumpDown(), 4);
    EXPECT_EQ(hen->GetOverHigh(), 0) << "read without the key";
    EXPECT_EQ(hen->GetHealthBarImage(), String("gfx/characters/extra/heart_yellow"));
    delete hen;
    EXPECT_EQ(Animal::GetAnimals().size(), before);

    // LoadParams is not called here, so these are the constructor's values. The hen above shows
    // that loading replaces the over-high default of 1 with 0 even when the key is absent.
    Animal unread(String("stone"), &world);
    EXPECT_EQ(unread.GetOverHigh(), 1) << "the defaults stay without params";
    EXPECT_EQ(unread.GetJumpDown(), 10000);
}

TEST_F(AnimalTest, AnEscapeStartsOnceAndFleesAlongAPath)
{
    Field(30);
    auto* hen = new Animal(String("hen"), &world);
    hen->LoadParams();
    hen->SetCell(10, 6);
    // Escape sets the activity and queues one path request; the walk starts only once the loop
    // below has worked that request off.
    hen->Escape(nullptr);
    EXPECT_EQ(hen->GetActivity(), Battle::kActivityFleeing);
    ASSERT_EQ(hen->GetRequests().size(), 1u);
    hen->Escape(nullptr);
    EXPECT_EQ(hen->GetRequests().size(), 1u) << "a second escape changes nothing";
    for (int i = 0; i < 20 && !hen->GetRequests().empty(); ++i)
    {
        // Path searches draw on a shared budget, so it is reset before each step. The qualified
        // call runs just the container's request handling, not the animal's whole update, and the
        // limit of 20 ends the loop if a request stays open.
        PathSearchBudget::Reset();
        hen->PathCalcContainer::Update();
    }
    EXPECT_FALSE(hen->HasNoEscape());
    EXPECT_EQ(hen->GetState(), AI::kStateWalking);
    ASSERT_FALSE(hen->GetPath()->GetPoints().empty());
    const vec2i goal = hen->GetPath()->GetPoints().back()->Cell();
    // From x 10 with an escape distance of 5, the path must end at x 5 or less, or at x 15 or
    // more.
    EXPECT_GE(std::abs(goal.x - 10), 5);
}

TEST_F(AnimalTest, AnAnimalWithNowhereToFleeStaysAndMarksIt)
{
    legendFront['#'] = Index("rock");
    // The hen's cell (2, 0) is the one open cell, with rock left, right and below, so the search
    // finds no goal.
    Paint({"##.##", "#####"});
    auto* hen = new Animal(String("hen"), &world);
    hen->LoadParams();
    hen->SetCell(2, 0);
    hen->Escape(nullptr);
    for (int i = 0; i < 20 && !hen->GetRequests().empty(); ++i)
    {
        PathSearchBudget::Reset();
        hen->PathCalcContainer::Update();
    }
    // A failed search sets the mark and also takes back the fleeing activity, so the animal is not
    // left fleeing without a path.
    EXPECT_TRUE(hen->HasNoEscape());
    EXPECT_EQ(hen->GetActivity(), AI::kActivityNone);
}

TEST_F(AnimalTest, TheSpawnElementGivesTheSettingsAndTheKindsWithTheirWeights)
{
    TiXmlDocument doc;
    // The list splits at commas and each entry at dashes: hen-3 weighs 3, goat without a number
    // weighs 1, and ox-2-x weighs 2 with its third part ignored. An ox is listed although the
    // fixture defines no such creature.
    Animal::LoadSpawnConfig(Spawn(R"(<spawn name="animal"><params><spawn_time value="60"/>
        <territory value="20"/><spawn_count value="50"/><animals value="hen-3,goat,ox-2-x"/></params></spawn>)",
                                  doc));
    EXPECT_FLOAT_EQ(Animal::GetSpawnTime(), 60.0f);
    EXPECT_EQ(Animal::GetTerritory(), 20);
    EXPECT_FLOAT_EQ(Animal::GetSpawnCount(), 50.0f);
    ASSERT_EQ(Animal::GetKinds().size(), 3u);
    EXPECT_EQ(Animal::GetKinds()[0].name, String("hen"));
    EXPECT_EQ(Animal::GetKinds()[0].weight, 3);
    EXPECT_EQ(Animal::GetKinds()[1].weight, 1);
    EXPECT_EQ(Animal::GetKinds()[2].name, String("ox"));
    EXPECT_EQ(Animal::GetKinds()[2].weight, 2);
    EXPECT_FALSE(Animal::IsSpawningStarted());
    EXPECT_FALSE(Animal::IsFirstPassDone());
}

// The kinds are named as the registry makes them: a holiday variant in its season, else the binding.
TEST_F(AnimalTest, TheSpawnKindsTakeTheirHolidayVariantOrBinding)
{
    MonstersManager* monsters = MonstersManager::Instance();
    monsters->SetBinding(HashString("goat"), HashString("ibex"));
    MonstersManager::Services& services = MonstersManager::GetServices();
    // The hooks are shared by reference, so a changed one would reach later tests. Names are
    // settled inside LoadSpawnConfig, which lets the copy go back right after it, ahead of the
    // ASSERT that could leave the test early.
    const MonstersManager::Services saved = services;
    services.isHalloweenSeason = [] { return true; };
    TiXmlDocument doc;
    Animal::LoadSpawnConfig(Spawn(R"(<spawn><params><animals value="slug-2,goat,hen"/></params></spawn>)", doc));
    services = saved;
    ASSERT_EQ(Animal::GetKinds().size(), 3u);
    EXPECT_EQ(Animal::GetKinds()[0].name, String("walk_pumpkin"));
    EXPECT_EQ(Animal::GetKinds()[0].weight, 2);
    EXPECT_EQ(Animal::GetKinds()[1].name, String("ibex"));
    EXPECT_EQ(Animal::GetKinds()[1].hash, HashString("ibex"));
    EXPECT_EQ(Animal::GetKinds()[2].name, String("hen"));
}

TEST_F(AnimalTest, AFirstPopulationOfAWorldTwoHundredWideThenOneAnimalAPass)
{
    Field(200);
    MonstersManager* monsters = MonstersManager::Instance();
    TiXmlDocument doc;
    Animal::LoadSpawnConfig(Spawn(R"(<spawn><params><spawn_time value="60"/><territory value="20"/>
        <spawn_count value="50"/><animals value="hen"/></params></spawn>)",
                                  doc));
    Animal::UpdateSpawning(0.1f);
    EXPECT_TRUE(Animal::IsFirstPassDone());
    EXPECT_EQ(monsters->GetCreatures().size(), 5u) << "200 / 20 * 50 / 100";
    // The interval uses the animals counted before the pass placed its own: (0 / 3 + 1) * 60 = 60.
    // Counting the five new ones would give 160.
    EXPECT_FLOAT_EQ(Animal::GetSpawnCountdown(), 60.0f) << "no animal lived before the pass";
    for (const Creature* c : monsters->GetCreatures())
        EXPECT_EQ(c->GetCell().y, 6) << "on the dirt";

    Animal::UpdateSpawning(59.0f);
    EXPECT_EQ(monsters->GetCreatures().size(), 5u) << "before the countdown ran out";
    // Later passes place at most one animal each (a place too near another animal is dropped).
    size_t count = monsters->GetCreatures().size();
    for (int pass = 0; pass < 20; ++pass)
    {
        // Passing the rest of the countdown plus a little makes each call run a pass, however long
        // the interval has grown.
        Animal::UpdateSpawning(Animal::GetSpawnCountdown() + 0.01f);
        const size_t now = monsters->GetCreatures().size();
        EXPECT_LE(now, count + 1);
        count = now;
    }
    EXPECT_GT(count, 5u);
}

TEST_F(AnimalTest, ThePassIntervalGrowsWithTheLiveAnimals)
{
    Field(200);
    MonstersManager* monsters = MonstersManager::Instance();
    // The live count is divided as a float: 9 animals give (9 / 3 + 1) * 60 = 240 seconds and 10
    // give 260. Integer division would give 240 for both.
    for (int32_t live : {9, 10})
    {
        SCOPED_TRACE(live);
        MonstersManager::ReleaseInstance();
        monsters = MonstersManager::Instance();
        for (int32_t i = 0; i < live; ++i)
            monsters->CreateCreature(String("hen"), vec2i(3 + i * 10, 6), true, nullptr);
        // A caught animal does not count.
        monsters->CreateCreature(String("hen"), vec2i(150, 6), true, nullptr)->SetCaughtByFarm(true);
        TiXmlDocument doc;
        // With a spawn count of 0 the first pass places nothing but still sets the countdown, so
        // the list keeps the live animals plus the caught one.
        Animal::LoadSpawnConfig(Spawn(R"(<spawn><params><spawn_time value="60"/><territory value="20"/>
            <spawn_count value="0"/><animals value="hen"/></params></spawn>)",
                                      doc));
        Animal::UpdateSpawning(0.1f);
        EXPECT_FLOAT_EQ(Animal::GetSpawnCountdown(), (static_cast<float>(live) / 3.0f + 1.0f) * 60.0f);
        EXPECT_EQ(monsters->GetCreatures().size(), static_cast<size_t>(live + 1)) << "a first count of 0";
    }
}

TEST_F(AnimalTest, ThePassPicksTheFirstKindBelowItsShareOfTheWeight)
{
    Field(200);
    MonstersManager* monsters = MonstersManager::Instance();
    for (int32_t x : {20, 40, 60})
        monsters->CreateCreature(String("hen"), vec2i(x, 6), true, nullptr);
    TiXmlDocument doc;
    Animal::LoadSpawnConfig(Spawn(R"(<spawn><params><spawn_time value="1"/><territory value="4"/>
        <spawn_count value="0"/><animals value="hen-3,goat-1"/></params></spawn>)",
                                  doc));
    // This call uses up the first pass, which places nothing, and sets the countdown to (3 / 3 +
    // 1) * 1 = 2 seconds. The 10 seconds of the next call run that out.
    Animal::UpdateSpawning(0.1f);
    Animal::UpdateSpawning(10.0f);
    // Goats stand at 0 of 3, below their share of 1/4, so the goat is taken although the hen comes
    // first in the list.
    EXPECT_EQ(CountKind("goat"), 1u) << "3 hens of 3 are above the hens' share of 3/4";
    EXPECT_EQ(CountKind("hen"), 3u);

    // A kind the fauna disables is not chosen.
    monsters->SetCreatureEnabled(HashString("goat"), false);
    Animal::UpdateSpawning(10.0f);
    EXPECT_EQ(CountKind("goat"), 1u);
    EXPECT_EQ(CountKind("hen"), 4u);
}

TEST_F(AnimalTest, WithoutATerritoryOrKindsNoAnimalIsPlaced)
{
    Field(200);
    TiXmlDocument doc;
    // The missing territory reads as 0. The first population divides the world's width by it, so
    // the pass must place nothing rather than divide.
    Animal::LoadSpawnConfig(
        Spawn(R"(<spawn><params><spawn_count value="50"/><animals value="hen"/></params></spawn>)", doc));
    Animal::UpdateSpawning(0.1f);
    EXPECT_TRUE(MonstersManager::Instance()->GetCreatures().empty()) << "territory 0";
    Animal::ResetPopulation();
    // After the reset there are no kinds, so even a long step places nothing, and SpawnRandomKind
    // answers null, which its callers have to expect.
    Animal::UpdateSpawning(100.0f);
    EXPECT_TRUE(MonstersManager::Instance()->GetCreatures().empty());
    EXPECT_EQ(Animal::SpawnRandomKind(vec2i(3, 6)), nullptr);
}

TEST_F(AnimalTest, TheSpawningStateLoadsBackAndAShortRecordFails)
{
    TiXmlDocument doc;
    Animal::LoadSpawnConfig(Spawn(R"(<spawn><params><spawn_time value="60"/><territory value="20"/>
        <animals value="hen"/></params></spawn>)",
                                  doc));
    Field(40);
    MonstersManager::Instance();
    Animal::UpdateSpawning(0.5f);
    MemoryByteStream stream;
    ASSERT_TRUE(Animal::SaveSpawnState(stream));
    EXPECT_EQ(stream.Bytes().size(), 10u);
    const bool started = Animal::IsSpawningStarted();
    const float countdown = Animal::GetSpawnCountdown();

    // As a loaded world does: the settings first, then the world's state.
    Animal::ResetPopulation();
    Animal::LoadSpawnConfig(doc.RootElement());
    stream.Rewind();
    ASSERT_TRUE(Animal::LoadSpawnState(stream));
    EXPECT_EQ(Animal::IsSpawningStarted(), started);
    EXPECT_FLOAT_EQ(Animal::GetSpawnCountdown(), countdown);
    EXPECT_TRUE(Animal::IsFirstPassDone());
    // A repeated first pass would set the countdown anew; a drop of exactly the elapsed 0.5 shows
    // that the loaded state carried on.
    Animal::UpdateSpawning(0.5f);
    EXPECT_TRUE(Animal::IsFirstPassDone()) << "the state read for this world goes on";
    EXPECT_FLOAT_EQ(Animal::GetSpawnCountdown(), countdown - 0.5f);

    // The marker is read, not compared; a record cut short fails.
    std::vector<uint8_t> bytes = stream.Bytes();
    bytes[6] = 0;
    MemoryByteStream other(bytes);
    EXPECT_TRUE(Animal::LoadSpawnState(other));
    MemoryByteStream empty;
    Animal::ResetPopulation();
    EXPECT_FALSE(Animal::LoadSpawnState(empty));
    EXPECT_FALSE(Animal::IsSpawningStarted()) << "nothing loaded: not started";
}

TEST_F(AnimalTest, TheRegistryHandsTheAnimalSpawnElementToTheAnimals)
{
    // SetUp has already handed its XML over, so the new text is passed on here and the registry
    // released; the next Instance call reads it. The fish and unknown elements must leave the
    // animals' kinds alone.
    spawn = R"(<spawn name="fish"/><spawn name="animal"><params><animals value="goat"/></params></spawn>)"
            R"(<spawn name="unknown"/>)";
    Creatures(std::string(R"(<creature name="goat"><params><ai value="chicken"/></params></creature>)") + spawn);
    MonstersManager::ReleaseInstance();
    MonstersManager::Instance();
    ASSERT_EQ(Animal::GetKinds().size(), 1u);
    EXPECT_EQ(Animal::GetKinds()[0].name, String("goat"));
}

TEST_F(AnimalTest, TheShippedAnimalSettingsFillAWorldOffScreenOverTime)
{
    Field(240);
    // The ground level: the toads among the animals live above it.
    world.SetHorizonRow(7);
    EnterShippedContent();
    // The loader is rebuilt before the registry, which takes its creatures and spawn settings from
    // the loaded XML; the other way round it could read the fixture's.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    MonstersManager::ReleaseInstance();
    MonstersManager* monsters = MonstersManager::Instance();
    ASSERT_FALSE(Animal::GetKinds().empty()) << "the shipped \"animal\" spawn element";
    // The running game's update pass runs the population among its hooks.
    monsters->Update(0.1f);
    const size_t first = monsters->GetCreatures().size();
    EXPECT_GT(first, 0u);
    // 1200 updates of one second make twenty minutes, in which at least one later pass must place
    // an animal.
    for (int i = 0; i < 60 * 20; ++i)
        monsters->Update(1.0f);
    EXPECT_GT(monsters->GetCreatures().size(), first) << "topped up over time";
    // Animals, and the toads that hop among them.
    for (const Creature* c : monsters->GetCreatures())
        EXPECT_TRUE(c->IsType(0x4000) || c->GetCreatureName().Hash() == HashString("toad").Hash());
}
