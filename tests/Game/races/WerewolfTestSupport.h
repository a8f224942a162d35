// A colony for the werewolf tests: a grid world with a dwarf, monsters and the werewolf kind, the
// object manager with its tree, and helpers that make a werewolf as a child of the dwarf.
#pragma once

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Werewolf.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

namespace werewolftest
{
class WerewolfWorldTest : public creaturetest::CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The object tree's cells are the configured size, the world's too once it is made again.
        Config::Instance()->blocksize = 60;
        Paint({"....................", "....................", "....................", "....................",
               "####################"});
        CurrentWorld = &world;
        Creatures(R"(<creature name="worker"><params><ai value="worker"/><healt value="50"/></params></creature>
            <creature name="werewolf"><params><ai value="Werewolf"/><healt value="100"/><radius value="4"/>
                <escape_healt value="0"/></params></creature>
            <creature name="werewolf_shy"><params><ai value="Werewolf"/><healt value="100"/>
                <escape_healt value="0.5"/></params></creature>
            <creature name="brute"><params><ai value="RecordingCreature"/><healt value="40"/></params></creature>)");
        dwarf = AIManager::Instance()->SpawnWorker(CellPos{2, 3}, false);
        dwarf->SetDwarfName("Brannoc");
        // Nothing gives a spawned dwarf its attackable type code yet; the werewolf reads it.
        dwarf->SetTypeCode(1);
    }
    void TearDown() override
    {
        AIManager::ReleaseInstance();
        Worker::ResetSharedTables();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // A werewolf of the kind at the cell, its parameters read, a child of the parent (none: the
    // dwarf), in the object tree.
    Werewolf* MakeWerewolf(const vec2i& cell, Transform* parent = nullptr, const char* kind = "werewolf")
    {
        auto* wolf = new Werewolf(String(kind), &world);
        wolf->LoadParams();
        wolf->SetCell(cell.x, cell.y);
        wolf->GetTransform()->SetParent(parent ? parent : dwarf->GetTransform());
        wolf->LateUpdate(0.0f);
        m_objects->FlushPending();
        return wolf;
    }
    // A creature at the cell of the type, relation and side, in the object tree.
    creaturetest::RecordingCreature* Other(const vec2i& cell, int32_t type, int32_t relation = IEnemyBase::kHostile,
                                           int32_t side = IEnemyBase::kClanOther)
    {
        creaturetest::RecordingCreature* other = Make("brute", cell);
        other->SetTypeCode(type);
        other->SetKind(relation);
        other->SetSide(side);
        other->LateUpdate(0.0f);
        m_objects->FlushPending();
        return other;
    }

    Worker* dwarf = nullptr;
};
} // namespace werewolftest
