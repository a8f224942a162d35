// The list of resources an object throws out when its owner asks: creatures when they die, trees,
// nests, emptied containers, the worm's slime when a slimed cell is dug.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"

#include <cstdint>
#include <vector>

class TiXmlElement;

class ResourceDropBehaviour : public GameBehaviour
{
public:
    // One entry of the list: the resource (-1 when no definition has the name), the count drawn
    // between minimum and maximum (either order), and the chance as a fraction (1 always).
    struct Drop
    {
        int32_t resource = -1;
        int32_t minimum = 1;
        int32_t maximum = 1;
        float chance = 1.0f;
    };

    // Reads the configuration's "resources" list when it gives one.
    void Awake() override;
    // Reads the "params/resources" value of a creature definition element; nothing for a null one.
    void LoadResources(const TiXmlElement* element);
    // Replaces the list by the one the text describes: comma-separated items of name, count
    // (n, or a|b) and chance in percent, separated by '-', each piece trimmed.
    void ParseResources(const String& text);
    // Rolls every entry and throws the winners out at the owner's position, announced to the
    // other players.
    void DropResources();

    // The entries of the same text, without a world's lookup hashing (for readers of the list).
    static std::vector<Drop> ParseList(const String& text);

    const std::vector<Drop>& GetDrops() const { return m_drops; }
    // The text last parsed.
    const String& GetResources() const { return m_resources; }
    // How many times the owner asked for the drop.
    int32_t GetDropCount() const { return m_dropCount; }

private:
    std::vector<Drop> m_drops;
    String m_resources;
    int32_t m_dropCount = 0;
};
