// A small colony for the hero tests: a world with a statue item and its broken remains, a skill
// file, the object manager, the job system and the death's services, and helpers that make a
// hero dwarf and a statue with their behaviours woken as the object manager wakes them.
#pragma once

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/dwarves/HeroBehaviour.h"
#include "Source/Game/dwarves/HeroStatueBehaviour.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace herotest
{
class Session : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    int32_t mode = 0;
    bool biome = false;
};

class HeroTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="bone"/><resource name="statue_a"/>
            <resource name="statue_b"/><resource name="statue_c"/>)");
        dir.Write("data/items.xml", R"(<items><item name="statue" size="1,1"/>
            <item name="statue_broken" size="1,1"/></items>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        world.Create(12, 12);
        CurrentWorld = &world;
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><ai value="worker"/>
            <healt value="50"/></params></creature></creatures>)");
        dir.Write(Skills::kFile, R"(<skills><skill name="smith" properties="smith=1"/>
            <skill name="miner" properties="miner=1"/><skill name="cook" properties="cook=1"/></skills>)");
        Skills::LoadDefinitions();
        XmlLoader::ReleaseInstance();
        Config::Instance()->respawnworkertimeinterval = 180.0f;
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        GameObjectManager::Instance();
        GameObject* holder = new GameObject(String("board"), true, false);
        holder->AddComponent(new Blackboard());
        GameSession::SetSource(&session);
    }
    void TearDown() override
    {
        GameSession::SetSource(nullptr);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        AIManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        DynamicLighting::ReleaseInstance();
        Worker::ResetSharedTables();
        CurrentWorld = nullptr;
        WorldDataTest::TearDown();
    }
    // Awake then Start, as the object manager's passes run them.
    static void Wake(GameBehaviour* behaviour)
    {
        behaviour->Awake();
        behaviour->SetAwoken(true);
        behaviour->Start();
        behaviour->SetStarted(true);
    }
    // A dwarf named for its statue, with a limitation record and a hero behaviour of the
    // parameters, not yet woken.
    HeroBehaviour* NewHero(const char* name, const char* skills, const char* tags)
    {
        Worker* dwarf = AIManager::Instance()->SpawnWorker(CellPos{4, 5}, false);
        dwarf->SetName(String(name));
        dwarf->AddComponent(new LimitationBehaviour());
        auto* hero = new HeroBehaviour();
        if (skills)
            hero->GetParams().Get(HashString("skills")) = skills;
        if (tags)
            hero->GetParams().Get(HashString("tags")) = tags;
        hero->GetParams().Get(HashString("ingr")) = "statue_a";
        dwarf->AddComponent(hero);
        return hero;
    }
    // A placed statue entity summoning the named hero, woken.
    HeroStatueBehaviour* NewStatue(const char* heroName, const CellPos& cell)
    {
        ItemEntity* entity = world.CreateItemEntity(world.FindItem(HashString("statue")), cell, nullptr, -1);
        auto* statue = new HeroStatueBehaviour();
        statue->GetParams().Get(HashString("hero")) = heroName;
        statue->GetParams().Get(HashString("broken")) = "statue_broken";
        entity->AddComponent(statue);
        Wake(statue);
        return statue;
    }
    size_t CountItems(const char* name) const
    {
        size_t count = 0;
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (entity && entity->GetItem() && entity->GetItem()->name == HashString(name) && !entity->IsFinished())
                ++count;
        return count;
    }

    Session session;
};
} // namespace herotest
