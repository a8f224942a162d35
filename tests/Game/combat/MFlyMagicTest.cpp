// The flying spells: the player's cast from the screen's corner, the throws of creatures (straight
// and on an arc), the arrival sound and hit, who is hit, the fireball's damage and push, the ice
// arrow's frost pool, the creation record and the load that drops them.
#include "Source/Game/combat/AniParabolaMove.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/combat/MIceArrow.h"
#include "Source/Game/combat/MissileLaunch.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/Sounds.h"
#include "core/Config.h"
#include "core/Random.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using worldtest::WorldDataTest;

// A creature of the combat layer at a cell's centre; it keeps the effects attached to it when it
// says so.
class FlyTarget : public Battle
{
public:
    // Building a target is enough to make it hittable: it enters the registry on its own, with its
    // position, health and type code already set. A test therefore creates its targets before the
    // spell arrives.
    FlyTarget(int32_t x, int32_t y, float health, bool keepsEffects = true) : m_keeps(keepsEffects)
    {
        GetTransform()->SetCell(x, y);
        // The creature's own position, where pushes are measured from.
        SetPosition(GetTransform()->GetPosition());
        SetCurrentHealth(health);
        // The "creature" and "exclude" properties of a spell are matched against this code, so the
        // templates below reach these targets by naming creature.
        SetTypeCode(IEnemyBase::kCategoryCreature);
        EnemyManager::Instance()->AddActive(this);
    }
    bool KeepsAttachedEffects() const override { return m_keeps; }
    // Looks for the affecter by the hash of its name and returns null when the creature is not
    // frozen. The affecter stays owned by the creature, so the pointer must not outlive it.
    const AffecterInterface* Frost() const
    {
        for (const auto& affecter : GetAffecters())
            if (affecter->GetNameHash() == HashName("frost"))
                return affecter.get();
        return nullptr;
    }
    void AttachEffect(int32_t effect) override { attached.push_back(effect); }
    std::vector<int32_t> attached;

private:
    bool m_keeps;
};

// Spells are cast or launched into a world of 20 by 10 cells and stepped by hand. The templates
// are loaded afresh for each test, so changes a test makes to them do not reach the next one.
class MFlyMagicTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The ball's negative "healt" is deliberate input: the damage uses its absolute value. For
        // the arrow, "healt" is the pool of frost, "time" the longest freeze in seconds and
        // "speed" the value the frost carries.
        dir.Write(
            "data/items.xml",
            R"(<items><item name="ball" properties="magic_fireball,creature=creature,healt=-7,radius=2,count=5">)"
            R"(<params><param name="sound_done" value="boom"/><param name="sound_cast" value="whoosh"/></params></item>)"
            R"(<item name="arrow" properties="magic_icearrow,creature=creature,healt=30,time=10,speed=0.5"/>)"
            R"(<item name="crate" properties="removable"/></items>)");
        Resources("");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        world.Create(20, 10);
        // The objects' transforms count cells in the world's size.
        Config::Instance()->blocksize = world.GetCellSize();
        // The catalogue needs entries for the names in the ball's "sound_done" and "sound_cast",
        // or the tests could not see a sound start.
        engXml xml;
        xml.Parse(R"(<sounds><sound name="boom" file="boom.ogg"/><sound name="whoosh" file="whoosh.ogg"/></sounds>)");
        Sounds::Instance()->LoadCatalogueFrom(xml.GetRoot());
        Sounds::Instance()->SetQuietTime(0.0f);
        Random::Seed(11);
    }
    void TearDown() override
    {
        // The spells leave the world first, while the registry, the sounds and the configuration
        // they work with still exist.
        world.ClearContents();
        EnemyManager::ReleaseInstance();
        Sounds::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    Item* Template(const char* name) { return world.FindItem(HashString(name)); }
    // Replaces the whole set instead of adding to it. A property the text does not mention, such
    // as radius or count, falls back to the spell's default and not to the value in items.xml.
    void SetProperties(const char* name, const std::string& text)
    {
        Item* item = Template(name);
        item->properties = Properties();
        item->properties.ParseText(text);
    }
    template <class T>
    T* Cast(int32_t kind, int32_t x, int32_t y, const char* name)
    {
        // Goes through the table of casts by kind, as a player's cast does. That reports only
        // success, so the spell is then searched for among the world's entities.
        EXPECT_TRUE(SpellCasts::CastAt(kind, world, CellPos{x, y}, Template(name)));
        T* found = nullptr;
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (auto* spell = dynamic_cast<T*>(entity.Get()))
                found = spell;
        // The last spell of type T in the list, or null. Tests that cast repeatedly clear the
        // world in between, so that an older spell cannot be taken for the new one.
        return found;
    }
    // Steps the spell frame by frame until its flight time has run out (the hit's frame).
    static void FlyUntilArrival(MFlyMagicBase& spell, float dt)
    {
        // The limit keeps a spell that never arrives from hanging the test. The hit lands inside
        // the Update that ends the flight, so its effects can be checked as soon as this returns.
        for (int i = 0; i < 1000 && !spell.HasArrived(); ++i)
            spell.Update(dt);
    }
};

TEST_F(MFlyMagicTest, ThePlayersFireballComesFromTheScreensCornerAndBurnsWhatStandsThere)
{
    FlyTarget near(5, 3, 20.0f);
    FlyTarget away(9, 3, 20.0f); // 4 columns: out of the radius of 2
    MFireball* ball = Cast<MFireball>(Prop_magic_fireball, 5, 3, "ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->IsLaunched());
    EXPECT_FLOAT_EQ(ball->GetPower(), 1.0f);
    EXPECT_FLOAT_EQ(ball->GetFlightTime(), MFlyMagicBase::kScreenFlightSeconds);
    // The middle of cell (5, 3) with cells of 40 units: (220, 140).
    EXPECT_EQ(ball->GetTarget(), vec2f(5.5f * 40.0f, 3.5f * 40.0f));
    // A point 40 units outside the screen's upper left corner, turned into world coordinates, so
    // the start follows the view and not the cell.
    EXPECT_EQ(ball->GetTransform()->GetPosition(), world.ScreenToWorld(-40.0f, -40.0f));
    // A player's cast has no attacker; only a throw through MissileLaunch carries one.
    EXPECT_EQ(ball->GetAttacker(), nullptr);
    EXPECT_EQ(ball->GetDrawLayer(), MTimeredSpell::kSpellDrawLayer);

    // The flight takes 1.3 seconds, so 0.3 are left after this step.
    ball->Update(1.0f);
    EXPECT_FLOAT_EQ(near.GetDamageTaken(), 0.0f) << "still flying";
    EXPECT_EQ(ball->GetDoneSound(), nullptr);
    ball->Update(0.3f);
    // The frame where the flight time reaches 0: at the target, the sound starts, the hit lands.
    EXPECT_TRUE(ball->HasArrived());
    EXPECT_EQ(ball->GetTransform()->GetPosition(), ball->GetTarget());
    EXPECT_NE(ball->GetDoneSound(), nullptr) << "a sound offset of 0 starts it on arrival";
    // The template's -7 becomes 7 and is multiplied by the power of 1.
    EXPECT_FLOAT_EQ(near.GetDamageTaken(), 7.0f) << "|healt| x power";
    EXPECT_FLOAT_EQ(away.GetDamageTaken(), 0.0f);
    // The linger time starts in full on the hit's frame; nothing of that frame's step is taken off
    // it.
    EXPECT_FLOAT_EQ(ball->GetCountdown(), MFlyMagicBase::kLingerSeconds);
    // The hit lands once; the spell goes two seconds later.
    ball->Update(1.9f);
    EXPECT_FLOAT_EQ(near.GetDamageTaken(), 7.0f);
    EXPECT_FALSE(ball->IsRemoveMarked());
    // 1.9 + 0.2 = 2.1 seconds after the hit, just past the linger time of 2, while the step before
    // ended just short of it.
    ball->Update(0.2f);
    EXPECT_TRUE(ball->IsRemoveMarked());
}

TEST_F(MFlyMagicTest, TheDoneSoundStartsTheOffsetBeforeArrival)
{
    // Written to the template ahead of the cast, so that the new spell has it from the start.
    Template("ball")->params[HashString("sound_offset")] = String("0.5");
    MFireball* ball = Cast<MFireball>(Prop_magic_fireball, 5, 3, "ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_FLOAT_EQ(ball->GetSoundOffset(), 0.5f);
    ball->Update(0.7f);
    EXPECT_EQ(ball->GetDoneSound(), nullptr) << "0.6 s left";
    // Brings the time left from 0.6 to 0.5, equal to the offset, which already starts the sound.
    ball->Update(0.1f);
    EXPECT_NE(ball->GetDoneSound(), nullptr) << "0.5 s left";
    // The early sound must not bring the arrival or the hit forward.
    EXPECT_FALSE(ball->HasArrived());
}

TEST_F(MFlyMagicTest, WhoIsHitFollowsTheCodesTheNamesTheRadiusAndTheCount)
{
    // Without a radius the blast reaches two columns, as the first case shows by missing the
    // fourth target. Naming no creature hits nobody, and so does a count of 0. A count of 2 keeps
    // the first two, an exclusion wins over an inclusion, and a name can take out a single target:
    // without the wolf, 0 and 2 remain.
    struct Case
    {
        const char* properties;
        std::vector<int> hit; // indexes of the targets below
    };
    // The targets: at the cell, one column off, two columns off, three columns off.
    const Case cases[] = {
        {"magic_fireball,creature=creature,healt=5", {0, 1, 2}},
        {"magic_fireball,healt=5", {}},
        {"magic_fireball,creature=creature,healt=5,count=0", {}},
        {"magic_fireball,creature=creature,healt=5,count=2", {0, 1}},
        {"magic_fireball,creature=creature,healt=5,radius=3", {0, 1, 2, 3}},
        {"magic_fireball,creature=creature,exclude=creature,healt=5", {}},
        {"magic_fireball,creature=creature,exclude_by_name=wolf,healt=5", {0, 2}},
    };
    for (const Case& c : cases)
    {
        SetProperties("ball", c.properties);
        std::array<std::unique_ptr<FlyTarget>, 4> targets;
        const char* names[] = {"fox", "wolf", "hare", "bear"};
        for (int i = 0; i < 4; ++i)
        {
            // Stands at columns 5 to 8, so the index is also the distance from the blast in
            // columns. With 50 health, a hit of 5 kills none of them.
            targets[static_cast<size_t>(i)] = std::make_unique<FlyTarget>(5 + i, 3, 50.0f);
            targets[static_cast<size_t>(i)]->SetName(String(names[i]));
        }
        MFireball* ball = Cast<MFireball>(Prop_magic_fireball, 5, 3, "ball");
        ASSERT_NE(ball, nullptr) << c.properties;
        FlyUntilArrival(*ball, 0.1f);
        std::vector<int> hit;
        for (int i = 0; i < 4; ++i)
            if (targets[static_cast<size_t>(i)]->GetDamageTaken() > 0.0f)
                hit.push_back(i);
        EXPECT_EQ(hit, c.hit) << c.properties;
        // Removes this case's ball while its targets still exist, and keeps it from being found by
        // the next cast.
        world.ClearContents();
    }
}

TEST_F(MFlyMagicTest, TheFireballPushesCreaturesAwayFromTheBlast)
{
    SetProperties("ball", "magic_fireball,creature=creature,healt=3");
    // Two targets at equal distance on either side, so the push must come out mirrored, with
    // opposite signs.
    FlyTarget right(7, 3, 50.0f);
    FlyTarget left(3, 3, 50.0f);
    MFireball* ball = Cast<MFireball>(Prop_magic_fireball, 5, 3, "ball");
    FlyUntilArrival(*ball, 0.1f);
    // 80 units from a blast point within a unit of the cell's centre: about (1 - 80/300) x 140.
    EXPECT_GT(right.GetPushVelocity().x, 100.0f);
    // The formula gives about 102.7 for 80 units, and the bounds of 100 and 105 leave room for the
    // small scatter of the blast point.
    EXPECT_LT(right.GetPushVelocity().x, 105.0f);
    EXPECT_LT(left.GetPushVelocity().x, -100.0f);
    // A blast point one unit off in height tilts the push by about 1/80, roughly 1.3 of its 102.7,
    // which stays well under 4.
    EXPECT_NEAR(right.GetPushVelocity().y, 0.0f, 4.0f);
}

TEST_F(MFlyMagicTest, TheIceArrowsPoolFreezesNearestFirstUntilItIsSpent)
{
    // Each target takes up to its own health from the pool, and the freeze lasts the template's
    // time multiplied by the part of the health that was covered. With 20 and 20 the first is
    // covered whole, 10 seconds, and the second by 10/20, 5 seconds. With 30 and 5 the first
    // empties the pool exactly, so nothing is left for the second.
    struct Case
    {
        float firstHealth;
        float secondHealth;
        float firstSeconds;  // 0: not frozen
        float secondSeconds; // 0: not frozen
    };
    // Pool 30, time 10: a first target of 50 takes it all with strength 30/50; 20 and 20 leave 10
    // for the second, half its health.
    const Case cases[] = {{50.0f, 10.0f, 6.0f, 0.0f}, {20.0f, 20.0f, 10.0f, 5.0f}, {30.0f, 5.0f, 10.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // Stands on the target cell and the second one column further, which makes it the nearest
        // and the first to draw on the pool.
        FlyTarget first(5, 3, c.firstHealth);
        FlyTarget second(6, 3, c.secondHealth);
        MIceArrow* arrow = Cast<MIceArrow>(Prop_magic_icearrow, 5, 3, "arrow");
        ASSERT_NE(arrow, nullptr);
        FlyUntilArrival(*arrow, 0.1f);
        // Turns "no frost" into 0, the same mark the cases use for a target that is not frozen.
        const auto frostOf = [](FlyTarget& t) {
            const AffecterInterface* frost = t.Frost();
            return frost ? frost->GetDuration() : 0.0f;
        };
        EXPECT_NEAR(frostOf(first), c.firstSeconds, 1e-4f) << c.firstHealth;
        EXPECT_NEAR(frostOf(second), c.secondSeconds, 1e-4f) << c.secondHealth;
        if (const AffecterInterface* frost = first.Frost())
        {
            EXPECT_FLOAT_EQ(frost->GetValue(), 0.5f) << "the template's speed";
        }
        world.ClearContents();
    }
    // Only creatures that keep effects are frozen; the others still use up the pool.
    FlyTarget building(5, 3, 10.0f, false);
    // The building in front takes 10 of the 30 without freezing. The remaining 20 cover a fifth of
    // these 100, and a fifth of 10 seconds is 2.
    FlyTarget behind(7, 3, 100.0f);
    MIceArrow* arrow = Cast<MIceArrow>(Prop_magic_icearrow, 5, 3, "arrow");
    FlyUntilArrival(*arrow, 0.1f);
    EXPECT_EQ(building.Frost(), nullptr);
    ASSERT_NE(behind.Frost(), nullptr);
    EXPECT_NEAR(behind.Frost()->GetDuration(), 2.0f, 1e-4f) << "20 of 100 left";
}

TEST_F(MFlyMagicTest, AThrowFliesStraightOrOnAnArcAndNeedsItsClass)
{
    FlyTarget caster(1, 1, 50.0f);
    // Both ends lie at the same height, so the top of the arc is simply 300 - 60 = 240; y grows
    // downwards and a negative arc height lifts the path.
    const vec2f from(60.0f, 300.0f);
    const vec2f to(420.0f, 300.0f);
    ASSERT_TRUE(MissileLaunch::Launch(from, to, Template("ball"), &caster, "MFireball", 2.0f, -60.0f));
    MFireball* ball = nullptr;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (auto* found = dynamic_cast<MFireball*>(entity.Get()))
            ball = found;
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetAttacker(), &caster);
    EXPECT_FLOAT_EQ(ball->GetPower(), 2.0f);
    // Flight time follows the distance at 0.4 seconds for each 180 units: 360 units take 0.8
    // seconds.
    EXPECT_NEAR(ball->GetFlightTime(), 360.0f / 180.0f * 0.4f, 1e-5f);
    ASSERT_EQ(ball->Count(), 1u);
    const auto* arc = dynamic_cast<const AniParabolaMove*>(ball->GetAnimations()[0].Get());
    ASSERT_NE(arc, nullptr);
    EXPECT_FLOAT_EQ(arc->GetTopY(), 240.0f);
    // The parabola is symmetric between ends of equal height, so half the flight time is exactly
    // its top.
    ball->Update(ball->GetFlightTime() / 2.0f);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 240.0f, 0.01f) << "the top, half way";
    // Straight without an arc height; a template of another class does not fly.
    ASSERT_TRUE(MissileLaunch::Launch(from, to, Template("arrow"), nullptr, "MIceArrow", 1.0f, 0.0f));
    // The class named in the launch has to match the kind of spell the template describes: an
    // arrow is no MFireball, and a crate is no spell at all.
    EXPECT_FALSE(MissileLaunch::Launch(from, to, Template("arrow"), nullptr, "MFireball", 1.0f, 0.0f));
    EXPECT_FALSE(MissileLaunch::Launch(from, to, Template("crate"), nullptr, "MFireball", 1.0f, 0.0f));
    // One arrow was launched and the two launches after it were refused, so exactly one must be in
    // flight. It carries a plain AniMove, where the ball had an AniParabolaMove.
    int arrows = 0;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (auto* arrow = dynamic_cast<MIceArrow*>(entity.Get()); arrow && !entity->IsFinished())
        {
            ++arrows;
            ASSERT_EQ(arrow->Count(), 1u);
            EXPECT_NE(dynamic_cast<const AniMove*>(arrow->GetAnimations()[0].Get()), nullptr);
        }
    EXPECT_EQ(arrows, 1);
}

TEST_F(MFlyMagicTest, TheCreationRecordCarriesAttackerFlightAndTargetAndRefusesBadNumbers)
{
    FlyTarget caster(1, 1, 50.0f);
    // A creature may come without an identity, and the record can name its attacker only by the
    // identifier held there.
    if (!caster.GetIdentity())
        caster.SetIdentity(new BaseIdentifierItem());
    caster.GetIdentity()->SetIdentifier(0x0000000500000009ull);
    // Follows the change of the identifier, since reading the record back has to find the caster
    // in the registry by that number.
    EnemyManager::Instance()->SortRegistry();
    // 180 units at 0.4 seconds for each 180 give the flight time of 0.4 that the record must hold.
    ASSERT_TRUE(MissileLaunch::Launch(vec2f(60.0f, 60.0f), vec2f(240.0f, 60.0f), Template("ball"), &caster, "MFireball",
                                      1.0f, 0.0f));
    MFireball* ball = nullptr;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (auto* found = dynamic_cast<MFireball*>(entity.Get()))
            ball = found;
    ASSERT_NE(ball, nullptr);
    std::array<uint8_t, 32> record{};
    // The record takes 24 bytes: the attacker's identifier in 8, then flight time, target x,
    // target y and a last integer in 4 each. With room for 23, nothing is written and the result
    // is 0.
    EXPECT_EQ(ball->WriteSpawnData(record.data(), 23), 0u) << "too small";
    ASSERT_EQ(ball->WriteSpawnData(record.data(), record.size()), MFireball::kSpawnDataSize);
    EXPECT_EQ(NetBytes::GetU64(record.data()), 0x0000000500000009ull);
    EXPECT_FLOAT_EQ(NetBytes::GetF32(record.data() + 8), 0.4f);
    EXPECT_FLOAT_EQ(NetBytes::GetF32(record.data() + 12), 240.0f);
    EXPECT_FLOAT_EQ(NetBytes::GetF32(record.data() + 16), 60.0f);
    EXPECT_EQ(NetBytes::GetI32(record.data() + 20), 0);

    // A spell outside the world, as the receiving side would build it: the template is set first,
    // then the record fills in attacker, flight and target.
    Ref<MFireball> copy(new MFireball());
    copy->SetItem(Template("ball"));
    ASSERT_TRUE(copy->ReadSpawnData(record.data(), MFireball::kSpawnDataSize));
    EXPECT_EQ(copy->GetAttacker(), &caster);
    EXPECT_EQ(copy->GetTarget(), vec2f(240.0f, 60.0f));
    EXPECT_FLOAT_EQ(copy->GetFlightTime(), 0.4f);
    // Reading the record also sets up the movement, so the copy can fly without a launch of its
    // own.
    EXPECT_EQ(copy->Count(), 1u);
    // An unknown attacker is none; short records and numbers that are not finite change nothing.
    NetBytes::PutU64(record.data(), 77);
    ASSERT_TRUE(copy->ReadSpawnData(record.data(), MFireball::kSpawnDataSize));
    EXPECT_EQ(copy->GetAttacker(), nullptr);
    EXPECT_FALSE(copy->ReadSpawnData(record.data(), MFireball::kSpawnDataSize - 1));
    // The offsets of flight time, target x and target y. Each is broken alone, once with NaN and
    // once with infinity, in a fresh copy of the good record, so a refusal can come only from that
    // field.
    for (size_t at : {size_t{8}, size_t{12}, size_t{16}})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            std::array<uint8_t, 32> broken = record;
            NetBytes::PutF32(broken.data() + at, bad);
            EXPECT_FALSE(copy->ReadSpawnData(broken.data(), MFireball::kSpawnDataSize)) << at;
            // The target still holds the values of the last good record, so the numbers are
            // checked before anything is stored.
            EXPECT_EQ(copy->GetTarget(), vec2f(240.0f, 60.0f));
        }
}

TEST_F(MFlyMagicTest, ALoadedFlyingSpellGoesAtOnce)
{
    MFireball* ball = Cast<MFireball>(Prop_magic_fireball, 5, 3, "ball");
    ASSERT_NE(ball, nullptr);
    testsupport::MemoryByteStream stream;
    // Saved right after the cast, while the ball is still on its way, to show that even an
    // unfinished flight is not resumed.
    ball->SaveState(stream);
    testsupport::MemoryByteStream in(stream.Bytes());
    Ref<MFireball> loaded(new MFireball());
    // Dropping the spell is not a failed load: the state is read and reported as good, and only
    // then does the spell count as done and marked for removal.
    EXPECT_TRUE(loaded->LoadState(in));
    EXPECT_TRUE(loaded->IsRemoveMarked());
    EXPECT_TRUE(loaded->IsDone());
}
} // namespace
