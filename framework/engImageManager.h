// The catalogue of the application's images.
// Stand-in: it keeps no images yet; loading, precaching, lookup by name and drawing support are
// not here, so ReleaseAll has nothing to give back.
#pragma once

#include "framework/engBaseObject.h"

class engImageManager : public engBaseObject
{
public:
    // Releases the engine image of every catalogued image.
    void ReleaseAll() {}
};
