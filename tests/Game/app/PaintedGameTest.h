// A running game over a small painted world for the tests of world input, mana and drawing: the
// game's data files in a folder of their own, and grids written as text tables.
#pragma once

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/WorldCell.h"
#include "core/XmlLoader.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gametest
{
// A game whose world is a small grid of cells 40 pixels wide at zoom 1, painted from a text table:
// "#" rock in front, "w" a wall behind, "x" rock in front of a wall, "." nothing.
class PaintedGameTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ModSystem::ClearModList();
        GameXmlDataSource::Install();
        dir.Write(World::kResourceBindFile, "<binds/>");
        dir.Write("data/voduv_resources.xml",
                  R"(<resources><resource name="stone" application="block" build="rock"/>)"
                  R"(<resource name="fireball" properties="magic,magic_item=magic_fireball"/></resources>)");
        dir.Write("data/blocks.xml", R"(<blocks><block name="rock"/><block name="wall" draw_layer="back"/></blocks>)");
        dir.Write("data/items.xml", R"(<items><item name="fireball_spell" properties="magic_fireball,use_mana=4"/>)"
                                    R"(<item name="well" properties="reset_mana_drain"/>)"
                                    R"(<item name="tower" properties="mana_expander=50%"/></items>)");
    }
    void TearDown() override
    {
        GameTest::TearDown();
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        IXmlDataSource::Install(nullptr);
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
    }
    Game* Paint(const std::vector<std::string>& rows)
    {
        Game* game = PlayingGame();
        World* world = game->GetWorld();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadItems(String("data/items.xml"));
        world->Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        world->SetCameraOffset(0.0f, 0.0f);
        world->UpdateView();
        const int32_t rock = BlockIndex("rock");
        const int32_t wall = BlockIndex("wall");
        EXPECT_TRUE(rock >= 0 && wall >= 0) << "the test blocks did not load";
        for (int32_t y = 0; y < world->GetHeight(); ++y)
            for (int32_t x = 0; x < world->GetWidth(); ++x)
            {
                WorldCell* cell = world->GetCell(x, y);
                cell->flags = 0;
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                cell->front = static_cast<int16_t>(c == '#' || c == 'x' ? rock : -1);
                cell->back = static_cast<int16_t>(c == 'w' || c == 'x' ? wall : -1);
            }
        return game;
    }
    int32_t BlockIndex(const char* name)
    {
        for (const auto& type : Game::Instance()->GetWorld()->GetBlockTypes())
            if (type && type->name == HashString(name))
                return type->id;
        return -1;
    }
    // The screen point at the centre of a cell (the small world is centred on the screen).
    vec2i Centre(int32_t x, int32_t y)
    {
        const World* world = Game::Instance()->GetWorld();
        const float size = static_cast<float>(world->GetCellSize());
        const vec2f& camera = world->GetCameraOffset();
        return vec2i(static_cast<int32_t>(((static_cast<float>(x) + 0.5f) * size + camera.x) * Scale::GetZoom()),
                     static_cast<int32_t>(((static_cast<float>(y) + 0.5f) * size + camera.y) * Scale::GetZoom()));
    }
    void Touch(uint32_t kind, int32_t x, int32_t y)
    {
        const vec2i p = Centre(x, y);
        Game::Instance()->OnTouch(static_cast<int32_t>(kind), p.x, p.y);
    }
    // The ordered cells as a text table: "D" front dig, "W" wall dig, "F" extinguish, "B" build,
    // "R" front and "r" wall replace, "." none.
    std::vector<std::string> Orders()
    {
        World* world = Game::Instance()->GetWorld();
        std::vector<std::string> rows(static_cast<size_t>(world->GetHeight()),
                                      std::string(static_cast<size_t>(world->GetWidth()), '.'));
        for (const Ref<CharTask>& task : AIManager::Instance()->GetTasks())
        {
            char& c = rows[static_cast<size_t>(task->GetCell().y)][static_cast<size_t>(task->GetCell().x)];
            if (task->Matches(CharTask::kBuild))
                c = 'B';
            else if (task->Matches(CharTask::kReplace))
                c = task->IsBackLayer() ? 'r' : 'R';
            else
                c = task->Matches(CharTask::kExtinguish) ? 'F' : (task->IsBackLayer() ? 'W' : 'D');
        }
        return rows;
    }
    // Each cell's ordered mark, "o" set, "." clear.
    std::string OrderedMarks(int32_t row)
    {
        World* world = Game::Instance()->GetWorld();
        std::string out;
        for (int32_t x = 0; x < world->GetWidth(); ++x)
            out += world->TestCellFlags(x, row, CellFlags::kOrdered) ? 'o' : '.';
        return out;
    }

    testsupport::TempDir dir;
    std::filesystem::path m_previous;
};
} // namespace gametest
