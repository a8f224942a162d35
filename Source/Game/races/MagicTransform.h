// The magic that turns monsters into other creatures: a weapon of the kind "magic_transform"
// converts the monsters around the struck point, nearest first, while a health budget lasts; each
// fades out and two seconds later makes way for a creature of the weapon's "dest_creature".
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class Item;

namespace MagicTransform
{
// The achievement counter of the conversions (kept and saved with the world's progress) and the
// achievement its 50th conversion unlocks.
constexpr int32_t kConversionRow = 18;
constexpr int32_t kConversionsForAchievement = 50;
constexpr const char* kAchievement = "ACH_MORE_SLUGS";
constexpr float kFadeDelay = 1.5f;
constexpr float kFadeTime = 0.1f;
constexpr float kTaskDelay = 2.0f;
constexpr float kPushSpeed = 250.0f;
constexpr int32_t kEffectLayer = 97;
} // namespace MagicTransform

// Converts the monsters within the weapon's "radius" (2 cells) of the position whose types are in
// its "creature" list, nearest first, while their health fits the budget "healt" (10) times the
// strength; a monster too strong for what is left is skipped. The weapon's effect plays at the
// position in every case. False (nothing done) without a weapon.
bool CastMagicTransform(const vec2f& position, const Item* weapon, float strength);
