// Small helpers shared by the hero behaviours: the dwarf of an object, and parameters read as
// decimal text with a default for an absent, unreadable or zero value.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"

#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class GameObject;
class IEnemyBase;
class ObjectTemplate;
class Worker;

namespace heroes
{
// The cell size in world units: radii given in cells are multiplied by it.
constexpr float kCellUnits = 60.0f;

// The object as a dwarf, else the first of its behaviours that is one; null for a null object.
Worker* WorkerOf(GameObject* object);
// The dwarf of the object or of the first ancestor (by transform parent) that has one.
Worker* FindWorkerInParents(GameObject* object);
// The parameter as a decimal number; def when it is absent, unreadable or 0.
float ParamFloat(const GameBehaviour& behaviour, const char* key, float def);
// The parameter as a decimal integer; def when it is absent, unreadable or 0.
int32_t ParamInt(const GameBehaviour& behaviour, const char* key, int32_t def);
// Splits at commas, keeping blanks as they stand (no trimming); empty pieces are dropped.
std::vector<String> SplitCommas(const String& text);
// The object template of the configuration's child element of that name; null when the
// behaviour's configuration has no such element.
std::unique_ptr<ObjectTemplate> LoadTemplate(const GameBehaviour& behaviour, const char* element);
// The object itself or its first behaviour as an attackable object; null when neither is one.
IEnemyBase* AttackablePart(GameObject* object);
// The objects of the spatial index within the radius (world units) of the point, on the layer
// bits, in query order.
std::vector<GameObject*> ObjectsAround(const vec2f& centre, float radius, uint32_t layers);
// Layer bits of the spatial index: dropped entities, creatures (dwarves included), dwarves.
constexpr uint32_t kLayerDropped = 4;
constexpr uint32_t kLayerCreatures = 8;
constexpr uint32_t kLayerDwarves = 32;
// A buff wave: every dwarf within radiusCells of the point gets the template made on its object.
// Whether any dwarf was found (nothing is made without a template).
bool BuffWave(const vec2f& centre, float radiusCells, ObjectTemplate* buff);
// The centre of a cell in world units.
inline vec2f CellCentre(const vec2i& cell)
{
    return vec2f(static_cast<float>(cell.x) * kCellUnits + 30.0f, static_cast<float>(cell.y) * kCellUnits + 30.0f);
}
} // namespace heroes
