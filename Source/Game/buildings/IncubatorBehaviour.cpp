// The incubator's egg table, breeding timer, what a finished egg gives out, and its record.
#include "Source/Game/buildings/IncubatorBehaviour.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"
#include "core/RecordIo.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <cmath>
#include <cstring>
#include <string>

REGISTER_GAME_BEHAVIOUR(IncubatorBehaviour)

namespace
{
std::vector<String> SplitBar(const std::string& text)
{
    std::vector<String> out;
    String(text).Split('|', out);
    return out;
}

// Works on a copy, so the stored name keeps its spelling and only the comparison ignores case.
String Folded(const String& text)
{
    String folded = text;
    folded.ToLower();
    return folded;
}
} // namespace

IncubatorBehaviour::Services& IncubatorBehaviour::GetServices()
{
    static Services services;
    return services;
}

void IncubatorBehaviour::Awake()
{
    // The table is rebuilt from nothing, so a second Awake does not list the eggs twice. Without a
    // configuration it stays empty and StartIncubation refuses every resource.
    m_eggs.clear();
    const std::unique_ptr<engXml> doc = LoadConfigXml();
    if (!doc)
        return;
    engXmlNode root = doc->GetRoot();
    // The "eggs" element may be the document's root itself or a child of the root.
    engXmlNode eggs = root.IsValid() && std::strcmp(root.GetName(), "eggs") == 0 ? root : root.GetChild("eggs");
    for (engXmlNode node = eggs.IsValid() ? eggs.GetFirstChild() : engXmlNode(); node.IsValid(); node = node.GetNext())
    {
        Egg egg;
        std::string text;
        if (node.GetAttribute("name", text))
            egg.name = String(text);
        float minutes = 0.0f;
        node.GetAttributeFloat("duration", minutes);
        // Update counts in seconds: 1.5 minutes become 90. A duration of 0 finishes at the next
        // Update, since the elapsed time is then no longer below it.
        egg.duration = minutes * 60.0f;
        if (node.GetAttribute("spawn", text))
            egg.spawn = SplitBar(text);
        if (node.GetAttribute("produce", text))
            egg.produce = SplitBar(text);
        if (node.GetAttribute("spine", text))
            egg.spine = String(text);
        m_eggs.push_back(std::move(egg));
    }
}

const IncubatorBehaviour::Egg* IncubatorBehaviour::FindEgg(const String& name, bool ignoreCase) const
{
    const String wanted = ignoreCase ? Folded(name) : name;
    for (const Egg& egg : m_eggs)
        if ((ignoreCase ? Folded(egg.name) : egg.name) == wanted)
            return &egg;
    return nullptr;
}

// Resource and egg are linked by name alone: the resource's name text must equal an egg's name,
// apart from case. The checks come before any member is written, so a refusal leaves the incubator
// as it was.
bool IncubatorBehaviour::StartIncubation(int32_t resourceIndex)
{
    if (IsBusy())
        return false;
    const VoduvResource* resource = VoduvResource::Get(resourceIndex);
    if (!resource)
        return false;
    const String name = VoduvResource::GetNameTextAt(resourceIndex);
    const Egg* egg = FindEgg(name, true);
    if (!egg)
        return false;
    m_resource = resourceIndex;
    // A name that is not empty is what makes IsBusy true, and Update looks the egg up by it again
    // at the end.
    m_eggName = name;
    m_spine = egg->spine;
    m_duration = egg->duration;
    m_elapsed = 0.0f;
    return true;
}

void IncubatorBehaviour::Update(float dt)
{
    if (!IsBusy())
        return;
    m_elapsed += dt;
    if (m_elapsed < m_duration)
        return;
    // The record is found as the click found it, without regard to case: an egg taken from the
    // stock always finishes while its record exists.
    const Egg* egg = FindEgg(m_eggName, true);
    // The name is kept here, so the incubator stays busy and its progress stands at 1.
    if (!egg)
        return;
    Finish(*egg);
}

// Hands out one unit for each produce entry and one creature for each spawn entry, so a name
// listed twice in the table counts twice. Without an owner or a transform the place falls back to
// the origin.
void IncubatorBehaviour::Finish(const Egg& egg)
{
    GameObject* owner = GetOwner();
    World* world = owner ? owner->GetWorld() : nullptr;
    const Transform* transform = owner ? owner->GetTransform() : nullptr;
    const vec2f at = transform ? transform->GetPosition() : vec2f(0.0f, 0.0f);
    const vec2i cell = transform ? transform->GetCell() : vec2i(0, 0);
    const Services& services = GetServices();
    {
        // What comes out reaches the other players.
        PushNetworkSendSwitchOn();
        if (world)
            for (const String& name : egg.produce)
            {
                const int32_t index = world->FindResourceIndex(HashString(name));
                // A product the world does not know is passed over; the others still drop.
                if (index < 0)
                    continue;
                std::vector<DynamicEntity*> dropped;
                world->DropResources(dropped, index, 1, at.x, at.y, 0);
            }
        if (services.createCreature)
            for (const String& kind : egg.spawn)
                services.createCreature(kind, CellPos{cell.x, cell.y});
        // Must pair with the push above, so that sending returns to its former setting.
        PopNetworkSendSwitch();
    }
    if (services.postEvent)
        services.postEvent(kIncubatorEventKind, CellPos{cell.x, cell.y});
    // Clearing the name ends the busy state. The skeleton and the times keep their old values
    // until the next StartIncubation overwrites them.
    m_eggName.clear();
    m_resource = -1;
}

void IncubatorBehaviour::SaveState(IByteStream& stream)
{
    RecordIo::Writer(stream).Text(m_eggName).Float(m_elapsed).Float(m_duration);
}

bool IncubatorBehaviour::LoadState(IByteStream& stream)
{
    // Read into locals first, so a short or invalid record leaves the current breeding untouched.
    String name;
    float elapsed = 0.0f, duration = 0.0f;
    if (!RecordIo::Reader(stream).Text(name).Float(elapsed).Float(duration).Ok())
        return false;
    // A time that is no number is no breeding state.
    if (!std::isfinite(elapsed) || !std::isfinite(duration))
        return false;
    m_eggName = name;
    m_elapsed = elapsed;
    m_duration = duration;
    // Only the name is in the record. Resource and skeleton are looked up from it, so the egg
    // table must be filled by Awake before this runs; a name that is not found leaves the member
    // as it was.
    if (const VoduvResource* resource = VoduvResource::FindByName(HashString(name)))
        m_resource = resource->index;
    if (const Egg* egg = FindEgg(name, true))
        m_spine = egg->spine;
    return true;
}
