// How the layers beneath the creatures make a creature of a kind: the creature registry registers
// its factory at program start; without it nothing is made.
#pragma once

#include "core/BaseString.h"
#include "core/Vec2.h"

class Battle;

class CreatureCreation
{
public:
    // A creature of the kind standing on the cell; null when none was made.
    using CreateFn = Battle* (*)(const String& kind, const vec2i& cell);

    static void Set(CreateFn fn) { s_create = fn; }
    static CreateFn Get() { return s_create; }
    static Battle* Create(const String& kind, const vec2i& cell) { return s_create ? s_create(kind, cell) : nullptr; }

private:
    static inline CreateFn s_create = nullptr;
};
