// The catalogue of block border definitions, found by name.
// Stand-in: holds no definitions yet, so every look-up finds none; reading "data/borders.xml"
// and the border atlas come with the border catalogue.
#pragma once

#include "Source/Game/render/Border.h"
#include "core/HashString.h"
#include "core/Singleton.h"

class Borderer : public IInstance<Borderer>
{
public:
    // Null when no border has the name.
    Border* FindBorder(const HashString& name) const
    {
        (void)name;
        return nullptr;
    }
};
