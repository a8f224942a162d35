// The dwarf's own state of its frame and job steps that its record does not save: the timers of
// its movement state and activity, the sounds it keeps playing, its drawn pose, the edge
// manoeuvre, the remote copy's samples and the counts of its routines. Worker holds one as
// m_frame.
#pragma once

#include "Source/Game/dwarves/WorkerTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

struct WorkerFrameState
{
    // -1 left or +1 right.
    int32_t facingSide = 1;
    bool moving = false;
    // The angle (degrees) the dwarf's skeleton is drawn at.
    float drawAngle = 0.0f;
    // The storage-path refreshes made so far, and the world clock of the last one.
    int32_t storagePathRequests = 0;
    float lastStoragePathRequest = 0.0f;
    // The playing panting sound of a climbing dwarf.
    Ref<ReferenceCount> breathSoundInstance;
    // Set by every state other than climbing; a dwarf with it breaks the block of a blocked cell
    // it is put on.
    bool solidCell = true;
    float buildTimeLeft = 0.0f;
    // Seconds in the current movement state and since the activity last changed.
    float stateTime = 0.0f;
    float activityTime = 0.0f;
    float walkedCells = 0.0f;
    // The snoring of the sleeping dwarf (a sound instance), faded out when it wakes.
    Ref<ReferenceCount> snoreInstance;
    // Seconds since the grip on a rock or a crumbling block was last lost.
    float gripTime = 0.0f;
    float blocksDug = 0.0f;
    // The draw layer: a living dwarf draws in 83, its body in 79.
    int32_t drawLayer = 83;
    // Set by the death: the frame removes the body once its animations ended and no soul waits.
    bool deathPending = false;
    float beersDrunk = 0.0f;
    // The sleeping height of a remote copy, and the cell whose sight it uncovered last.
    float sleepHeight = 0.0f;
    vec2i remoteSightCell{-1, -1};
    int32_t trainingCounter = 0;
    bool talking = false;
    // The vertical direction of an edge manoeuvre or a steered climb (-1 up, 1 down).
    int32_t edgeDirection = 0;
};
