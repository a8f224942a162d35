// Block prefabs: small worlds made in the world editor and stored as area files in "levels" that
// an object stamps into the running world at a cell. Their blocks are written with their ground
// matched to the local land layers, their lights join the world's static lights and their placed
// entities are made in the world, all under one object whose BlocksPrefabBehaviuor lists the cells
// the prefab took. The pirate lighthouse brings its ship this way.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <string>

class GameObject;
class Transform;
class World;

class BlocksPrefab
{
public:
    // The object name a prefab gets when none is asked: this followed by the file name.
    static constexpr const char* kDefaultNamePrefix = "prefab_";

    // Reads "levels/" + fileName (one relative path inside "levels") into a world of its own and
    // builds the prefab from it with the start point on the cell; null (nothing written) when the
    // name or the file is refused or does not load. An empty name gives "prefab_" + fileName.
    static GameObject* Load(const std::string& name, Transform* parent, const std::string& fileName, World& game,
                            const CellPos& cell);
    // Builds the prefab from a loaded prefab world (whose block indices speak the game world's
    // table): null when either world is missing.
    static GameObject* Build(const std::string& name, Transform* parent, const World* prefab, World* game,
                             const CellPos& cell);
    // The file of a prefab named by a building: "prefab_" + name, with ".map" added when the name
    // has no extension of its own.
    static std::string FileOfName(const std::string& name);
};
