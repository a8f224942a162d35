// What the running game's hosts of placed objects share: the colony's mana pool and its floating
// texts.
#pragma once

#include "core/Vec2.h"

#include <string>

// The colony's mana; 0 without a running game.
float GetColonyMana();
// Adds to (or, negative, takes from) the colony's mana, rounded to whole points as the pool counts.
void AddColonyMana(float delta);
// A floating text with its icon rising from the position; nothing without a running game.
void ShowColonyFloatingText(const vec2f& position, const std::string& icon, const std::string& text);
