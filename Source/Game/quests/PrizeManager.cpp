// The
#include "Source/Game/quests/PrizeManager.h"

#include "core/UpdateTrace.h"

void PrizeManager::Update(float dt) { UpdateTrace::Record("PrizeManager", dt); }
