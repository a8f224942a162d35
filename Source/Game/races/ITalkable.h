// Creatures that talk with each other in turns: one tells the other to listen, then to talk.
#pragma once

class Transform;

class ITalkable
{
public:
    virtual ~ITalkable() = default;
    // Listen to the one that talks now.
    virtual void Listen() = 0;
    // Take the turn to talk.
    virtual void Talk() = 0;
    // Free to talk: idle, talking or listening.
    virtual bool CanTalk() const = 0;
    virtual Transform* GetTalkerTransform() const = 0;
};
