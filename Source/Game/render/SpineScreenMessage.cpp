// The skeletal messages on the screen.
#include "Source/Game/render/SpineScreenMessage.h"

#include "core/UpdateTrace.h"

void SpineScreenMessage::Update(float dt) { UpdateTrace::Record("SpineScreenMessage", dt); }
