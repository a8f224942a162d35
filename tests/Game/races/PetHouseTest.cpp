// The pet house and its pet: adoption of homeless pets of the house's kind, new pets within the
// colony's limit and the shared timer, two houses, a dead or vanished pet, "forget_house" when the
// house goes, the hint with its "--", the identifier of older files, and the factory's pet row.
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Pet.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "framework/engLocal.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Owns every pet made in these tests, whether a test or a house asked for it. Whoever deletes the
// pets must also clear the list, or TearDown would delete them a second time.
std::vector<Pet*>& MadePets()
{
    static std::vector<Pet*> pets;
    return pets;
}

// Stands in for the game's pet factory in the houses, and PetOf uses it too, so both kinds of pets
// land in the one list that frees them.
IEnemyBase* MakeTestPet(const String& kind, const CellPos& cell)
{
    auto* pet = new Pet(kind, 1);
    pet->SetCell(cell.x, cell.y);
    MadePets().push_back(pet);
    return pet;
}

class PetHouseTest : public roomtest::RoomTest
{
protected:
    void SetUp() override
    {
        RoomTest::SetUp();
        EnemyManager::Instance();
        PetHouseEntity::SetPetMaker(&MakeTestPet);
        // The timer is static and shared by the houses. A negative value means it has not been
        // started, and the tests rely on beginning there.
        PetHouseEntity::SetPetTimer(-1.0f);
        // The colony's limit on pets is half its level, rounded down: 6 gives 3, 4 gives 2, 2
        // gives 1, and 1 gives 0.
        host.colonyLevel = 6;
        // The text puts the three hint values side by side as pets, maximum and wait, so the tests
        // can compare whole strings.
        dir.Write("pet_texts.xml", "<local><PetHouseHint>%1/%2 (%3)</PetHouseHint></local>");
        engLocal::Instance()->LoadFile(u"pet_texts.xml");
        world.SetHomeCell(CellPos{3, 4});
    }
    void TearDown() override
    {
        // Houses go first, then the pets, and the registry in which they find each other goes
        // last.
        houses.clear();
        for (Pet* pet : MadePets())
            delete pet;
        MadePets().clear();
        PetHouseEntity::SetPetMaker(nullptr);
        PetHouseEntity::SetPetTimer(-1.0f);
        EnemyManager::ReleaseInstance();
        RoomTest::TearDown();
    }
    // Builds a house for one kind of pet, named by the item's "creature" parameter. The vectors
    // hold the references, so the plain pointer returned is good until houses is cleared.
    PetHouseEntity* House(const char* creature = "cat", const CellPos& cell = CellPos{5, 5})
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String("pet_house"));
        item->params[HashString("creature")] = String(creature);
        items.push_back(item);
        Ref<PetHouseEntity> house(new PetHouseEntity());
        house->SetItem(item.Get());
        house->SetCellXY(cell.x, cell.y);
        houses.push_back(house);
        return house.Get();
    }
    // The cast holds because MakeTestPet creates nothing but Pet objects.
    Pet* PetOf(const char* kind) { return static_cast<Pet*>(MakeTestPet(String(kind), CellPos{1, 1})); }
    static uint64_t IdOf(const Pet* pet) { return pet->GetIdentity()->GetIdentifier(); }
    // An empty string means that no text was set at the house's cell, which differs from a hint
    // showing "--".
    std::u16string Hint(const PetHouseEntity* house) const
    {
        const vec2i at = house->GetCellPos();
        const auto it = host.cellTexts.find({at.x, at.y});
        return it == host.cellTexts.end() ? std::u16string() : it->second;
    }

    std::vector<Ref<Item>> items;
    std::vector<Ref<PetHouseEntity>> houses;
};

TEST_F(PetHouseTest, AHomelessPetOfTheHousesKindMovesIn)
{
    PetHouseEntity* house = House("cat");
    // The dog is made before the cat, so a house that took the first homeless pet without looking
    // at its kind would fail.
    Pet* dog = PetOf("dog");
    Pet* cat = PetOf("cat");
    house->OnSecondTick(1.0f);
    EXPECT_FLOAT_EQ(PetHouseEntity::GetPetTimer(), PetHouseEntity::kFirstPetDelay)
        << "the first second starts the timer";
    EXPECT_EQ(house->GetCreature(), 0u) << "nothing happens while the timer runs";

    // Setting 0 means the wait is over, which spares the test from running the first delay down.
    PetHouseEntity::SetPetTimer(0.0f);
    house->OnSecondTick(1.0f);
    EXPECT_EQ(house->GetCreature(), IdOf(cat));
    EXPECT_EQ(cat->GetHouseId(), house->GetIdentifier());
    EXPECT_FALSE(cat->IsEmpty()) << "\"go_home\" queued the walk home";
    EXPECT_TRUE(house->IsState(PetHouseEntity::kIdle));
    EXPECT_EQ(dog->GetHouseId(), 0u) << "a pet of another kind stays homeless";
    EXPECT_FLOAT_EQ(PetHouseEntity::GetPetTimer(), 0.0f) << "an adoption leaves the timer alone";
    EXPECT_EQ(PetHouseEntity::FindById(house->GetIdentifier()), house);
    EXPECT_EQ(PetHouseEntity::FindById(house->GetIdentifier() + 1), nullptr);
}

TEST_F(PetHouseTest, NewPetsComeWithinTheColonysLimitAndTheSharedTimer)
{
    struct Case
    {
        const char* what;
        int32_t level;
        int32_t houses;
        int32_t homelessOthers;
        int32_t newPets;
    };
    // In the second case the limit is 3 and one dog lives, so the first house may call a cat. That
    // makes two pets and would still leave room, but the call restarted the shared timer and the
    // second house has to wait. In the third the limit is 2 and two dogs fill it, although neither
    // house has a pet.
    const Case cases[] = {
        {"colony level 1 calls no pet", 1, 1, 0, 0},
        {"level 6, two houses, one other pet: the first house calls, the second waits", 6, 2, 1, 1},
        {"level 4, two houses, two other pets: the limit is reached", 4, 2, 2, 0},
    };
    for (const Case& c : cases)
    {
        host.colonyLevel = c.level;
        PetHouseEntity::SetPetTimer(0.0f);
        std::vector<PetHouseEntity*> built;
        for (int32_t i = 0; i < c.houses; ++i)
            built.push_back(House("cat", CellPos{5 + i, 5}));
        for (int32_t i = 0; i < c.homelessOthers; ++i)
            PetOf("dog");
        // Counted after the dogs are made, so that the difference is what the houses called.
        const size_t before = MadePets().size();
        // The order of the ticks decides who gets the pet: the house built first also runs first.
        for (PetHouseEntity* house : built)
            house->OnSecondTick(1.0f);
        EXPECT_EQ(static_cast<int32_t>(MadePets().size() - before), c.newPets) << c.what;
        if (c.newPets > 0)
        {
            Pet* made = MadePets().back();
            EXPECT_EQ(built[0]->GetCreature(), IdOf(made)) << c.what;
            EXPECT_EQ(made->GetHouseId(), built[0]->GetIdentifier()) << c.what;
            EXPECT_EQ(made->GetCell(), vec2i(3, 4)) << "new pets arrive at the home cell";
            EXPECT_TRUE(built[0]->IsState(PetHouseEntity::kIdle));
            EXPECT_EQ(built[1]->GetCreature(), 0u) << c.what;
            EXPECT_FLOAT_EQ(PetHouseEntity::GetPetTimer(), PetHouseEntity::kPetInterval) << c.what;
        }
        // Pets left over would count towards the next case's limit. The houses still hold
        // identifiers of the deleted pets, so they are dropped as well.
        for (Pet* pet : MadePets())
            delete pet;
        MadePets().clear();
        houses.clear();
    }
    // Colony level 1 still adopts.
    host.colonyLevel = 1;
    // The limit is 0 at this level, but it applies to new pets, not to taking in one that already
    // lives here.
    PetHouseEntity::SetPetTimer(0.0f);
    PetHouseEntity* house = House("cat");
    Pet* cat = PetOf("cat");
    house->OnSecondTick(1.0f);
    EXPECT_EQ(house->GetCreature(), IdOf(cat));

    // The creature update lowers the shared timer while it is above 0.
    PetHouseEntity::SetPetTimer(1.0f);
    // From 1.0 the first call leaves 0.25 and the second -0.5. The third finds the timer no longer
    // above 0 and leaves it, so it passes below 0 once and then stays put.
    Pet::UpdateSpawning(0.75f);
    EXPECT_FLOAT_EQ(PetHouseEntity::GetPetTimer(), 0.25f);
    Pet::UpdateSpawning(0.75f);
    Pet::UpdateSpawning(0.75f);
    EXPECT_FLOAT_EQ(PetHouseEntity::GetPetTimer(), -0.5f);
}

TEST_F(PetHouseTest, ADeadOrVanishedPetEmptiesItsHouse)
{
    // Level 2 allows one pet, so the second cat made below already fills the colony once the first
    // has died.
    host.colonyLevel = 2;
    PetHouseEntity::SetPetTimer(0.0f);
    PetHouseEntity* house = House("cat");
    Pet* cat = PetOf("cat");
    house->OnSecondTick(1.0f);
    ASSERT_EQ(house->GetCreature(), IdOf(cat));
    // Made after the adoption, so it stays homeless until the house is empty again.
    Pet* other = PetOf("cat");
    // The house is emptied by the death itself; no tick comes between this call and the checks.
    cat->Die();
    EXPECT_EQ(house->GetCreature(), 0u);
    EXPECT_TRUE(house->IsState(PetHouseEntity::kEmpty));
    EXPECT_FLOAT_EQ(PetHouseEntity::GetPetTimer(), PetHouseEntity::kPetInterval)
        << "the colony's one pet is still alive: the maximum is reached";
    EXPECT_EQ(Hint(house), u"1/1 (--)");

    // A pet the registry no longer holds is noticed at the five-second check.
    PetHouseEntity::SetPetTimer(0.0f);
    // With the timer at 0 the empty house takes in the remaining cat.
    house->OnSecondTick(1.0f);
    ASSERT_EQ(house->GetCreature(), IdOf(other));
    house->OnFiveSeconds();
    EXPECT_EQ(house->GetCreature(), IdOf(other));
    // A pet carried off by a tornado is out of the registry while it is held, and still its
    // house's.
    auto* objects = new GameObjectManager();
    // MadePets still owns this pet, so the manager is told not to; otherwise deleting the manager
    // and the cleanup in TearDown would both free it.
    other->SetExternallyOwned(true);
    objects->AddObject(other);
    EnemyManager::Instance()->RemoveActive(other);
    other->SetHeld(true);
    // The pet is out of the registry at this point, and its held state is what keeps the house
    // from counting it as vanished.
    house->OnFiveSeconds();
    EXPECT_EQ(house->GetCreature(), IdOf(other)) << "a carried pet keeps its house";
    // No longer held and still not in the registry: now the same check must give the pet up.
    other->SetHeld(false);
    house->OnFiveSeconds();
    delete objects;
    EXPECT_EQ(house->GetCreature(), 0u);
    EXPECT_TRUE(house->IsState(PetHouseEntity::kEmpty));
}

TEST_F(PetHouseTest, TheHintShowsPetsMaximumAndTheWait)
{
    PetHouseEntity* house = House("cat");
    struct Case
    {
        int32_t level;
        float timer;
        int32_t pets;
        const char16_t* hint;
    };
    // The wait is cut to whole seconds, 42.7 to 42. It shows "--" when the timer is not running
    // and also when the maximum is reached, even with 10 seconds left. At level 1 the maximum is
    // 0, so no pets at all already count as full.
    const Case cases[] = {
        {6, 42.7f, 1, u"1/3 (42)"},
        {6, -1.0f, 1, u"1/3 (--)"},
        {6, 10.0f, 3, u"3/3 (--)"},
        {1, 10.0f, 0, u"0/0 (--)"},
    };
    for (const Case& c : cases)
    {
        host.colonyLevel = c.level;
        PetHouseEntity::SetPetTimer(c.timer);
        // The house keeps cats but the pets here are dogs: the hint counts the colony's pets of
        // any kind.
        for (int32_t i = 0; i < c.pets; ++i)
            PetOf("dog");
        // The message renews the hint without a tick, so no adoption or timer step can change the
        // numbers first.
        house->OnMessage(String("refresh"), SimpleVariant());
        EXPECT_EQ(Hint(house), c.hint) << c.level << " " << c.timer;
        for (Pet* pet : MadePets())
            delete pet;
        MadePets().clear();
    }
}

TEST_F(PetHouseTest, RemovingTheHouseReleasesItsPet)
{
    PetHouseEntity::SetPetTimer(0.0f);
    PetHouseEntity* house = House("cat");
    Pet* cat = PetOf("cat");
    house->OnSecondTick(1.0f);
    ASSERT_EQ(cat->GetHouseId(), house->GetIdentifier());
    // Losing the house must clear the pet's side of the link too, or the pet would keep an
    // identifier that leads nowhere.
    EXPECT_TRUE(house->OnCrash());
    EXPECT_EQ(cat->GetHouseId(), 0u);
    EXPECT_FALSE(cat->HouseCell().has_value());
}

TEST_F(PetHouseTest, RecordKeepsThePetsIdentifier)
{
    PetHouseEntity* house = House("cat");
    Pet* cat = PetOf("cat");
    PetHouseEntity::SetPetTimer(0.0f);
    house->OnSecondTick(1.0f);
    testsupport::MemoryByteStream first;
    house->SaveState(first);
    // The identifier leads the record as eight bytes, ahead of the building's own fields.
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 8),
              testsupport::Bytes().U64(IdOf(cat)).v);
    first.Rewind();
    PetHouseEntity* loaded = House("cat");
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_EQ(loaded->GetCreature(), IdOf(cat));
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    // Saving the loaded house again must give the same bytes, which also covers the fields that
    // have no check of their own here.
    EXPECT_EQ(second.Bytes(), first.Bytes());

    // Files before 64-bit identifiers hold the low half only.
    const FileUtils::LoadVersionScope scope(SaveVersion::kObjectId64 - 1);
    // A whole record in the old layout, 50 bytes, with four for the identifier where the current
    // one has eight.
    const std::vector<uint8_t> old = testsupport::Bytes()
                                         .I32(0x1234)
                                         .U8(0)
                                         .F32(-1.0f)
                                         .I32(-1)
                                         .U8(0)
                                         .I32(-1)
                                         .I32(0x7FFFFFFF)
                                         .I32(77)
                                         .U8(0)
                                         .U8(0)
                                         .F32(100.0f)
                                         .F32(60.0f)
                                         .U8(1)
                                         .F32(60.0f)
                                         .F32(60.0f)
                                         .U8(1)
                                         .I32(0)
                                         .v;
    testsupport::MemoryByteStream in(old);
    PetHouseEntity* older = House("cat");
    ASSERT_TRUE(older->LoadState(in));
    // Ending exactly at the last byte shows that the identifier was read in its narrow form; a
    // wide read would shift the fields behind it.
    EXPECT_EQ(in.Position(), old.size());
    EXPECT_EQ(older->GetCreature(), 0x1234u);
    // The old version is still in force, so these four bytes make a complete identifier and the
    // load fails on the fields after it.
    testsupport::MemoryByteStream cut(testsupport::Bytes().I32(1).v);
    EXPECT_FALSE(House("cat")->LoadState(cut));
}

class PetRowTest : public worldtest::GridTableTest
{
protected:
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        // The test creates the manager with new and keeps no pointer, so it is fetched here.
        // Deleting null does nothing if the test stopped before that point.
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
};

TEST_F(PetRowTest, ThePetRowMakesAPetThatTheHousesFind)
{
    // One open row above the ground, so the pet made at (1, 0) stands on rock.
    Paint({"....", "####"});
    Config::Instance()->workerruntotaltimelimit = 1000;
    new GameObjectManager();
    EnemyManager::Instance();
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="pet_cat"><params><ai value="pet"/><healt value="9"/></params>
                 </creature></creatures>)");
    // The loader is released and made again after the file is written, so that it does not go on
    // with data loaded earlier.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Creature* made = MonstersManager::Instance()->CreateCreature(String("pet_cat"), vec2i(1, 0), true, nullptr);
    // The row's ai value is "pet", and the cast shows that the factory chose the Pet class for it,
    // not just some creature with that name.
    auto* pet = dynamic_cast<Pet*>(made);
    ASSERT_NE(pet, nullptr);
    EXPECT_TRUE(pet->IsType(PetHouseEntity::kPetType));
    EXPECT_TRUE(EnemyManager::Instance()->IsActive(pet)) << "the houses find pets in the registry";
    EXPECT_EQ(pet->GetHouseId(), 0u);
    EXPECT_EQ(pet->GetCreatureName().Text(), "pet_cat");
}
} // namespace
