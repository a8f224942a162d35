// Companion of a behaviour in a networked game: bound to the behaviour when it is attached and
// deleted with it.
// Stand-in: binding only; taking and applying snapshots of the behaviour comes with the
// synchronizers themselves.
#pragma once

class GameBehaviour;

class IGameBehaviourSynchronizer
{
public:
    virtual ~IGameBehaviourSynchronizer() = default;
    virtual void Attach(GameBehaviour* behaviour) = 0;
};
