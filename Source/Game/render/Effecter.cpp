// The world's particle effects.
#include "Source/Game/render/Effecter.h"

#include "core/UpdateTrace.h"

void Effecter::Update(float dt) { UpdateTrace::Record("Effecter", dt); }
