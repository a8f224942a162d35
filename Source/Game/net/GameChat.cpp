// The multiplayer chat log.
#include "Source/Game/net/GameChat.h"

#include "core/UpdateTrace.h"

void GameChat::Update(float dt) { UpdateTrace::Record("GameChat", dt); }
