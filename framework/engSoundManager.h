// The catalogue of sounds and music and their shared loaded sound files.
// Stand-in: it keeps no sounds yet; loading, playing, fading and releasing of sound and music
// objects are not here, so the per-frame Update has nothing to advance.
#pragma once

#include "framework/engBaseObject.h"

class engSoundManager : public engBaseObject
{
public:
    // Created on first use; lives until the process ends.
    static engSoundManager* Instance();

    // Once a frame: advances the fades and releases of the playing sounds and music.
    void Update() {}
};
