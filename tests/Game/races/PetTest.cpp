// The pet: its record with the house id by version, its messages, its think table, rests and
// healing, rubbing and retreat.
#include "Source/Game/races/Pet.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/ai/PathWalkInCircle.h"
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Rat.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// Drives pets through one call or a short run of updates on a small painted grid, then checks the
// task queue, state, health or target that results. The fixture builds the pets, houses, dwarves
// and rats and owns them until teardown. Chance is replaced by a fixed roll held in a static, so a
// test picks the branch by setting the roll before it calls the pet. Behaviour is mostly read back
// from the queue, through helpers that look for a walk, a message or a task type. Animation tests
// plug in a fake animation and feed it named events instead of playing frames.
class PetTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // Row 3 is the last open row above the solid one, which is why most tests stand their
        // pets, rats and houses at y 3.
        Paint({"..........", "..........", "..........", "..........", "##########"});
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="pet_cat"><params><ai value="pet"/><healt value="20"/><height value="30"/>
                <width value="30"/><walk_speed value="60"/><radius value="3"/><booth_radius value="6"/>
                <habits_of_cats value="1"/></params></creature>)");
        EnemyManager::Instance();
        // The lambda captures nothing and reads the static roll, so a later change of s_roll takes
        // effect without setting the hook again. With a roll of 0.1 a chance of 0.2 succeeds; with
        // 0.9 it fails.
        Pet::SetChance([](float p) { return s_roll < p; });
        // 1.0 is not below a probability of up to 1, so chances fail until a test lowers the roll.
        s_roll = 1.0f;
    }
    // The pets go first, while the houses, the rats, the dwarves and the managers still exist. The
    // base teardown comes last because SetUp ran it first.
    void TearDown() override
    {
        // The hook is static and outlives the fixture; left in place, it would carry the fixed
        // roll into later tests.
        Pet::SetChance(nullptr);
        for (Pet* pet : pets)
            delete pet;
        pets.clear();
        houses.clear();
        for (Rat* rat : rats)
            delete rat;
        rats.clear();
        dwarves.clear();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // The pet belongs to the fixture, so callers must not delete it. The list holds pointers, so
    // earlier pets stay valid when a test makes more of them.
    Pet* MakePet(const vec2i& cell = vec2i(3, 3))
    {
        pets.push_back(new Pet(String("pet_cat"), 1));
        pets.back()->LoadParams();
        pets.back()->SetCell(cell.x, cell.y);
        return pets.back();
    }
    // A house of the pet's kind at the cell, and the pet bound to it.
    PetHouseEntity* HouseFor(Pet* pet, const vec2i& cell)
    {
        // The item ties the house to the creature kind: its "creature" parameter, stored under the
        // hashed key, names the same kind that MakePet builds.
        Ref<Item> item(new Item());
        item->properties.ParseText(String("pet_house"));
        item->params[HashString("creature")] = String("pet_cat");
        items.push_back(item);
        Ref<PetHouseEntity> house(new PetHouseEntity());
        house->SetItem(item.Get());
        house->SetCellXY(cell.x, cell.y);
        houses.push_back(house);
        // The pet is given the identifier and not a pointer, so it is the houses list that keeps
        // the entity alive for the test.
        pet->SetHouseId(house->GetIdentifier());
        return house.Get();
    }
    // The manager receives a bare pointer while the fixture keeps ownership. A test that drops its
    // dwarves midway has to release the manager as well, or the manager is left with a dangling
    // worker.
    Worker* Dwarf(const vec2i& cell)
    {
        dwarves.push_back(std::make_unique<Worker>());
        dwarves.back()->SetCell(cell.x, cell.y);
        dwarves.back()->SetTypeCode(1);
        AIManager::Instance()->AddWorker(dwarves.back().get());
        return dwarves.back().get();
    }
    // The rat's parameters are not loaded here; a test that depends on them calls LoadParams
    // itself.
    Rat* MakeRat(const vec2i& cell)
    {
        rats.push_back(new Rat(String("rat"), &world));
        rats.back()->SetCell(cell.x, cell.y);
        return rats.back();
    }
    // Counts by dynamic_cast, so tasks of a class derived from T are counted too.
    template <class T>
    static size_t CountTasks(const Pet& pet)
    {
        size_t n = 0;
        for (AI_TaskInterface* task : pet.GetQueue())
            n += dynamic_cast<T*>(task) ? 1 : 0;
        return n;
    }
    // Returns the earliest walk in queue order, or null if there is none. The task still belongs
    // to the pet, so the pointer must not be kept past a change of the queue.
    static const AI_TaskGoto* FirstWalk(const Pet& pet)
    {
        for (AI_TaskInterface* task : pet.GetQueue())
            if (auto* walk = dynamic_cast<AI_TaskGoto*>(task))
                return walk;
        return nullptr;
    }
    // Looks only at messages sent at a position. The guard message for a failed walk is of another
    // task type and is not found here.
    static bool HasMessage(const Pet& pet, const char* name)
    {
        for (AI_TaskInterface* task : pet.GetQueue())
            if (auto* message = dynamic_cast<AI_TaskSendMessageAtPos*>(task);
                message && message->message == String(name))
                return true;
        return false;
    }

    // Owned by raw pointer and deleted in TearDown, as are the rats; the other lists release their
    // contents when cleared or destroyed.
    std::vector<Pet*> pets;
    std::vector<Ref<Item>> items;
    std::vector<Ref<PetHouseEntity>> houses;
    std::vector<Rat*> rats;
    std::vector<std::unique_ptr<Worker>> dwarves;
    // Static so that the captureless chance hook can read it. It keeps its value between tests,
    // hence the reset in SetUp.
    static inline float s_roll = 1.0f;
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
    // The id opens the record as eight bytes, lowest first: 0x1122334455667788 starts with 0x88
    // and ends with 0x11.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              std::vector<uint8_t>({0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    // The copy starts on another cell, so the equal cells below prove that the position came from
    // the record.
    Pet* copy = MakePet(vec2i(1, 1));
    {
        // The scope closes before the copy is saved again, so the second save runs under the same
        // version setting as the first and the bytes can be compared.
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
        // The id expected after the load. One version before the 64-bit layout only four bytes are
        // taken, 88 77 66 55, giving 0x55667788. From kPetHouseId64 on all eight are used, from
        // kPetHouseIdMissing up to just before kPetHouseId none are, and then eight again.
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
        // A failed load does not roll the id back, which is what lets this test see how many bytes
        // were taken.
        EXPECT_EQ(pet->GetHouseId(), c.id);
    }
    // A cut id fails the load.
    Pet* pet = MakePet();
    // Three bytes are too few for the eight of the current layout, and the partial value must not
    // reach the pet.
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    MemoryByteStream cut(std::vector<uint8_t>({1, 2, 3}));
    EXPECT_FALSE(pet->LoadState(cut));
    EXPECT_EQ(pet->GetHouseId(), 0u);
}

TEST_F(PetTest, TheThinkStepChoosesByHouseHealthAndHabits)
{
    const struct
    {
        const char* what;
        bool house;
        // Out of a maximum of 20, so 3 is 15 percent, 10 is half and 20 is full health.
        float health;
        // A low roll of 0.1 takes the lucky branch and 0.9 the unlucky one. The cases fix only the
        // side of the chance, not its exact value.
        float roll;
        bool dwarf;
        // Null means that the case expects no particular message; the checks below then go by the
        // walk or by an empty queue.
        const char* message;
        bool circle;
    } cases[] = {
        {"no house: a stroll and a rest", false, 20.0f, 1.0f, false, nullptr, false},
        {"badly hurt: home for the full cure", true, 3.0f, 1.0f, false, "cureMax", false},
        {"hurt and lucky: home for the small cure", true, 10.0f, 0.1f, false, "cure", false},
        {"hurt but unlucky: a stroll around the house", true, 10.0f, 0.9f, false, nullptr, true},
        {"healthy with habits: rubs against a standing dwarf", true, 20.0f, 0.1f, true, "rub", false},
        {"healthy with habits and no dwarf: nothing", true, 20.0f, 0.1f, false, nullptr, false},
        {"healthy: a stroll around the house", true, 20.0f, 0.9f, false, nullptr, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pet* pet = MakePet(vec2i(3, 3));
        ASSERT_TRUE(pet->HasCatHabits());
        pet->SetMaxHealth(20.0f);
        pet->SetHealth(c.health);
        if (c.house)
            HouseFor(pet, vec2i(5, 3));
        if (c.dwarf)
            Dwarf(vec2i(6, 3));
        // The roll has to be set before Think, which draws its chances during the call.
        s_roll = c.roll;
        pet->Think();
        if (c.message)
        {
            EXPECT_TRUE(HasMessage(*pet, c.message));
        }
        const AI_TaskGoto* walk = FirstWalk(*pet);
        if (!c.house)
        {
            ASSERT_NE(walk, nullptr);
            // Without a house there is no centre to circle, so the walk must use the plain path
            // maker and be followed by one idle task.
            EXPECT_NE(dynamic_cast<PathWalk*>(walk->pathMaker.Get()), nullptr);
            EXPECT_EQ(CountTasks<AI_TaskIdle>(*pet), 1u);
        }
        if (c.circle)
        {
            ASSERT_NE(walk, nullptr);
            EXPECT_NE(dynamic_cast<PathWalkInCircle*>(walk->pathMaker.Get()), nullptr);
        }
        // A prefix test: it accepts both "cure" and "cureMax" and leaves "rub" out.
        if (c.message && std::string(c.message).rfind("cure", 0) == 0)
        {
            // The walk home, the guard against a failed walk, then the rest sequence.
            ASSERT_NE(walk, nullptr);
            EXPECT_EQ(walk->target, vec2i(5, 3));
            EXPECT_EQ(walk->activity, Pet::kActivityGoHome);
            EXPECT_EQ(CountTasks<AI_TaskSendMessageAtNoPos>(*pet), 1u);
            EXPECT_EQ(CountTasks<AI_TaskWaitForDoneAni>(*pet), 2u);
        }
        // Only the case with habits but no dwarf gets here. The lucky roll has chosen rubbing, and
        // with nobody to rub against the pet queues nothing instead of falling back to a stroll.
        if (!c.message && !c.circle && c.house)
        {
            EXPECT_TRUE(pet->IsEmpty());
        }
        // Without this the dwarf of the rubbing case would still be there in the next one, which
        // needs a world without dwarves.
        dwarves.clear();
        AIManager::ReleaseInstance();
    }
}

TEST_F(PetTest, MessagesHealClearReleaseAndRefuseWhatTheyCannotApply)
{
    Pet* pet = MakePet(vec2i(3, 3));
    pet->SetMaxHealth(20.0f);
    pet->SetHealth(10.0f);
    pet->OnMessage(String("cure"), SimpleVariant());
    // The small cure adds 4 here. From 19 the same cure would reach 23, so the next check sees the
    // clamp to 20.
    EXPECT_FLOAT_EQ(pet->GetHealth(), 14.0f);
    pet->SetHealth(19.0f);
    pet->OnMessage(String("cure"), SimpleVariant());
    EXPECT_FLOAT_EQ(pet->GetHealth(), 20.0f) << "clamped at the maximum";
    pet->SetHealth(1.0f);
    pet->OnMessage(String("cureMax"), SimpleVariant());
    EXPECT_FLOAT_EQ(pet->GetHealth(), 20.0f);

    // The house stands away from the pet, so the walk's target can be told from the pet's own
    // cell.
    HouseFor(pet, vec2i(6, 3));
    // "go_home" is ignored in a fight.
    pet->SetActivity(Pet::kActivityFight);
    pet->OnMessage(String("go_home"), SimpleVariant());
    EXPECT_TRUE(pet->IsEmpty());
    // Only the activity changes between the two "go_home" messages, so the fight alone explains
    // why the first one queued nothing.
    pet->SetActivity(Pet::kActivityNone);
    pet->OnMessage(String("go_home"), SimpleVariant());
    ASSERT_NE(FirstWalk(*pet), nullptr);
    EXPECT_EQ(FirstWalk(*pet)->target, vec2i(6, 3));
    EXPECT_EQ(CountTasks<AI_TaskIdle>(*pet), 1u);
    // Empties the queue so that the idle task counted after "rub" cannot be the one left by
    // "go_home".
    pet->OnMessage(String("clearTasks"), SimpleVariant());
    EXPECT_TRUE(pet->IsEmpty());
    // "rub" without a standing dwarf on its cell does nothing.
    pet->OnMessage(String("rub"), SimpleVariant());
    EXPECT_NE(pet->GetActivity(), Pet::kActivityRub);
    // The dwarf shares the pet's cell (3, 3), which is the condition the earlier "rub" lacked.
    Dwarf(vec2i(3, 3));
    pet->OnMessage(String("rub"), SimpleVariant());
    EXPECT_EQ(pet->GetActivity(), Pet::kActivityRub);
    EXPECT_EQ(pet->GetState(), Pet::kStateRub);
    EXPECT_EQ(CountTasks<AI_TaskIdle>(*pet), 1u);
    pet->OnMessage(String("forget_house"), SimpleVariant());
    EXPECT_EQ(pet->GetHouseId(), 0u);
    // The house entity still exists in the fixture; the pet loses its cell because the id is zero.
    EXPECT_FALSE(pet->HouseCell().has_value());
}

TEST_F(PetTest, AResumedRestWakesAndRetreatGoesHomeToSleep)
{
    Pet* pet = MakePet(vec2i(3, 3));
    pet->SetActivity(Pet::kActivityRest);
    // A pet that is already resting when its first update comes, with no tasks to end the rest, is
    // set back to no activity.
    pet->OnFirstUpdate(0.0f);
    EXPECT_EQ(pet->GetActivity(), Pet::kActivityNone);
    pet->SetMaxHealth(20.0f);
    // The limit lies between these two values: 4 of 20, or 20 percent, makes the pet retreat, and
    // 5 of 20, or 25 percent, does not. A null attacker is accepted.
    pet->SetHealth(4.0f);
    EXPECT_TRUE(pet->ShouldRetreat(nullptr));
    pet->SetHealth(5.0f);
    EXPECT_FALSE(pet->ShouldRetreat(nullptr));
    // Without a house: a walk away; with one: home and a rest of 30 s for the full cure.
    pet->Retreat(nullptr);
    ASSERT_NE(FirstWalk(*pet), nullptr);
    EXPECT_NE(dynamic_cast<PathWalk*>(FirstWalk(*pet)->pathMaker.Get()), nullptr);
    // The walk away carries the go-home activity even though there is no house to reach.
    EXPECT_EQ(FirstWalk(*pet)->activity, Pet::kActivityGoHome);
    HouseFor(pet, vec2i(7, 3));
    pet->Retreat(nullptr);
    // The walk from the first retreat is no longer at the front, so a new retreat takes precedence
    // over the old one.
    EXPECT_EQ(FirstWalk(*pet)->target, vec2i(7, 3));
    EXPECT_TRUE(HasMessage(*pet, "cureMax"));
}

TEST_F(PetTest, TargetsAreRatsAndMonstersInTheTerritoryOrInSight)
{
    Pet* pet = MakePet(vec2i(3, 3));
    // Two cells from the pet, so within its sight of 3.
    Rat* rat = MakeRat(vec2i(5, 3));
    // The rat pause keeps rats out at first.
    EXPECT_EQ(pet->FindTarget(), nullptr);
    pet->SetRatPause(0.0f);
    EXPECT_EQ(pet->FindTarget(), static_cast<IEnemyBase*>(rat)) << "in sight (radius 3)";
    // Five cells from the pet. The rat stays here for the rest of the test, so the later results
    // depend only on the house, the activity and the memory.
    rat->SetCell(8, 3);
    EXPECT_EQ(pet->FindTarget(), nullptr) << "out of sight without a house";
    // The rat is now two cells from the house while still five from the pet: the territory is
    // measured from the house.
    HouseFor(pet, vec2i(6, 3));
    EXPECT_EQ(pet->FindTarget(), static_cast<IEnemyBase*>(rat)) << "inside the territory";
    // A resting pet hunts nothing; a remembered object is left alone.
    pet->SetActivity(Pet::kActivityRest);
    EXPECT_EQ(pet->FindTarget(), nullptr);
    pet->SetActivity(Pet::kActivityNone);
    // The rat is still inside the territory, so being remembered is what rules it out.
    pet->RememberAttacker(rat, 10.0f);
    EXPECT_EQ(pet->FindTarget(), nullptr);
}

TEST_F(PetTest, ARatIsNotAttackedWhileThePetMovesOrRubsAndThePetFightsBackTheNearerAttacker)
{
    Pet* pet = MakePet(vec2i(3, 3));
    Rat* rat = MakeRat(vec2i(4, 3));
    // The baseline: the rat is wanted as it stands, so each refusal below comes from the one state
    // or activity just set.
    EXPECT_TRUE(pet->WantsToAttack(rat));
    pet->SetStateRaw(Pet::kStateWalking);
    EXPECT_FALSE(pet->WantsToAttack(rat));
    // Back to standing first, or the walking state would hide the effect of the activities.
    pet->SetStateRaw(Pet::kStateStanding);
    pet->SetActivity(Pet::kActivityRub);
    EXPECT_FALSE(pet->WantsToAttack(rat));
    pet->SetActivity(Pet::kActivityGoHome);
    EXPECT_FALSE(pet->WantsToAttack(rat));
    pet->SetActivity(Pet::kActivityNone);

    // A fighting pet keeps its target against a farther attacker.
    Rat* near = MakeRat(vec2i(4, 3));
    // Six cells away against one for the other rat. The two hits swap the roles of target and
    // attacker, so that distance decides and not which of them struck last.
    Rat* far = MakeRat(vec2i(9, 3));
    pet->SetAttackTarget(near);
    pet->SetActivity(Pet::kActivityFight);
    pet->ApplyDamage(far, 1.0f, 0);
    EXPECT_EQ(pet->GetAttackTarget(), static_cast<IEnemyBase*>(near));
    pet->SetAttackTarget(far);
    pet->ApplyDamage(near, 1.0f, 0);
    EXPECT_EQ(pet->GetAttackTarget(), static_cast<IEnemyBase*>(near)) << "a nearer attacker takes over";
    EXPECT_EQ(pet->GetActivity(), Pet::kActivityFight);
}

TEST_F(PetTest, WithoutCatHabitsARatIsHeldAtTheTongueUntilItIsHiddenAndWithThemItIsOnlyPlayedWith)
{
    for (const bool habits : {false, true})
    {
        SCOPED_TRACE(habits);
        Pet* pet = MakePet(vec2i(3, 3));
        pet->SetCatHabits(habits);
        pet->SetFacing(1);
        Rat* rat = MakeRat(vec2i(4, 3));
        rat->LoadParams();
        // Puts the rat at the catch distance on the side the pet faces. The facing of 1 matches
        // the positive shift in x.
        rat->PlaceAtPoint(pet->GetPosition() + vec2f(Pet::kCatchShift, 0.0f));
        auto* animation = new FakeAnimation();
        const int32_t index = habits ? 8 : Pet::AnimAttackRat();
        // Large enough for both the usual slots and the chosen index; the extra one is needed
        // because an index n takes n + 1 entries.
        pet->GetAnimations().resize(static_cast<size_t>(std::max(index, Pet::kAnimationSlots) + 1));
        // The reference in the pet's list keeps the fake alive, and the raw pointer is kept to
        // feed it events.
        pet->GetAnimations()[static_cast<size_t>(index)] = Ref<IAnimation>(animation);
        pet->SetAnimationIndex(index);
        // The target, activity and state are set by hand to place the pet in the middle of an
        // attack, so a single update only has to handle the animation's event.
        pet->SetAttackTarget(rat);
        pet->SetActivity(Pet::kActivityFight);
        pet->SetStateRaw(Pet::kStateAttacking);
        // Starting from zero shows which event sets the pause: the attack itself with habits, and
        // only "hide" without them.
        pet->SetRatPause(0.0f);
        const float health = rat->GetHealth();
        // The two kinds of pet act on different events, "attack" with habits and "catch" without,
        // yet the rat ends up caught either way.
        animation->SetEvent(String(habits ? "attack" : "catch"));
        pet->Update(0.01f);
        EXPECT_TRUE(rat->IsCaught()) << "the rat hears \"catch\"";
        EXPECT_FLOAT_EQ(rat->GetHealth(), health) << "a rat is never bitten";
        if (habits)
        {
            EXPECT_FLOAT_EQ(pet->GetRatPause(), Pet::kRatPause);
            EXPECT_EQ(pet->GetAttackTarget(), nullptr);
            continue;
        }
        EXPECT_TRUE(pet->IsHoldingPrey());
        // While the prey is held the hunt is not over, so the pause must not have started yet.
        EXPECT_LE(pet->GetRatPause(), 0.0f);
        animation->SetEvent(String("hide"));
        pet->Update(0.01f);
        EXPECT_FALSE(pet->IsHoldingPrey());
        EXPECT_FLOAT_EQ(pet->GetRatPause(), Pet::kRatPause);
        EXPECT_EQ(pet->FindTarget(), nullptr) << "rats are left alone while the pause runs";
    }
}

TEST_F(PetTest, APortalLinkOfThePathIsTakenByATeleportAndAClosedPortalLeavesThePetIdle)
{
    for (const bool closed : {false, true})
    {
        SCOPED_TRACE(closed);
        Pet* pet = MakePet(vec2i(2, 3));
        MPortal entry(CellPos{2, 3});
        MPortal exit(CellPos{8, 3});
        // The link joins the pet's cell (2, 3) to (8, 3), the same two cells that follow each
        // other in the path below.
        entry.Link(&exit);
        if (closed)
            entry.SetClosing(true);
        pet->SetPath({vec2i(2, 3), vec2i(8, 3), vec2i(9, 3)}, vec2i(9, 3), 1, true);
        // The pet is heading for point 1 and has point 0 behind it. The portal flag sits on point
        // 0, the start of the link, so the step from index 0 to 1 is the one to teleport.
        pet->SetPathIndex(1);
        pet->GetPath()->GetPoint(0)->moveFlags |= PathPoint::kThroughPortal;
        // Going home: the think step queues nothing of its own meanwhile.
        pet->SetActivity(Pet::kActivityGoHome);
        pet->SetStateRaw(Pet::kStateWalking);
        pet->Update(0.01f);
        if (closed)
        {
            // With the portal closing the pet gives up the whole trip: the go-home activity is
            // dropped too, which leaves it free to think again.
            EXPECT_EQ(pet->GetActivity(), Pet::kActivityNone);
            EXPECT_EQ(pet->GetState(), Pet::kStateStanding);
            continue;
        }
        EXPECT_EQ(pet->GetState(), 1);
        ASSERT_FALSE(pet->IsEmpty());
        // The teleport must be at the front of the queue, so that it runs before anything else.
        const auto* teleport = dynamic_cast<const AI_TaskTeleporting*>(pet->GetQueue().front());
        ASSERT_NE(teleport, nullptr);
        EXPECT_EQ(teleport->target, vec2i(8, 3));
        EXPECT_FLOAT_EQ(teleport->duration, 1.0f);
    }
}

TEST_F(PetTest, ABigJumpTakesWallsOfTwoAndThreeCellsOnLandAndNeverFour)
{
    const struct
    {
        int32_t cells;
        int32_t side;
        bool jumps;
        // Negative because y grows downwards; a higher wall needs a stronger lift.
        float lift;
    } cases[] = {
        {1, 1, false, 0.0f}, {2, 1, true, -300.0f}, {3, 1, true, -370.0f}, {3, -1, true, -370.0f}, {4, 1, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cells << " cells, side " << c.side);
        Pet* pet = MakePet(vec2i(5, 8));
        // The path climbs straight up and then steps aside onto the wall. For 2 cells and side 1
        // it is (5, 7), (5, 6), (6, 6).
        std::vector<vec2i> points;
        for (int32_t i = 1; i <= c.cells; ++i)
            points.push_back(vec2i(5, 8 - i));
        points.push_back(vec2i(5 + c.side, 8 - c.cells));
        pet->SetPath(points, points.back(), 1, true);
        pet->SetPathIndex(0);
        pet->SetStateRaw(Pet::kStateWalking);
        // The climb is counted only towards the side the path turns to; asked about the other
        // side, it is 0 whatever the height.
        EXPECT_EQ(pet->CountClimbSteps(c.side), c.cells);
        EXPECT_EQ(pet->CountClimbSteps(-c.side), 0);
        EXPECT_EQ(pet->TryBigJump(), c.jumps);
        if (!c.jumps)
        {
            EXPECT_FALSE(pet->IsBigJumping());
            continue;
        }
        EXPECT_EQ(pet->GetState(), Pet::kStateJumpUp);
        EXPECT_FLOAT_EQ(pet->GetJumpVelocity().y, c.lift * AI::kJumpLift);
        EXPECT_FLOAT_EQ(pet->GetJumpVelocity().x, 20.0f * static_cast<float>(c.side));
        EXPECT_EQ(pet->GetJumpDirection(), c.side);
        EXPECT_TRUE(pet->IsBigJumping());
        // The landing point is the wall's edge between the two columns: 6 cells for side 1 and 5
        // cells for side -1, with the pet climbing in column 5. For a climb of 2 its y is 8 - 2 +
        // 1 = 7 cells, the lower border of row 6, where the path ends.
        EXPECT_FLOAT_EQ(pet->GetLandingPoint().x, static_cast<float>(5 + (c.side > 0 ? 1 : 0)) * Size());
        EXPECT_FLOAT_EQ(pet->GetLandingPoint().y, static_cast<float>(8 - c.cells + 1) * Size());
    }
}

TEST_F(PetTest, TheLeapsPoseWaitsForTheLandingHeightThenHangsOnTheWallsEdgeAndEndsOnThePath)
{
    Pet* pet = MakePet(vec2i(5, 8));
    const std::vector<vec2i> points{vec2i(5, 7), vec2i(5, 6), vec2i(6, 6)};
    pet->SetPath(points, points.back(), 1, true);
    pet->SetPathIndex(0);
    pet->SetStateRaw(Pet::kStateWalking);
    // A real jump has to start first: it sets the landing point and the flags that the edge
    // handling works with.
    ASSERT_TRUE(pet->TryBigJump());
    auto* leap = new FakeAnimation();
    pet->GetAnimations().resize(static_cast<size_t>(std::max(Pet::AnimBigJump(), Pet::kAnimationSlots) + 1));
    pet->GetAnimations()[static_cast<size_t>(Pet::AnimBigJump())] = Ref<IAnimation>(leap);
    pet->SetAnimationIndex(Pet::AnimBigJump());
    const vec2f landing = pet->GetLandingPoint();

    // Still below the landing height: "jump_end" holds the pose.
    pet->PlaceAtPoint(vec2f(landing.x, landing.y + 30.0f));
    leap->SetEvent(String(Pet::kJumpEndEvent));
    pet->FollowJumpEdge(*leap);
    EXPECT_TRUE(leap->IsPaused());
    EXPECT_TRUE(leap->GetEvent().empty()) << "the event is consumed";
    EXPECT_FALSE(pet->HasLandedOnEdge());

    // Risen to it (no skeleton: the edge bone is the pet's own point): the pose goes on and the pet
    // keeps to the landing point.
    pet->PlaceAtPoint(vec2f(landing.x - 7.0f, landing.y - 2.0f));
    pet->FollowJumpEdge(*leap);
    EXPECT_FALSE(leap->IsPaused());
    EXPECT_TRUE(pet->HasLandedOnEdge());
    EXPECT_EQ(pet->GetPosition(), landing);
    // Moved off again, the pet is pulled back without a new event, because the landing flag stays
    // set until the pose ends.
    pet->PlaceAtPoint(vec2f(landing.x + 5.0f, landing.y - 9.0f));
    pet->FollowJumpEdge(*leap);
    EXPECT_EQ(pet->GetPosition(), landing) << "latched";

    // The pose ends: on with the path, the flags cleared.
    leap->finished = true;
    // The movement step, not the edge handling, notices the finished pose, clears both flags and
    // switches to another animation.
    pet->UpdateMovement();
    EXPECT_FALSE(pet->IsBigJumping());
    EXPECT_FALSE(pet->HasLandedOnEdge());
    EXPECT_NE(pet->GetAnimationIndex(), Pet::AnimBigJump());
}

TEST_F(PetTest, ABadlyHurtPetSleepsAtItsHouseToFullHealthButNotWhenPushedOffIt)
{
    for (const bool pushed : {false, true})
    {
        SCOPED_TRACE(pushed);
        Pet* pet = MakePet(vec2i(3, 3));
        // The house is on the pet's own cell, so the test is about the rest and not about the way
        // there.
        HouseFor(pet, vec2i(3, 3));
        pet->SetMaxHealth(20.0f);
        pet->SetHealth(3.0f);
        pet->Think();
        ASSERT_TRUE(HasMessage(*pet, "cureMax"));
        bool moved = false;
        // At most 500 steps of 0.1 s, or 50 s, which leaves room for the 30 s rest; the limit
        // keeps a pet that never finishes from hanging the test.
        for (int i = 0; i < 500 && !pet->IsEmpty(); ++i)
        {
            // The search budget is shared static state, so it is renewed before each simulated
            // frame.
            PathSearchBudget::Reset();
            pet->Update(0.1f);
            // Waits until the rest has begun and pushes only once; a push on the walk home would
            // test something else.
            if (pushed && !moved && pet->GetActivity() == Pet::kActivityRest)
            {
                pet->SetCell(6, 3);
                moved = true;
            }
        }
        EXPECT_TRUE(pet->IsEmpty());
        if (pushed)
        {
            // Makes sure that the push happened. Otherwise low health could simply mean that the
            // pet never got to rest.
            EXPECT_TRUE(moved);
            EXPECT_LT(pet->GetHealth(), 20.0f);
        }
        else
            EXPECT_FLOAT_EQ(pet->GetHealth(), 20.0f);
    }
}

TEST_F(PetTest, AnEscapeStrollWalksTwoOrThreeCellsToOneSideAndEnds)
{
    // The stroll is a task of the pet's queue: it runs over frames until the pet stands where it
    // led, and is not stopped the frame it starts.
    for (uint32_t seed : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(seed);
        // Seeded before the pet is made, so that its random choices repeat from run to run.
        Random::Seed(seed);
        Pet* pet = MakePet(vec2i(5, 3));
        pet->OnMessage(String("escape"), SimpleVariant());
        int walkingFrames = 0;
        // At most 200 steps of 0.05 s, or 10 s, for a walk of up to three cells.
        for (int i = 0; i < 200 && !pet->IsEmpty(); ++i)
        {
            PathSearchBudget::Reset();
            pet->Update(0.05f);
            walkingFrames += pet->GetState() == AI::kStateWalking ? 1 : 0;
        }
        EXPECT_TRUE(pet->IsEmpty()) << "the stroll ended";
        // The final cell alone would not show a walk: more than five walking frames prove that the
        // pet was not simply moved there.
        EXPECT_GT(walkingFrames, 5);
        // The absolute distance accepts either side. From column 5 the stroll ends between columns
        // 2 and 8, well inside the ten painted ones.
        const int32_t moved = std::abs(pet->GetCell().x - 5);
        EXPECT_TRUE(moved == 2 || moved == 3) << "moved " << moved;
        EXPECT_EQ(pet->GetCell().y, 3);
    }
}
