// The older lobby, for now a recorder of its requests.
#include "Source/Game/net/Lobby.h"

Lobby* Lobby::CreateInstance()
{
    if (!Instance())
        new Lobby();
    return Instance();
}

void Lobby::Update(float dt)
{
    (void)dt;
    ++m_updates;
}
