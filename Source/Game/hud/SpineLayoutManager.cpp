// The skeletal layouts of the screen.
#include "Source/Game/hud/SpineLayoutManager.h"

#include "core/UpdateTrace.h"

void SpineLayoutManager::Update(float dt) { UpdateTrace::Record("SpineLayoutManager", dt); }
