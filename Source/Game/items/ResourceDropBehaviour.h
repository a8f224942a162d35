// The list of resources an object throws out when its owner asks: creatures when they die, the
// worm's slime when a slimed cell is dug.
// Stand-in: keeps the drop list's text as given and counts the drops asked for; reading the list
// into entries, rolling them and throwing the resources out at the owner come with the items'
// drops.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"

#include <cstdint>

class ResourceDropBehaviour : public GameBehaviour
{
public:
    // Replaces the list by the one the text describes.
    void ParseResources(const String& text) { m_resources = text; }
    // Throws the list's resources out at the owner.
    void DropResources() { ++m_dropCount; }

    const String& GetResources() const { return m_resources; }
    int32_t GetDropCount() const { return m_dropCount; }

private:
    String m_resources;
    int32_t m_dropCount = 0;
};
