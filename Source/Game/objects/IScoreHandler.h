// Interface of behaviours that collect a disturbance score and tell when it is high enough to
// wake them; found on the first behaviour of an object that has it.
#pragma once

class IScoreHandler
{
public:
    virtual ~IScoreHandler() = default;
    // Adds the amount to the score; true once the score has reached the wake threshold.
    virtual bool AddScore(float score) = 0;
};
