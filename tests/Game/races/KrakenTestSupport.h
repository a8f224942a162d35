// Shared helpers of the kraken tests: a rock world with a kraken kind, a small kraken skeleton of
// bones, events and one animation per state, the limb configs, and a dwarf stand-in that takes
// damage and messages.
#pragma once

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/races/Kraken.h"
#include "Source/Game/races/KrakenPart.h"
#include "Source/Game/races/KrakenTentacles.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Random.h"
#include "tests/Game/creatures/MobTestSupport.h"

#include <string>
#include <vector>

namespace krakentest
{
// Bones for the eye, two tentacles (left and right of the body) and the catch point; every
// animation lasts one second, the tentacles' fire their events.
inline const char* const kKrakenJson = R"({
  "bones": [
    {"name": "root"},
    {"name": "eye", "parent": "root", "y": -40},
    {"name": "left", "parent": "root", "x": -90, "y": -20},
    {"name": "right", "parent": "root", "x": 90, "y": -20},
    {"name": "grip", "parent": "root", "x": 60, "y": -60}
  ],
  "events": [{"name": "strike"}, {"name": "grab"}, {"name": "gulp"}, {"name": "spit"}, {"name": "eat"}],
  "animations": [
    {"name": "still", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "feeding", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}],
     "events": [{"time": 0.1, "name": "eat"}]},
    {"name": "striking", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}],
     "events": [{"time": 0.1, "name": "strike"}]}
  ]
})";

// A state of the "still" animation, looping unless a next state is given.
inline std::string State(const char* name, const char* next = nullptr, const char* animation = "still")
{
    // A next state switches looping off, since the change comes when the animation has run out.
    // State("eat", "eat_idle") gives name "eat", loop "false", next "eat_idle" and animation
    // "still".
    std::string s = std::string(R"(<state name=")") + name + R"(" loop=")" + (next ? "false" : "true") + R"(")";
    if (next)
        s += std::string(R"( next=")") + next + R"(")";
    return s + R"( ani=")" + animation + R"("/>)";
}

// "feed" is the one state with an event: "feeding" fires "eat" after 0.1 seconds. "eat" passes
// into the looping "eat_idle"; the others stay until they are changed from outside, except "feed",
// which ends in "idle".
inline std::string KrakenStates()
{
    return "<animation_states>" + State("idle") + State("eat", "eat_idle") + State("eat_idle") + State("die") +
           State("feed", "idle", "feeding") + "</animation_states>";
}

// The group number is what ties an eye to tentacles with the same number. SetUp writes one eye for
// group 1, shared with the left and right tentacles, and one for group 7, which no tentacle uses.
inline std::string EyeConfig(int group)
{
    return R"(<c><size value="40"/><healt value="50"/><bone value="eye"/><group value=")" + std::to_string(group) +
           R"("/><states>)" + State("idle") + State("close") + State("hit") + "</states></c>";
}

// Of the four events named here only "strike" is fired by an animation, 0.1 seconds into "attack";
// the skeleton merely declares the other three. The extra text goes in before the closing tag, so
// a caller can add parameters without repeating the states.
inline std::string TentacleConfig(const char* bone, int group, const std::string& extra)
{
    return std::string(R"(<c><healt value="20"/><bone value=")") + bone + R"("/><group value=")" +
           std::to_string(group) + R"("/><attack_area_offset value="-2|0"/><attack_area_size value="2|2"/>
           <catch_bone value="grip"/><event_attack value="strike"/><event_catch value="grab"/>
           <event_catch_eat_end value="gulp"/><event_catch_out value="spit"/><states>)" +
           State("idle") + State("attack", "idle", "striking") + State("hit") + State("_catch_idle") +
           State("hit_catch") + State("_catch_eat") + State("cut", "cut_idle") + State("cut_idle") +
           State("cut_regen", "idle") + "</states>" + extra + "</c>";
}

// A dwarf stand-in: on the dwarves' layer, attackable, with health, hearing messages.
class TestDwarf : public GameObject, public IEnemyBase, public MsgExchange
{
public:
    TestDwarf() : GameObject(true, false)
    {
        SetLayerMask(0x20);
        SetTypeCode(1);
        SetSide(kClanColony);
        SetEnemyMaxHealth(100.0f);
        SetCurrentHealth(100.0f);
        GetSizeRect().SetSize(30.0f, 40.0f);
    }
    // Each call counts as a hit, even with an amount of zero, and the health is not held at zero,
    // so a test can read the exact sum of the damage even past death.
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override
    {
        (void)attacker, (void)kind;
        SetCurrentHealth(GetHealth() - amount);
        ++hits;
    }
    void Post(const String& message) override { messages.push_back(std::string(message.c_str())); }
    // Transform and size rectangle are set together, so that a search by position and one by
    // rectangle find the dwarf at the same point.
    void MoveTo(const vec2f& point)
    {
        GetTransform()->SetPosition(point);
        GetSizeRect().SetPosition(point);
    }
    std::vector<std::string> messages;
    int hits = 0;
};

// Files come first, then the singletons that read them, then the objects: a test that changes a
// config has to write it before MakeKraken, and one that changes the skeleton also has to make the
// animator anew. TearDown goes the other way, with the objects deleted before the managers.
class KrakenWorldTest : public mobtest::MobWorldTest
{
protected:
    void SetUp() override
    {
        // Front and back are both filled, so that carving the lair has something to remove in each
        // layer, and hidden everywhere, so that a kraken does not wake merely by being made.
        MobWorldTest::SetUp();
        // 40 by 30 cells of rock before a wall, all hidden.
        legendBack['#'] = Index("wall");
        Paint(std::vector<std::string>(30, std::string(40, '#')), std::vector<std::string>(30, std::string(40, 'H')));
        CurrentWorld = &world;
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><kraken path="spine/kraken" json="kraken.json"/></animations>)");
        dir.Write("spine/kraken/kraken.json", kKrakenJson);
        SpineAnimator::Instance();
        dir.Write("data/components/eye.xml", EyeConfig(1));
        dir.Write("data/components/eye_lonely.xml", EyeConfig(7));
        dir.Write("data/components/left.xml", TentacleConfig("left", 1, ""));
        dir.Write("data/components/right.xml", TentacleConfig("right", 1, ""));
        dir.Write("data/components/sure.xml",
                  TentacleConfig("left", 2, R"(<attack_chance value="1"/><catch_time value="3"/>
            <regrowth_time value="6"/>)"));
        dir.Write("data/components/still.xml", TentacleConfig("right", 3, R"(<static_part value="true"/>
            <damage_resist value="0.5"/>)"));
        // Four kinds: "kraken" has two eyes, two tentacles and a part of an unknown class between
        // them; "kraken_sure" has one tentacle with an attack chance of 1 and a static one with a
        // resistance of 0.5; "kraken_plain" has no skeleton or parts and runs on defaults;
        // "runner" is an ordinary creature with 5 health.
        Creatures(std::string(R"(<creature name="kraken"><params><ai value="Kraken"/><healt value="200"/>
            <attack value="3"/><eat_damage value="20"/><attack_colldown value="4"/><width value="120"/>
            <height value="120"/><spine value="kraken"/><eat_event value="eat"/>
            <beastiary_name value="kraken_entry"/></params>)") +
                  KrakenStates() + R"(<parts><part behaviour="KrakenEye" config="eye.xml"/>
            <part behaviour="NoSuchPart" config="eye.xml"/><part behaviour="KrakenTentacles" config="left.xml"/>
            <part behaviour="KrakenTentacles" config="right.xml"/><part behaviour="KrakenEye" config="eye_lonely.xml"/>
            </parts></creature>
            <creature name="kraken_sure"><params><ai value="Kraken"/><healt value="100"/><attack value="2"/>
            <eat_damage value="30"/><spine value="kraken"/></params>)" +
                  KrakenStates() +
                  R"(<parts><part behaviour="KrakenTentacles" config="sure.xml"/>
            <part behaviour="KrakenTentacles" config="still.xml"/></parts></creature>
            <creature name="kraken_plain"><params><ai value="Kraken"/><height value="60"/></params></creature>
            <creature name="runner"><params><ai value="RecordingCreature"/><healt value="5"/></params></creature>)");
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        EnemyManager::Instance();
        // Seeded last, so that the setup above can't shift the random sequence a test starts with.
        Random::Seed(11);
    }
    void TearDown() override
    {
        // Cleared while the store is still running, so that a kraken killed in one test does not
        // leave its achievement set for the next.
        Store::ClearAchievement(Kraken::kAchievement);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        m_objects = nullptr;
        SpineAnimator::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        MobWorldTest::TearDown();
    }
    // A kraken of the kind made by the registry on the cell, awoken and started.
    Kraken* MakeKraken(const char* kind = "kraken", const vec2i& cell = vec2i(20, 15))
    {
        // Stays null if the registry makes nothing, and the cast then returns null too, as it does
        // for a kind that is not a Kraken. Two frames of no length bring the object through its
        // start without using up any timer.
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String(kind), cell, true, &object);
        Step(0.0f);
        Step(0.0f);
        return dynamic_cast<Kraken*>(object);
    }
    // Gives the limbs in the order of the kind's parts, which the track checks rely on.
    template <class T>
    std::vector<T*> Limbs(const Kraken& kraken)
    {
        return kraken.GetComponents<T>();
    }
    // The object is not deleted by the test that asks for it: it goes by GameObject::Destroy or
    // with the object manager in TearDown.
    TestDwarf* Dwarf(const vec2f& point)
    {
        auto* dwarf = new TestDwarf();
        dwarf->MoveTo(point);
        return dwarf;
    }
    // Cells are 60 units wide, so cell (36, 15) has its centre at (2190, 930).
    vec2f CellCentre(int x, int y) const { return vec2f(x * 60.0f + 30.0f, y * 60.0f + 30.0f); }
};
} // namespace krakentest
