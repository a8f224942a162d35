// A draw callback queued in a draw layer: it draws itself at once, through the immediate drawing
// operations, when its layer's turn comes.
#pragma once

class Drawer
{
public:
    virtual ~Drawer() = default;
    // Called once, in its layer's turn, with the drawing colour set to the tint it was queued with.
    virtual void Draw() = 0;
};
