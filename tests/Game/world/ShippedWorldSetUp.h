// Loads the game's shipped data into a world that draws as the running game's does: resources,
// blocks, masks and pictures, the planet type that sets up the sky, the dynamic lights, and a game
// object beside it. Shared by the drawn-frame tests and the world-view benchmark.
#pragma once

#include "Source/Game/app/Game.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/XmlLoader.h"

namespace worldtest
{
// The working folder holds the shipped content; the engine is set.
inline void LoadShippedWorld(World& world)
{
    ModSystem::ClearModList();
    GameXmlDataSource::Install();
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    world.LoadMasks(String("data/masks.xml"));
    world.LoadImages();
    world.InitServices();
    // The shipped planet type sets up the sky's background layers.
    new XmlLoader();
    new PlanetTypes();
    world.SetPlanetType(HashString("greenvale"));
    new DynamicLighting();
    // The game makes a world of its own: the world drawn here stays the current one.
    (new Game())->SetPointerLightOff(true);
    CurrentWorld = &world;
}

// Ends what a drawn world set up beside it: the layers, the zoom, the atlas, the game object, the
// tuning and the dynamic lights.
inline void ReleaseDrawingServices()
{
    Render::ReleaseInstance();
    Scale::ReleaseInstance();
    AtlasTool::ReleaseInstance();
    Game::ReleaseInstance();
    Config::ReleaseInstance();
    DynamicLighting::ReleaseInstance();
}
} // namespace worldtest
