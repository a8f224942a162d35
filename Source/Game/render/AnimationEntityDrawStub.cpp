// The frame-animation player's drawing.
// Stand-in: draws nothing; the layers are drawn once the immediate quad drawing exists.
#include "Source/Game/render/AnimationEntity.h"

void AnimationEntity::Draw(const vec2f&, float, bool, int32_t) {}
