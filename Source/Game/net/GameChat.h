// The multiplayer chat log.
// Stand-in: the update does nothing yet (it records that it ran for the frame's order); the log,
// its lines and drawing come with the multiplayer chat.
#pragma once

#include "core/Singleton.h"

class GameChat : public IInstance<GameChat>
{
public:
    void Update(float dt);
};
