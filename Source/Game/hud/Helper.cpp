// The tutorial hint arrows and texts by integer id.
#include "Source/Game/hud/Helper.h"

#include "core/UpdateTrace.h"

void Helper::Update(float dt) { UpdateTrace::Record("Helper", dt); }
