// A small world for the temple guardians, little dragons and mites: the grid tests' blocks with a
// tree ("t", a column of "tree"), "dirt4" ("4") and lava ("L"), a creature registry over the
// given definitions and dwarves in the job manager's list.
#pragma once

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"

#include <memory>
#include <string>
#include <vector>

namespace guardiantest
{
class GuardianWorldTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="egg_res" properties="dragon_egg"/>)");
        Blocks(std::string(worldtest::kGridBlocks) +
               R"(<block name="tree" through="true" properties="tree"><collumn/></block>)"
               R"(<block name="dirt4" properties="dirt"/><block name="lava" through="true" properties="lava"/>)");
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("rock");
        legendFront['t'] = Index("tree");
        legendFront['4'] = Index("dirt4");
        legendFront['L'] = Index("lava");
        Config* config = Config::Instance();
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 1000;
        config->workerrunperpointtimelimit = 1000;
        m_objects = new GameObjectManager();
        CurrentWorld = &world;
    }
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        dwarves.clear();
        AIManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        CurrentWorld = nullptr;
        GridTableTest::TearDown();
    }
    // The creature definitions file and a registry that read it.
    void Creatures(const std::string& inner)
    {
        dir.Write("data/creatures.xml", "<creatures>" + inner + "</creatures>");
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        MonstersManager::ReleaseInstance();
        MonstersManager::Instance();
    }
    Creature* Make(const char* kind, const vec2i& cell)
    {
        return MonstersManager::Instance()->CreateCreature(String(kind), cell, false, nullptr);
    }
    Worker* Dwarf(const vec2i& cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        dwarves.back()->SetGravity(false);
        dwarves.back()->SetCell(cell.x, cell.y);
        AIManager::Instance()->AddWorker(dwarves.back().get());
        return dwarves.back().get();
    }

    GameObjectManager* m_objects = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace guardiantest
