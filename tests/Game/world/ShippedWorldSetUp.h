// Loads the game's shipped data into a world that draws as the running game's does: resources,
// blocks, masks and pictures, the planet type that sets up the sky, the dynamic lights, and a game
// object beside it. Shared by the drawn-frame tests and the world-view benchmark.
#pragma once

#include "Source/Game/app/Game.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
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
} // namespace worldtest
