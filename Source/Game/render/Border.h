// A block border definition: the pieces drawn along the edges of a block kind.
// Stand-in: a named, counted record that block types can hold; its pictures, pieces and
// animation come with the border catalogue.
#pragma once

#include "core/HashString.h"
#include "core/ReferenceCount.h"

class Border : public ReferenceCount
{
public:
    explicit Border(const HashString& name) : m_name(name) {}
    const HashString& GetName() const { return m_name; }
    // Advances the border's animation.
    void Update(float dt) { (void)dt; }

private:
    HashString m_name;
};
