// Holds the creatures under its object back while their cells are unexplored: the children of the
// holder's Transform stay inactive until the player uncovers their cell, then they go back to the
// top of the object tree, active, one a frame. The holder goes when it holds no creature any more.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class PauseUnexploredCreature : public GameBehaviour
{
public:
    // Saved with its holder (only the behaviour's own enabled byte), so that a loaded holder
    // pauses its creatures again.
    PauseUnexploredCreature();

    // Makes every held creature inactive, in the children's order (also after a load).
    void Awake() override;
    // Releases the first held creature whose cell is not hidden (a cell outside the grid is not),
    // at most one a frame; then destroys the holder when it holds none.
    void Update(float dt) override;
};
