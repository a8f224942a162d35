// The piranha: a fish with a type code of its own.
#include "Source/Game/races/Piranha.h"

Piranha::Piranha(World* world, const String& kindName) : Fish(world, kindName) { SetTypeCode(kTypePiranha); }

Piranha::~Piranha() = default;

void Piranha::Update(float dt) { Fish::Update(dt); }
