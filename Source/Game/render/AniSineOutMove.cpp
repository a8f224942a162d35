// The sine-out ease of the move tween.
#include "Source/Game/render/AniSineOutMove.h"

#include <cmath>
#include <numbers>

float AniSineOutMove::Ease(float t) const { return std::sin(t * std::numbers::pi_v<float> * 0.5f); }
