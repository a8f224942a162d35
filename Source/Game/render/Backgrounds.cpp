// The parallax backgrounds.
#include "Source/Game/render/Backgrounds.h"

#include "core/UpdateTrace.h"

void Backgrounds::Update(float dt) { UpdateTrace::Record("Backgrounds", dt); }
