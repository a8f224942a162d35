// The creature base: its parameters, damage with poison and the kill credit, death with its drops
// (twice, and a kill of a dead creature), the life time, the go-to and wander activities with
// their cool-downs, the network parameters, the saved record of old and new files, and the skin,
// groups and glow on the skeletons.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/Affecter.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
// Defines the creature types the tests share. The boar carries nearly every parameter, the others
// one or two odd cases each, and the bare one has no parameters at all and so shows the defaults.
class CreatureTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The health key is written healt in this data, and the boar's 20 is what the damage tests
        // count from. The drop lists mix spaces, bare names, ranges and an unknown name, because
        // each form is read differently.
        Creatures(R"(
            <creature name="boar"><params><healt value="20"/><height value="40"/>
                <resources value=" meat - 2|4 - 50 ,bone,nothing-3"/><attack value="3"/>
                <can_cut value="true"/><cut_resources value="wool,wool-3, bone-1-25"/>
                <bone_light bone="head" radius="5"/><skins value="brown,grey"/>
                <glow_slots enemy_color="10|20|30|255" slots="eye,horn"/></params></creature>
            <creature name="dim"><params><bone_light bone="tail" radius="1"/>
                <cut_resources value="wool-3"/></params></creature>
            <creature name="mayfly"><params><healt value="5"/><life_time value="1"/></params></creature>
            <creature name="bare"/>)");
    }
    // The index is looked up on each call and not stored, so it fits the resources loaded at that
    // moment.
    int32_t Meat() const { return world.FindResourceIndex(HashString("meat")); }
    int32_t Bone() const { return world.FindResourceIndex(HashString("bone")); }
    int32_t Wool() const { return world.FindResourceIndex(HashString("wool")); }
};

// An attacker of a type code, counting its kill notices.
class Attacker : public IEnemyBase
{
public:
    // The type code is all that tells one attacker from another in the kill credit rules.
    explicit Attacker(int32_t type) { SetTypeCode(type); }
    void OnKill(IEnemyBase* victim, int32_t kind) override
    {
        (void)victim, (void)kind;
        ++kills;
    }
    // Counts notices, not credits: a monster gets its notice although the victim does not count as
    // killed by it.
    int32_t kills = 0;
};

// A target counting the attack warnings it hears.
class WarnedTarget : public IEnemyBase
{
public:
    void OnAttackBegin(IEnemyBase* attacker) override { warnings.push_back(attacker); }
    // Keeps each attacker in order, so a test can check both that a warning came and how many
    // there were.
    std::vector<IEnemyBase*> warnings;
};
} // namespace

// Reads three types one after the other: the boar with its full lists, then dim for the cut list
// that is not read, then bare for the defaults.
TEST_F(CreatureTest, ParametersAreReadWithTheirFormsAndDefaults)
{
    RecordingCreature* boar = Make("boar");
    // Three entries must give three drops, the unknown one included. The size is asserted first
    // because the checks below index into the list.
    ASSERT_EQ(boar->GetDrops().size(), 3u);
    // Spaces around each entry are stripped; a bare name drops 1 always; an unknown name gives -1.
    EXPECT_EQ(boar->GetDrops()[0].resource, Meat());
    // The entry is name, count range, chance: "meat - 2|4 - 50" gives 2 to 4 pieces at 50 percent.
    EXPECT_EQ(boar->GetDrops()[0].minCount, 2);
    EXPECT_EQ(boar->GetDrops()[0].maxCount, 4);
    EXPECT_EQ(boar->GetDrops()[0].chance, 50);
    EXPECT_EQ(boar->GetDrops()[1].resource, Bone());
    EXPECT_EQ(boar->GetDrops()[1].minCount, 1);
    EXPECT_EQ(boar->GetDrops()[1].maxCount, 1);
    EXPECT_EQ(boar->GetDrops()[1].chance, 100);
    // The entry with an unknown name stays in the list with -1, so code that makes the drops has
    // to pass over it.
    EXPECT_EQ(boar->GetDrops()[2].resource, -1);
    // The cut list: a name alone is skipped, spaces are not stripped (" bone" is unknown).
    ASSERT_EQ(boar->GetCutDrops().size(), 2u);
    EXPECT_EQ(boar->GetCutDrops()[0].resource, Wool());
    // From "wool-3" come 3 pieces, and the chance left out becomes 100.
    EXPECT_EQ(boar->GetCutDrops()[0].minCount, 3);
    EXPECT_EQ(boar->GetCutDrops()[0].chance, 100);
    EXPECT_EQ(boar->GetCutDrops()[1].resource, -1);
    // The entry keeps its chance of 25 from "bone-1-25" even though its name was not found.
    EXPECT_EQ(boar->GetCutDrops()[1].chance, 25);
    ASSERT_NE(boar->GetBoneLight(), nullptr);
    EXPECT_EQ(boar->GetBoneLight()->GetRange(), 2) << "radius 5 halves to 2";
    EXPECT_EQ(boar->GetSkins(), (std::vector<String>{"brown", "grey"}));
    // The parameter has four parts, 10|20|30|255, and the colour returned holds the first three.
    EXPECT_EQ(boar->GetGlowColour(true), (std::array<int32_t, 3>{10, 20, 30}));
    EXPECT_EQ(boar->GetGlowColour(false), (std::array<int32_t, 3>{0, 255, 0})) << "the friend colour's default";
    EXPECT_EQ(boar->GetGlowSlots(), (std::vector<String>{"eye", "horn"}));
    EXPECT_FLOAT_EQ(boar->GetAttack(), 3.0f);
    EXPECT_TRUE(boar->CanBeCut());
    // Without a life_time parameter the life time is -1, which marks a creature that has none.
    EXPECT_FLOAT_EQ(boar->GetLifeTime(), -1.0f);

    RecordingCreature* dim = Make("dim");
    ASSERT_NE(dim->GetBoneLight(), nullptr);
    EXPECT_EQ(dim->GetBoneLight()->GetRange(), 0) << "radius 1 halves to 0";
    EXPECT_TRUE(dim->GetCutDrops().empty()) << "the cut list is read only for a creature that can be cut";

    RecordingCreature* bare = Make("bare");
    EXPECT_TRUE(bare->GetDrops().empty());
    EXPECT_EQ(bare->GetBoneLight(), nullptr);
    EXPECT_EQ(bare->GetGlowColour(true), (std::array<int32_t, 3>{255, 0, 0}));
}

// Checks the random length first, then the two ways a life can end: a visible creature dies and
// leaves a corpse, a transparent one is removed straight away.
TEST_F(CreatureTest, ALifeTimeCountsInDaysOfTheLevel)
{
    // A day of 400 + 100 + 2 x 50 = 600 s: one day lives 540 to 660 s.
    for (int n = 0; n < 20; ++n)
    {
        const float life = Make("mayfly")->GetLifeTime();
        EXPECT_GE(life, 540.0f);
        EXPECT_LE(life, 660.0f);
    }
    RecordingCreature* mayfly = Make("mayfly");
    // Four seconds are still outside the last three, two are inside; the pair brackets the limit.
    mayfly->SetLifeTime(4.0f);
    EXPECT_FALSE(mayfly->IsDying());
    mayfly->SetLifeTime(2.0f);
    EXPECT_TRUE(mayfly->IsDying()) << "within 3 s of its end";
    // The step of 2.5 s is longer than the 2 s left, so the life runs out within this one update.
    mayfly->Update(2.5f);
    EXPECT_EQ(mayfly->GetState(), AI::kStateDead);
    EXPECT_FALSE(mayfly->IsRemovable()) << "a visible creature leaves through its death and corpse";

    // A fully transparent creature leaves at once, without the death effects.
    RecordingCreature* ghost = Make("mayfly");
    // An alpha of 1 out of 255 already counts as transparent here; it need not be 0.
    ghost->SetColor(Color4i(255, 255, 255, 1));
    ghost->SetLifeTime(0.5f);
    ghost->Update(1.0f);
    EXPECT_TRUE(ghost->IsRemovable());
    // The death effect still at -1 shows that the ordinary death was not run.
    EXPECT_EQ(ghost->GetDeathEffect(), -1);
}

// Poison is not taken from the health at once but stored as an affecter that works over time, so
// even a dose larger than the health leaves the creature alive after the blow.
TEST_F(CreatureTest, PoisonNeverKillsAtOnceAndEveryBlowSetsTheHitFlag)
{
    RecordingCreature* boar = Make("boar");
    boar->ApplyDamage(nullptr, 50.0f, Creature::kDamagePoison);
    EXPECT_FLOAT_EQ(boar->GetHealth(), 20.0f);
    EXPECT_TRUE(boar->WasHit());
    ASSERT_EQ(boar->GetAffecters().size(), 1u);
    // The list holds affecters by their base type, so the cast both reaches the value and proves
    // the kind; a wrong kind stops the test here.
    const auto* poison = dynamic_cast<const AffecterValue<float>*>(boar->GetAffecters()[0].get());
    ASSERT_NE(poison, nullptr);
    // The dose of 50 is stored as a negative change, with 30 s to run.
    EXPECT_FLOAT_EQ(poison->GetValue(), -50.0f);
    EXPECT_FLOAT_EQ(poison->GetDuration(), 30.0f);
    EXPECT_FALSE(boar->IsKilled());
    boar->ApplyDamage(nullptr, 1.0f, Creature::kDamagePoison);
    EXPECT_EQ(boar->GetAffecters().size(), 1u) << "a second poison merges with the first";
}

// Two results are kept apart: whether the victim counts as killed, which decides about its drops,
// and whether the attacker is told. A monster is told but earns no credit, and a death without an
// attacker is credited with nobody to tell.
TEST_F(CreatureTest, TheKillCreditDependsOnTheAttacker)
{
    struct Case
    {
        int32_t attackerType; // 0: no attacker
        int32_t kind;
        bool killed;
        int32_t kills;
    };
    const Case cases[] = {
        {1, 0, true, 1},              // a dwarf
        {0x430, 0, true, 1},          // a pet
        {0x401, 0, true, 1},          // the allied creatures' category
        {0x8000 | 0x77, 0, false, 1}, // a monster: notified, no credit
        {0, 0, true, 0},              // no attacker
    };
    for (const Case& c : cases)
    {
        RecordingCreature* boar = Make("boar");
        // Built in the case without an attacker too, but not passed on there, so its count must
        // stay 0.
        Attacker attacker(c.attackerType);
        boar->ApplyDamage(c.attackerType ? &attacker : nullptr, 25.0f, c.kind);
        // The boar starts at 20 and takes 25, which leaves -5.
        EXPECT_FLOAT_EQ(boar->GetHealth(), -5.0f) << "taken at once, not clamped";
        EXPECT_EQ(boar->IsKilled(), c.killed) << c.attackerType;
        EXPECT_EQ(attacker.kills, c.kills) << c.attackerType;
    }
    // A blow at a creature already at 0 sets the hit flag and cannot kill twice.
    RecordingCreature* boar = Make("boar");
    Attacker dwarf(1);
    // The health is written directly, so the creature is at 0 without having gone through a death;
    // the blow must then neither notify nor credit anyone.
    boar->SetHealth(0.0f);
    boar->ApplyDamage(&dwarf, 5.0f, 0);
    EXPECT_TRUE(boar->WasHit());
    EXPECT_EQ(dwarf.kills, 0);
    EXPECT_FALSE(boar->IsKilled());
}

// The count is shared by all creatures, so each boar is a new one and the total is read after the
// loop. A blow of 30 is more than the health of 20, so each one is deadly.
TEST_F(CreatureTest, DeathsWithoutAnAttackerCountTowardsThePenaltyOnlyWithADamageKind)
{
    for (int n = 0; n < 5; ++n)
        Make("boar")->ApplyDamage(nullptr, 30.0f, 0);
    EXPECT_EQ(Creature::GetGodDeaths(), 0) << "kind 0 does not count";
    for (int n = 0; n < 3; ++n)
        Make("boar")->ApplyDamage(nullptr, 30.0f, 7);
    // The three deaths of this loop alone make up the count, since the five before added nothing.
    EXPECT_EQ(Creature::GetGodDeaths(), 3);
}

// The multiplier is settled by the deadly blow, and the drops are made afterwards in Die, so both
// are checked. Skills 0 and 100 are the ends of the range, where the result does not depend on
// luck.
TEST_F(CreatureTest, AHunterDoublesTheLootByHisSkill)
{
    for (const float skill : {0.0f, 100.0f})
    {
        // Static because the lambda below captures nothing and can reach the skill only through
        // static storage. It is assigned anew on each round, since the initialiser runs once.
        static float s_skill = 0.0f;
        s_skill = skill;
        Creature::SetHunterSkillSource([](IEnemyBase*) { return s_skill; });
        for (int n = 0; n < 10; ++n)
        {
            RecordingCreature* boar = Make("boar");
            Attacker dwarf(1);
            // Taking 25 from 20 makes this the deadly blow, and the attacker's type code 1 makes
            // it a dwarf's.
            boar->ApplyDamage(&dwarf, 25.0f, 0);
            EXPECT_FLOAT_EQ(boar->GetLootMultiplier(), skill == 100.0f ? 2.0f : 1.0f);
            boar->Die();
            // The bone always drops: one, doubled or not.
            bool boneFound = false;
            // A drop is either the bone or the meat. The unknown entry with index -1 would land in
            // the other branch and fail there.
            for (const auto& [resource, count] : boar->dropped)
                if (resource == Bone())
                {
                    boneFound = true;
                    EXPECT_EQ(count, skill == 100.0f ? 2 : 1);
                }
                else
                {
                    EXPECT_EQ(resource, Meat());
                    // The range of 2 to 4 is multiplied as a whole, so doubled it runs from 4 to
                    // 8.
                    EXPECT_GE(count, skill == 100.0f ? 4 : 2);
                    EXPECT_LE(count, skill == 100.0f ? 8 : 4);
                }
            EXPECT_TRUE(boneFound);
        }
    }
    // The source is set for the whole class, not for one creature, so it is taken away again
    // before other tests run.
    Creature::SetHunterSkillSource(nullptr);
}

// The meat has a chance of 50, so the number of kills that drop it can only be checked within
// bounds.
TEST_F(CreatureTest, DropsFollowTheirChanceAndAreMadeOnlyByAKill)
{
    int32_t meatDrops = 0;
    for (int n = 0; n < 200; ++n)
    {
        RecordingCreature* boar = Make("boar");
        boar->Kill();
        for (const auto& [resource, count] : boar->dropped)
            if (resource == Meat())
                ++meatDrops;
    }
    // The expected number is 100 with a standard deviation of about 7, so the bounds of 60 and 140
    // lie more than five deviations away and a chance failure is very unlikely.
    EXPECT_GT(meatDrops, 60) << "about half of 200 at 50 %";
    EXPECT_LT(meatDrops, 140);

    RecordingCreature* dismissed = Make("boar");
    // A dismissal ends in the same dead state as a kill but does not set the kill that the drops
    // depend on.
    dismissed->Dismiss();
    EXPECT_EQ(dismissed->GetState(), AI::kStateDead);
    EXPECT_TRUE(dismissed->dropped.empty()) << "a dismissal is no kill";
}

// The recorded drops are never cleared in this test, so the length of the list shows whether a
// death ran in full: unchanged after a repeated Die, longer after a second Kill.
TEST_F(CreatureTest, DeathRunsOnceButAKillOfADeadCreatureRunsItAgain)
{
    RecordingCreature* boar = Make("boar");
    boar->Kill();
    // At least one drop is certain, because the bone has a chance of 100; the meat may or may not
    // be there.
    const size_t first = boar->dropped.size();
    EXPECT_GE(first, 1u);
    EXPECT_EQ(boar->GetBoneLight(), nullptr) << "the light goes with the death";
    boar->Die();
    EXPECT_EQ(boar->dropped.size(), first) << "a second death only repeats the clean-up";
    boar->Kill();
    EXPECT_GT(boar->dropped.size(), first) << "a kill writes state 0 first, so the whole death runs again";
    EXPECT_EQ(boar->GetState(), AI::kStateDead);
}

// Wander and go-to each have a cool-down of their own, so a go-to is accepted right after a
// wander. Forcing skips the cool-down but still changes the side and replaces the request.
TEST_F(CreatureTest, WanderAndGoToKeepTheirCooldownsAndWanderAlternatesSides)
{
    RecordingCreature* boar = Make("boar");
    // The starting side may be either one, so it is read and the checks compare with it and not
    // with a fixed sign.
    const int32_t firstSide = boar->GetWanderDirection();
    EXPECT_TRUE(boar->Wander(3, 6, false));
    EXPECT_EQ(boar->GetActivity(), Creature::kActivityWander);
    EXPECT_EQ(boar->GetState(), AI::kStateWaitingForPath);
    // The home is the cell where the creature stood when the wander began.
    EXPECT_EQ(boar->GetWanderHome(), vec2i(2, 2));
    EXPECT_EQ(boar->GetWanderRange(), vec2i(3, 6));
    EXPECT_EQ(boar->GetWanderDirection(), -firstSide) << "the next wander goes to the other side";
    EXPECT_FLOAT_EQ(boar->GetWanderCooldown(), 2.0f);
    EXPECT_FALSE(boar->Wander(3, 6, false)) << "refused until \"doagaintime\" has passed";
    EXPECT_TRUE(boar->Wander(3, 6, true)) << "a forced wander is taken";
    // Two wanders turn the side twice, so it is back where it started; the refused one between
    // them did not turn it.
    EXPECT_EQ(boar->GetWanderDirection(), firstSide);

    EXPECT_TRUE(boar->WalkTo(vec2i(5, 2), false));
    EXPECT_EQ(boar->GetActivity(), Creature::kActivityGoTo);
    EXPECT_FALSE(boar->WalkTo(vec2i(6, 2), false));
    EXPECT_TRUE(boar->WalkTo(vec2i(6, 2), true));
    ASSERT_NE(boar->GetPathMan(), nullptr);
    // The forced second walk replaced the first request and did not queue behind it.
    EXPECT_EQ(boar->GetPathMan()->Count(), 1u);

    // The next walk empties the same path manager when only the creature holds it, and makes a
    // new one when the old one is held elsewhere.
    PathMan* own = boar->GetPathMan();
    // Remembered by address, to show below that the same request object is used again with a new
    // goal.
    const PathStruct* request = own->First();
    EXPECT_TRUE(boar->WalkTo(vec2i(7, 2), true));
    EXPECT_EQ(boar->GetPathMan(), own);
    EXPECT_EQ(own->Count(), 1u);
    EXPECT_EQ(own->First(), request) << "the dropped request is made over for the next";
    EXPECT_EQ(own->First()->goal, vec2i(7, 2));
    // This second reference means the creature is no longer the sole holder, so the manager must
    // not be emptied for the next walk.
    Ref<PathMan> held(own);
    EXPECT_TRUE(boar->Wander(3, 6, true));
    EXPECT_NE(boar->GetPathMan(), own);
    EXPECT_EQ(own->Count(), 1u) << "the held manager keeps its request";
}

// Runs the wander through real searches, first on the open floor to both sides, then in a shaft
// with no way out.
TEST_F(CreatureTest, AWanderFindsAWalkOfItsDistanceToItsSide)
{
    // Each wander of an exact distance of 2 cells, from the middle of the floor, to alternate sides.
    RecordingCreature* boar = Make("boar", vec2i(5, 2));
    for (int n = 0; n < 2; ++n)
    {
        SCOPED_TRACE(n);
        // Back to the middle, so that two cells are free on either side for each round.
        boar->SetCell(5, 2);
        // Read before the wander starts, because starting it already turns the side for the next
        // one.
        const int32_t side = boar->GetWanderDirection();
        ASSERT_TRUE(boar->Wander(2, 2, true));
        // Runs until the search has an answer, at most 20 frames, so a search without an end fails
        // the state check below and does not hang.
        for (int frame = 0; frame < 20 && boar->GetState() == AI::kStateWaitingForPath; ++frame)
        {
            // Each frame gets the full search budget again, as the budget is shared and would
            // otherwise run out.
            PathSearchBudget::Reset();
            boar->Update(0.01f);
        }
        EXPECT_EQ(boar->GetState(), AI::kStateWalking);
        EXPECT_EQ(boar->GetActivity(), Creature::kActivityWander);
        ASSERT_FALSE(boar->GetPath()->GetPoints().empty()) << "the walk has a path";
        // With a range of exactly 2 the end is fixed: column 7 for side 1, column 3 for side -1.
        EXPECT_EQ(boar->GetPath()->GetPoints().back()->Cell(), vec2i(5 + 2 * side, 2));
        boar->Stop();
    }
    // Walled in, the walk ends where it began. The wander goes on walking all the same, where a
    // go-to with such a path would count as arrived (and a wander arrived at home stops).
    Paint({"..........", "....#.#...", "....#.#...", "##########"});
    // Column 5 now lies between walls at columns 4 and 6 in both rows above the ground.
    boar->SetCell(5, 2);
    ASSERT_TRUE(boar->Wander(2, 2, true));
    for (int frame = 0; frame < 20 && boar->GetState() == AI::kStateWaitingForPath; ++frame)
    {
        PathSearchBudget::Reset();
        boar->Update(0.01f);
    }
    EXPECT_NE(boar->GetState(), AI::kStateWaitingForPath);
    // The single point is the starting cell itself.
    EXPECT_EQ(boar->GetPath()->GetPoints().size(), 1u);
    EXPECT_EQ(boar->GetActivity(), Creature::kActivityWander);
}

// A value is taken only if both its name and its kind fit; otherwise the creature keeps what it
// had. The position is therefore set once properly and then checked again after two calls that
// must be ignored.
TEST_F(CreatureTest, NetworkParametersTakeOnlyTheirNamesAndKinds)
{
    RecordingCreature* boar = Make("boar");
    boar->SetVariable("BornInPortal", SimpleVariant(true));
    EXPECT_TRUE(boar->IsBornInPortal());
    // A zero of integer kind would clear the flag if it were converted, so the flag still being
    // set shows that it is not.
    boar->SetVariable("BornInPortal", SimpleVariant(int32_t(0)));
    EXPECT_TRUE(boar->IsBornInPortal()) << "a value of another kind is ignored";
    boar->SetVariable("NET_PARAM_CATCH_BY_FARM", SimpleVariant(true));
    EXPECT_TRUE(boar->IsCaughtByFarm());
    // Being caught by a farm also moves the creature to another draw layer.
    EXPECT_EQ(boar->GetDrawLayer(), Creature::kLayerFarm);
    boar->SetVariable("NET_PARAM_CUTTING_TASK", SimpleVariant(true));
    EXPECT_TRUE(boar->IsCutting());
    boar->SetVariable("NET_PARAM_CATCH_CREATURE", SimpleVariant(true));
    EXPECT_TRUE(boar->IsHeld());
    boar->SetVariable("NET_PARAM_ANI_COLOR", SimpleVariant(int32_t(0x40102030)));
    // The packed number holds the alpha in its top byte, then red, green and blue: 0x40102030
    // gives 0x10, 0x20, 0x30 and alpha 0x40.
    EXPECT_EQ(*boar->GetColor(), Color4i(0x10, 0x20, 0x30, 0x40));
    boar->SetVariable("NET_PARAM_CHANGE_POS_TRIGGER", SimpleVariant(vec2f(130.0f, 95.0f)));
    EXPECT_EQ(boar->GetPosition(), vec2f(130.0f, 95.0f));
    // A number where a position is expected, and below it a name that is not known; neither may
    // move the creature.
    boar->SetVariable("NET_PARAM_CHANGE_POS_TRIGGER", SimpleVariant(3.0f));
    boar->SetVariable("SomethingElse", SimpleVariant(true));
    EXPECT_EQ(boar->GetPosition(), vec2f(130.0f, 95.0f));
}

// Saves a boar whose fields were given telling values and loads the record into a creature of
// another type.
TEST_F(CreatureTest, TheSavedRecordLoadsBack)
{
    RecordingCreature* boar = Make("boar");
    boar->Wander(2, 5, false);
    boar->SetPortalBirth(vec2i(7, 3));
    boar->SetSpeciesMark(1);
    boar->SetLifeTime(123.0f);
    boar->SetCaughtByFarm(true);
    boar->SetSkin("grey");
    MemoryByteStream stream;
    boar->SaveState(stream);
    stream.Rewind();

    // The bare type sets none of these values, so what the copy holds afterwards must come from
    // the record.
    RecordingCreature* copy = Make("bare");
    ASSERT_TRUE(copy->LoadState(stream));
    EXPECT_TRUE(copy->IsBornInPortal());
    EXPECT_EQ(copy->GetWanderHome(), vec2i(2, 2));
    EXPECT_EQ(copy->GetWanderRange(), vec2i(2, 5));
    // The boar only wandered, and that leaves the go-to cool-down alone, so 0 is the value to
    // expect.
    EXPECT_FLOAT_EQ(copy->GetGoToCooldown(), 0.0f);
    EXPECT_EQ(copy->GetSpeciesMark(), 1);
    EXPECT_FLOAT_EQ(copy->GetLifeTime(), 123.0f);
    EXPECT_TRUE(copy->IsCaughtByFarm());
    EXPECT_EQ(copy->GetPortalTarget(), vec2i(7, 3));
    EXPECT_EQ(copy->GetSkin(), String("grey"));
    // Loading must use exactly as many bytes as saving wrote; a difference would shift whatever
    // follows in a file.
    EXPECT_EQ(stream.Position(), stream.Bytes().size());
}

// For each version a record is built byte by byte, loaded under that version, and then cut short
// at each length inside the creature's part. Fields that the version lacks must keep their
// defaults.
TEST_F(CreatureTest, OldRecordsReadOnlyTheFieldsOfTheirVersion)
{
    // Hand-built records: no dig object, born in portal, home (4, 5), range (1, 3), cool-downs,
    // hold timer -1, not aligned, the marker, the species mark; then the version's own fields.
    const auto head = [](testsupport::Bytes& b, bool withDigByte) {
        if (withDigByte)
            b.U8(0);
        b.U8(1).I32(4).I32(5).I32(1).I32(3).F32(1.5f).F32(-1.0f).U8(0).F32(2.5f).I32(0x7FFFFFFF).U8(9);
    };
    struct Case
    {
        int version;
        bool lifeTime, farm, portal, ignoredByte, skin, digByte;
    };
    // Each version's record grows or shrinks from the one before: 200 adds the life time and the
    // farm flag, 280 the portal and a byte that is read and ignored, 290 the skin, and 300 loses
    // the ignored byte again.
    const Case cases[] = {
        {144, false, false, false, false, false, false}, {200, true, true, false, false, false, true},
        {280, true, true, true, true, false, true},      {290, true, true, true, true, true, true},
        {300, true, true, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        testsupport::Bytes bytes;
        head(bytes, c.digByte);
        // The fields are appended in the order of the record, so these conditions must keep their
        // order.
        if (c.lifeTime)
            bytes.F32(50.0f);
        if (c.farm)
            bytes.U8(1);
        if (c.portal)
            bytes.I32(8).I32(9);
        if (c.ignoredByte)
            bytes.U8(0xEE);
        if (c.skin)
            bytes.Str("pale");
        // The base record of a fresh creature.
        const size_t ownPart = bytes.v.size();
        RecordingCreature* source = Make("bare");
        MemoryByteStream base;
        // The qualified call writes the base part alone, since the creature's own part has been
        // built by hand above.
        source->Battle::SaveState(base);
        bytes.Append(base.Bytes());

        // The version holds until the end of this pass, so it also covers the loads of the cut
        // records below.
        FileUtils::LoadVersionScope version(c.version);
        MemoryByteStream stream(bytes.v);
        RecordingCreature* creature = Make("bare");
        // The base record after the creature's part has forms of its own by version; only the
        // creature's part is checked here.
        creature->LoadState(stream);
        // At least the creature's part must have been read. The base part may be read further or
        // not, so no exact position is asked for.
        EXPECT_GE(stream.Position(), ownPart) << c.version;
        EXPECT_TRUE(creature->IsBornInPortal());
        EXPECT_EQ(creature->GetWanderHome(), vec2i(4, 5));
        EXPECT_FLOAT_EQ(creature->GetGoToCooldown(), 2.5f) << "the second copy of the cool-down wins";
        EXPECT_EQ(creature->GetSpeciesMark(), 9);
        // A version without the field leaves the life time at -1, as for a creature that has none.
        EXPECT_FLOAT_EQ(creature->GetLifeTime(), c.lifeTime ? 50.0f : -1.0f) << c.version;
        EXPECT_EQ(creature->IsCaughtByFarm(), c.farm) << c.version;
        EXPECT_EQ(creature->GetPortalTarget(), c.portal ? vec2i(8, 9) : vec2i(0, 0)) << c.version;
        EXPECT_EQ(creature->GetSkin(), String(c.skin ? "pale" : "")) << c.version;

        // A record cut anywhere in the creature's own part fails.
        for (size_t cut = 0; cut < ownPart; ++cut)
        {
            std::vector<uint8_t> shorter(bytes.v.begin(), bytes.v.begin() + static_cast<std::ptrdiff_t>(cut));
            MemoryByteStream truncated(shorter);
            EXPECT_FALSE(Make("bare")->LoadState(truncated)) << c.version << " cut at " << cut;
        }
    }
}

// One boar stands in the lava at column 3 and the other two columns further on, so the death is
// tied to the creature's own cell.
TEST_F(CreatureTest, LavaKills)
{
    Paint({"..........", "..........", "...L......", "##########"});
    RecordingCreature* boar = Make("boar", vec2i(3, 2));
    RecordingCreature* beside = Make("boar", vec2i(5, 2));
    boar->Update(0.1f);
    beside->Update(0.1f);
    EXPECT_EQ(boar->GetState(), AI::kStateDead);
    EXPECT_NE(beside->GetState(), AI::kStateDead);
    // The lava leads to the dead state without a kill, and the drops are tied to a kill.
    EXPECT_TRUE(boar->dropped.empty()) << "no kill, no drops";
}

// The fence covers columns 2 to 4, so a creature at column 3 is on it and one at column 6 is off
// it. One short update must settle both the farm flag and the order mark.
TEST_F(CreatureTest, AFarmAnimalKeepsToTheFenceAndOrdersLastWhileTheirJobWaits)
{
    Paint({"..........", "..........", "..FFF.....", "##########"});
    AIManager* manager = AIManager::Instance();
    struct Case
    {
        const char* what;
        int32_t x;
        bool farm;
        // A mark of -1 stands for no order and a job of 0 for no job; both are then left unset
        // below.
        int32_t mark;
        uint32_t job;
        bool stillFarm;
        bool stillMarked;
    };
    // The job must be of the order's own kind: in the catching case that ends, a shearing job
    // waits at the creature's cell and does not count.
    const Case cases[] = {
        {"a farm animal on the fence", 3, true, -1, 0, true, false},
        {"a farm animal off the fence leaves the farm and its order", 6, true, IEnemyBase::kMarkScissors,
         CharTask::kShear, false, false},
        {"shearing waits for its job", 3, true, IEnemyBase::kMarkScissors, CharTask::kShear, true, true},
        {"shearing without its job ends", 3, true, IEnemyBase::kMarkScissors, 0, true, false},
        {"a shearing mark outside a farm is not checked", 6, false, IEnemyBase::kMarkScissors, 0, false, true},
        {"catching waits for its job", 6, false, IEnemyBase::kMarkLasso, CharTask::kCatch, false, true},
        {"catching without its job ends", 6, false, IEnemyBase::kMarkLasso, CharTask::kShear, false, false},
        {"an attack mark needs no job", 6, false, IEnemyBase::kMarkTarget, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingCreature* boar = Make("boar", vec2i(c.x, 2));
        boar->SetCaughtByFarm(c.farm);
        if (c.mark >= 0)
            boar->SetMark(true, c.mark);
        // The job is placed on the creature's own cell.
        if (c.job != 0)
            manager->AddTaskUnlessPresent(Ref<CharTask>(new CharTask(c.x, 2, c.job)));
        // Gives the creature something to do, so that the stop can be seen as a change to no
        // activity.
        boar->SetActivity(Creature::kActivityGoTo);
        boar->Update(0.01f);
        EXPECT_EQ(boar->IsCaughtByFarm(), c.stillFarm);
        EXPECT_EQ(boar->IsMarked(), c.stillMarked);
        // Holds when the farm or the order was lost in this update, the cases in which the
        // creature has to stop.
        if (c.farm != c.stillFarm || (c.mark >= 0 && !c.stillMarked))
        {
            EXPECT_EQ(boar->GetActivity(), AI::kActivityNone) << "it stops";
        }
        // The cases share their cells, so a job left over would count for the next one: the
        // shearing job at column 3 would keep the mark in the case that has no job.
        manager->ClearAllTasks();
        delete boar;
    }
    // After this the manager pointer taken above must not be used again.
    AIManager::ReleaseInstance();
}

// A marker is a text on the playing animation that is emptied once it is used. So the tests set
// it, run a step, and read from the empty text whether the creature took it.
TEST_F(CreatureTest, AnimationMarkersWarnTheTargetPlayStepsAndLeaveTheCorpseBehind)
{
    RecordingCreature* boar = Make("boar");
    // The list below holds the animation through a reference; the plain pointer is kept to write
    // and read its marker.
    auto* animation = new FakeAnimation();
    boar->GetAnimations().assign(AI::kAnimationCount + 1, Ref<IAnimation>());
    boar->GetAnimations()[AI::kAnimMove] = Ref<IAnimation>(animation);
    boar->SetAnimationIndex(AI::kAnimMove);
    WarnedTarget target;

    // Only an attacking creature with a target warns, and the marker is used up.
    for (const bool attacking : {false, true})
    {
        // Set again on each pass, as the marker may have been used up by the one before.
        animation->event = "attack_begin";
        boar->SetAttackTarget(&target);
        boar->SetStateRaw(attacking ? AI::kStateAttacking : AI::kStateStanding);
        boar->SetAnimationIndex(AI::kAnimMove);
        boar->Update(0.01f);
        EXPECT_EQ(target.warnings.size(), attacking ? 1u : 0u);
        // A creature that does not attack must leave the marker in place, not only keep from
        // warning.
        EXPECT_EQ(animation->event.empty(), attacking);
    }
    boar->SetAttackTarget(nullptr);

    // The step marker is taken while the move animation plays or the creature walks (the
    // replica's step, which leaves state and animation as they are).
    struct StepCase
    {
        int32_t animationIndex;
        int32_t state;
        bool taken;
    };
    // The three cases are the move animation alone, the walking state alone, and neither; either
    // one is enough to take the step.
    for (const StepCase& c :
         {StepCase{AI::kAnimMove, AI::kStateStanding, true}, StepCase{AI::kAnimStop, AI::kStateWalking, true},
          StepCase{AI::kAnimStop, AI::kStateStanding, false}})
    {
        // The same fake goes into the slot of the animation under test, so its marker is the one
        // being played.
        boar->GetAnimations()[static_cast<size_t>(c.animationIndex)] = Ref<IAnimation>(animation);
        animation->event = "step";
        boar->SetStateRaw(c.state);
        boar->SetAnimationIndex(c.animationIndex);
        boar->PlayStepEffect(0.01f);
        EXPECT_EQ(animation->event.empty(), c.taken) << c.animationIndex << " " << c.state;
    }
    // Ties the number to the name: if the list of animations is reordered, this fails and points
    // to the number.
    EXPECT_EQ(std::string(AI::kAnimationNames[24]), "escape") << "the step rule's escape number";

    EXPECT_EQ(boar->GetDrawLayer(), 4);
    boar->Die();
    // The check for the corpse layer comes after one more update of the dead creature.
    boar->Update(0.01f);
    EXPECT_EQ(boar->GetDrawLayer(), Creature::kLayerCorpse);
    delete boar;
}

// The creature's two animations play on two separate skeletons, and a skin, a slot group or a glow
// has to reach both. Each check therefore loops over the pair.
TEST_F(CreatureTest, TheSkinTheGroupsAndTheGlowGoOnEverySkeleton)
{
    dir.Write("spine/boar/boar.json", R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "eye", "bone": "root"}, {"name": "horn", "bone": "root"}, {"name": "body", "bone": "root"}],
      "skins": [
        {"name": "default", "attachments": [{"slot": "eye", "name": "eye", "width": 4, "height": 4}]},
        {"name": "brown", "attachments": [{"slot": "body", "name": "brown", "width": 4, "height": 4}]},
        {"name": "grey", "attachments": [{"slot": "body", "name": "grey", "width": 4, "height": 4}]}
      ],
      "animations": [{"name": "idle", "bones": []}]
    })");
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<boar path="spine/boar" json="boar.json"/>)"));
    Ref<SpineAnimation> resource(new SpineAnimation());
    resource->LoadFromXml(document.GetRoot().Element());
    // Both skeletons come from one resource but keep their own skin and slot settings, so a change
    // to one does not show on the other.
    Ref<SpineAnimationEntity> body(new SpineAnimationEntity(resource.Get()));
    Ref<SpineAnimationEntity> head(new SpineAnimationEntity(resource.Get()));

    RecordingCreature* boar = Make("boar");
    boar->GetAnimations().assign(AI::kAnimationCount + 1, Ref<IAnimation>());
    boar->GetAnimations()[AI::kAnimStop] = Ref<IAnimation>(new SpineAniWrapper(body.Get(), String("idle")));
    boar->GetAnimations()[AI::kAnimMove] = Ref<IAnimation>(new SpineAniWrapper(head.Get(), String("idle")));
    engXml elements;
    // The random colour has a single choice, 7,8,9, so the outcome is fixed and can be compared.
    ASSERT_TRUE(elements.Parse(R"(<boar><spine_elements><random_color slots="body" colors="7,8,9"/>
                                  <hide slots="horn"/></spine_elements></boar>)"));
    boar->LoadSpineElements(elements.GetRoot().Element());

    // The chosen skin goes on both skeletons, then the groups.
    boar->SetSkin("grey");
    boar->ApplySkin();
    for (SpineAnimationEntity* skeleton : {body.Get(), head.Get()})
    {
        ASSERT_NE(skeleton->GetSkeleton()->GetSkin(), nullptr);
        EXPECT_EQ(skeleton->GetSkeleton()->GetSkin()->GetName(), "grey");
        const auto& settings = skeleton->GetSlotSettings();
        // The group's colour reached the body slot, checked by its red part of 7.
        EXPECT_EQ(settings[static_cast<size_t>(skeleton->FindSlotIndex(HashString("body")))].r, 7);
        EXPECT_FALSE(settings[static_cast<size_t>(skeleton->FindSlotIndex(HashString("horn")))].visible);
    }

    // The glow shows its slots in the colour of the side.
    for (const bool enemy : {true, false})
    {
        boar->SetGlow(enemy);
        const std::array<int32_t, 3> colour = boar->GetGlowColour(enemy);
        for (SpineAnimationEntity* skeleton : {body.Get(), head.Get()})
            for (const char* slot : {"eye", "horn"})
            {
                const auto& setting =
                    skeleton->GetSlotSettings()[static_cast<size_t>(skeleton->FindSlotIndex(HashString(slot)))];
                // The horn was hidden by its group before, so the glow has to make the slot
                // visible as well as colour it.
                EXPECT_TRUE(setting.visible) << slot;
                EXPECT_EQ((std::array<int32_t, 3>{setting.r, setting.g, setting.b}), colour) << slot << enemy;
            }
    }

    // A creature without skins still gets its groups; one without skeletons takes nothing.
    RecordingCreature* bare = Make("bare");
    // These calls have no result to check; the test passes here if they return without a failure.
    bare->ApplySkin();
    bare->SetGlow(true);
    delete bare;
    delete boar;
}

// A block whose "creature" list names a creature's type holds it: once centred on its cell the
// creature goes at the block's "speed"; off the block its speed comes back.
TEST_F(CreatureTest, AHoldingBlockCentresTheCreatureListedAndSetsItsSpeed)
{
    // The new blocks are added to the grid's usual ones: the net halves the speed, the glue stops
    // the creature altogether. Both can be walked through, so a creature can stand in their cell.
    Blocks(std::string(worldtest::kGridBlocks) +
           R"(<block name="net" through="true" properties="creature=monster,speed=50%"/>)"
           R"(<block name="glue" through="true" properties="creature=monster,speed=0"/>)");
    // The tables must be loaded again before Index can find the two new blocks.
    LoadResourcesAndBlocks();
    legendFront['n'] = Index("net");
    legendFront['g'] = Index("glue");
    Paint({"..........", "..........", "...n.g....", "##########"});
    const float size = Size();
    // Moves a creature along x only and keeps its height, so that it stays at its level on the
    // floor.
    const auto at = [&](RecordingCreature* creature, float x) {
        creature->SetExactPosition(vec2f(x, creature->GetExactPosition().y));
    };
    RecordingCreature* boar = Make("boar", vec2i(3, 2));
    // Both boars are of the same creature type and start in the same cell; only the type code
    // differs, and the block's list is matched against it.
    boar->SetTypeCode(IEnemyBase::kCategoryMonster);
    RecordingCreature* other = Make("boar", vec2i(3, 2));
    other->SetTypeCode(IEnemyBase::kCategoryAnimal);

    // Not yet centred and never centred on it: it keeps moving at its own speed.
    at(boar, 3.0f * size + 10.0f);
    boar->Update(0.01f);
    EXPECT_FLOAT_EQ(boar->GetSpeedFactor(), 1.0f);
    EXPECT_FALSE(boar->IsHoldAligned());
    // Centred: the block's speed.
    at(boar, 3.5f * size + 2.0f);
    boar->Update(0.01f);
    EXPECT_TRUE(boar->IsHoldAligned());
    EXPECT_FLOAT_EQ(boar->GetSpeedFactor(), 0.5f);
    // Once centred it keeps the block's speed as it walks across the cell.
    at(boar, 3.0f * size + 10.0f);
    boar->Update(0.01f);
    EXPECT_FLOAT_EQ(boar->GetSpeedFactor(), 0.5f);
    // A creature of a type the block does not list is not held.
    at(other, 3.5f * size);
    other->Update(0.01f);
    EXPECT_FALSE(other->IsHoldAligned());
    EXPECT_FLOAT_EQ(other->GetSpeedFactor(), 1.0f);
    // Off the block its speed comes back.
    boar->SetCell(4, 2);
    // Column 4 is the open cell right beside the net.
    boar->Update(0.01f);
    EXPECT_FALSE(boar->IsHoldAligned());
    EXPECT_FLOAT_EQ(boar->GetSpeedFactor(), 1.0f);

    // A block of speed 0 stops it dead, and it stays held while it stands there.
    Creatures(R"(<creature name="snared"><params><ai value="RecordingCreature"/><height value="40"/>
                 </params></creature>)");
    // The cast relies on the type's ai parameter above, which names RecordingCreature as the class
    // to create.
    auto* stuck = static_cast<RecordingCreature*>(
        MonstersManager::Instance()->CreateCreature(String("snared"), vec2i(5, 2), false, nullptr));
    ASSERT_NE(stuck, nullptr);
    stuck->SetTypeCode(IEnemyBase::kCategoryMonster);
    at(stuck, 5.5f * size);
    // Given a speed beforehand, so that the zero below shows the block stopping it.
    stuck->SetVelocity(vec2f(40.0f, 0.0f));
    stuck->Update(0.01f);
    EXPECT_FLOAT_EQ(stuck->GetSpeedFactor(), 0.0f);
    EXPECT_EQ(stuck->GetVelocity(), vec2f(0.0f, 0.0f));
    // Away from the centre but still in column 5, so the hold must last through the flag set
    // before.
    at(stuck, 5.0f * size + 4.0f);
    stuck->Update(0.01f);
    EXPECT_FLOAT_EQ(stuck->GetSpeedFactor(), 0.0f) << "a held creature of the listed type keeps the hold";
    delete boar;
    delete other;
}

// The bone light and the bone effect follow their bone on the current skeletal animation.
TEST_F(CreatureTest, TheBoneLightFollowsItsBone)
{
    dir.Write("spine/boar/boar.json", R"({
      "bones": [{"name": "root"}, {"name": "head", "parent": "root", "x": 12, "y": 20}],
      "slots": [{"name": "body", "bone": "root"}],
      "animations": [{"name": "idle", "bones": []}]
    })");
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<boar path="spine/boar" json="boar.json"/>)"));
    Ref<SpineAnimation> resource(new SpineAnimation());
    resource->LoadFromXml(document.GetRoot().Element());
    Ref<SpineAnimationEntity> body(new SpineAnimationEntity(resource.Get()));
    RecordingCreature* boar = Make("boar");
    ASSERT_NE(boar->GetBoneLight(), nullptr);
    // The light must give a usable position even before the creature has any animation.
    EXPECT_EQ(boar->GetBoneLight()->GetPosition(60), boar->GetPosition()) << "without a skeleton, its position";
    boar->GetAnimations().assign(AI::kAnimationCount + 1, Ref<IAnimation>());
    // The list below takes the reference; the plain pointer is kept to ask for the bone's place
    // directly.
    auto* wrapper = new SpineAniWrapper(body.Get(), String("idle"));
    boar->GetAnimations()[AI::kAnimStop] = Ref<IAnimation>(wrapper);
    // The light looks at the animation playing now, so the one with the skeleton must be the
    // current one.
    boar->SetAnimationIndex(AI::kAnimStop);
    const vec2f head = wrapper->GetBonePosition("head", boar->GetFacing(), 1.0f);
    // With a bone at zero the checks below would also pass for a light that stays at the
    // creature's position, so this must hold first.
    ASSERT_NE(head, vec2f(0.0f, 0.0f));
    EXPECT_EQ(boar->GetBoneLight()->GetPosition(60), boar->GetPosition() + head);
    // The general bone lookup has to agree with the light, as both add the bone's offset to the
    // creature's position.
    EXPECT_EQ(boar->GetBonePoint(String("head")), boar->GetPosition() + head);
    delete boar;
}
