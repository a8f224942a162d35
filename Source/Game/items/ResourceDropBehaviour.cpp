// Reading a drop list and throwing its resources out at the owner.
#include "Source/Game/items/ResourceDropBehaviour.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <string_view>

// Turns a text list of drops into entries and, on request, throws them out through the world at
// the owner's position. The text arrives from a parameter on waking or from an XML element, and
// each parse replaces the entries of the one before. Amounts and chances are read first and
// resource indices filled in by a second walk over the same text, so both walks must skip the same
// items. A runner installed at static initialisation lets a crashed item entity set off the drop.
REGISTER_GAME_BEHAVIOUR(ResourceDropBehaviour)

namespace
{
// A crashed placed entity with a drop list throws that out instead of its block's drops.
[[maybe_unused]] const bool s_dropListInstalled = (ItemEntity::SetDropListRunner([](ItemEntity& entity) {
                                                       auto* drops = entity.GetComponent<ResourceDropBehaviour>();
                                                       if (drops)
                                                           drops->DropResources();
                                                       // Tells whether a list component exists, not whether
                                                       // something fell, so an unlucky roll still counts as
                                                       // handled.
                                                       return drops != nullptr;
                                                   }),
                                                   true);
} // namespace

namespace
{
std::string_view DropListTrim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The pieces of the text between separators, empty pieces dropped.
std::vector<std::string_view> DropListPieces(std::string_view text, char separator)
{
    // The pieces are views into the given text and last only as long as it does. As empty pieces
    // vanish, later ones move up: "a--50" split at '-' gives "a" and "50", so the 50 is read as a
    // count and not as a chance.
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

int32_t DropListInt(std::string_view text) { return XmlParam::TextToInt(std::string(DropListTrim(text)).c_str()); }

World* DropListWorld(const GameObject* owner)
{
    World* world = owner ? owner->GetWorld() : nullptr;
    // Without an owner or an owner's world the current world steps in; that may be null too, so
    // callers test the result.
    return world ? world : CurrentWorld;
}
} // namespace

// An item reads name-count-percent, where the count may be a range: "x-2|5-25" gives minimum 2,
// maximum 5 and chance 0.25. A single count sets both ends, and parts left out keep the entry's
// defaults. The resource isn't set here.
std::vector<ResourceDropBehaviour::Drop> ResourceDropBehaviour::ParseList(const String& text)
{
    std::vector<Drop> drops;
    for (std::string_view item : DropListPieces(std::string_view(text.c_str()), ','))
    {
        std::vector<std::string_view> pieces = DropListPieces(item, '-');
        if (pieces.empty())
            continue;
        Drop drop;
        if (pieces.size() > 1)
        {
            const std::vector<std::string_view> counts = DropListPieces(pieces[1], '|');
            if (counts.size() >= 2)
            {
                drop.minimum = DropListInt(counts[0]);
                drop.maximum = DropListInt(counts[1]);
            }
            else
                drop.minimum = drop.maximum = counts.empty() ? 0 : DropListInt(counts[0]);
        }
        if (pieces.size() > 2)
            drop.chance = XmlParam::TextToFloat(std::string(DropListTrim(pieces[2])).c_str()) / 100.0f;
        drops.push_back(drop);
    }
    return drops;
}

void ResourceDropBehaviour::ParseResources(const String& text)
{
    m_resources = text;
    m_drops = ParseList(text);
    // The names, in the same order as the entries.
    const World* world = DropListWorld(GetOwner());
    size_t k = 0;
    for (std::string_view item : DropListPieces(std::string_view(text.c_str()), ','))
    {
        const std::vector<std::string_view> pieces = DropListPieces(item, '-');
        if (pieces.empty())
            continue;
        const std::string name(DropListTrim(pieces[0]));
        // `k` moves only for items that ParseList also kept, which ties each name to its own
        // entry. Without a world the index is -1.
        m_drops[k++].resource = world ? world->FindResourceIndex(HashString(name)) : -1;
    }
}

void ResourceDropBehaviour::Awake()
{
    const String& text = GetParam(HashString("resources"));
    if (!text.empty())
        ParseResources(text);
}

void ResourceDropBehaviour::LoadResources(const TiXmlElement* element)
{
    if (!element)
        return;
    // An element without this text yields the empty default, which clears the list; Awake instead
    // leaves the list alone when its parameter is empty.
    ParseResources(XmlParam::ReadString(element, "params/resources", String()));
}

void ResourceDropBehaviour::DropResources()
{
    // Counted even when the missing world or owner stops the drop.
    ++m_dropCount;
    GameObject* owner = GetOwner();
    World* world = DropListWorld(owner);
    if (!world || !owner)
        return;
    // Every drop made now is reported to the other players.
    PushNetworkSendSwitchOn();
    const vec2f at = owner->GetTransform()->GetPosition();
    std::vector<DynamicEntity*> made;
    for (const Drop& drop : m_drops)
    {
        // A chance of exactly 1 skips the random draw. Otherwise 0.25 drops when the draw is at
        // most 0.25.
        if (drop.chance != 1.0f && !(drop.chance >= Random::Float()))
            continue;
        // The ends are put in order first, so "5|2" works like "2|5". A count of zero or less
        // throws nothing.
        const int32_t count = Random::Range(std::min(drop.minimum, drop.maximum), std::max(drop.minimum, drop.maximum));
        if (count > 0)
            world->DropResources(made, drop.resource, count, at.x, at.y, 0);
        made.clear();
    }
    // Pairs with the push above; the early return comes before that push, so the switch stays
    // balanced.
    PopNetworkSendSwitch();
}
