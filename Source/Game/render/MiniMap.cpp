// The minimap.
#include "Source/Game/render/MiniMap.h"

#include "core/UpdateTrace.h"

void MiniMap::Update(float dt) { UpdateTrace::Record("MiniMap", dt); }
