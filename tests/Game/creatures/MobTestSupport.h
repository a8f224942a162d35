// Shared pieces of the tests of component-built creatures: a grid world with mob definitions, the
// registry and the object manager, a mob class registered under a test name, and the record of a
// plain object as an older file stored it.
#pragma once

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/creatures/MobGameObject.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <string>

namespace mobtest
{
class TestMob : public MobGameObject
{
};

// Mob kinds: "brute" with every value, "plain" with none, and a kind of each class the portal
// tests release.
inline const char* kMobDefinitions = R"(
    <creature name="brute"><params><ai value="TestMob"/><healt value="100"/><attack value="3"/>
        <beastiary_name value="brute_entry"/><ico value="gfx/ico/brute"/><walk_speed value="70"/>
        <shot_time value="2"/><width value="80"/><height value="150"/></params>
        <animations><anim name="walk" ani="walk_1"/></animations><sounds><hit value="s_hit"/></sounds></creature>
    <creature name="plain"><params><ai value="TestMob"/></params></creature>
    <creature name="imp"><params><ai value="TestMob"/><healt value="4"/></params></creature>
    <creature name="gob"><params><ai value="TestMob"/><healt value="6"/></params></creature>)";

class MobWorldTest : public creaturetest::CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // Objects and the world measure cells alike: 60 units, half a block 30.
        Config::Instance()->blocksize = 60;
        Paint({"..........", "..........", "..........", "##########"});
        GameObjectFactory::RegisterClass<TestMob>("TestMob");
        Creatures(kMobDefinitions);
        m_board = new GameObject(String("board"), true, false);
        m_board->AddComponent(new Blackboard());
    }
    // One frame of the object manager.
    void Step(float dt = 0.1f) { m_objects->Update(dt); }
    // A mob of the kind made through the registry on the cell, awoken and started.
    MobGameObject* Spawn(const char* kind, const vec2i& cell = vec2i(2, 2))
    {
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String(kind), cell, true, &object);
        Step(0.0f);
        return dynamic_cast<MobGameObject*>(object);
    }

    GameObject* m_board = nullptr;
};

// The piece of a plain object's record as a file of the version (at least 512) stored it: name,
// flags, no tags, the size box, the Transform, no behaviours, activity, the force-saveable byte,
// the layer mask and, from 520, the framed identity.
inline void AppendObjectPart(objtest::Bytes& b, int version)
{
    b.Str("mob").U8(1).U8(1).I32(0);
    b.F32(0).F32(0).F32(0).F32(0).F32(0.5f).F32(0.5f);
    b.I32(9).I32(-1).F32(150).F32(150).F32(0).F32(1).F32(1);
    if (version > 524)
        b.U8(0);
    b.I32(0).U8(1).U8(1).U8(0).I32(0x19);
    if (version > 519)
        b.Begin().U64(77).U8(0).End();
}
} // namespace mobtest
