// The frame-animation catalogue.
#include "Source/Game/render/Animator.h"

#include "core/UpdateTrace.h"

void Animator::Update(float dt) { UpdateTrace::Record("Animator", dt); }
