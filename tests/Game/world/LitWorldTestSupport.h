// The set-up of the light tests: a world on the shipped blocks with the point lights' registry and
// a running game, whose switches (full light, pointer light) the light queries read.
#pragma once

#include "Source/Game/app/Game.h"
#include "Source/Game/render/DynamicLighting.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"

namespace worldtest
{
class LitWorldTest : public WorldDataTest
{
protected:
    // A world of width x height cells of 40 units, every cell hidden as Create leaves them.
    void MakeLitWorld(int32_t width, int32_t height)
    {
        EnterShippedContent();
        LoadResourcesAndBlocks();
        world.InitServices();
        world.Create(width, height);
        new DynamicLighting();
        // The game makes a world of its own: the world under test stays the current one.
        m_game = new Game();
        CurrentWorld = &world;
    }
    void TearDown() override
    {
        Game::ReleaseInstance();
        // The game read its tuning (cell size among them) into a Config of its own.
        Config::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    Game* m_game = nullptr;
};
} // namespace worldtest
