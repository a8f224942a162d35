// A hatch of a cave goblin village: a village building like the others.
#pragma once

#include "Source/Game/races/CaveGoblinsBuildingEntity.h"

class CaveGoblinsHatchEntity : public CaveGoblinsBuildingEntity
{
};
