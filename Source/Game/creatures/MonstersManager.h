// The registry and factory of creatures by kind.
// Stand-in: without a planet's fauna configuration every kind is unbound and enabled; creatures
// are made through the object factory's creature classes, and the update only records that it
// ran for the running game's order of updates. The registry of living creatures, the fauna and
// the waves come with the creature framework.
#pragma once

#include "Source/Game/ai/TimedTaskServices.h"
#include "core/HashString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>

class GameObject;
class IByteStream;

class MonstersManager : public IInstance<MonstersManager>
{
public:
    // The kind the fauna configuration binds the name to; the name itself when it is unbound.
    HashString FindBinding(const HashString& kind) const { return kind; }
    // The kind's enabled flag; the configuration's enable-all setting when the kind has none.
    bool IsCreatureEnabled(const HashString& kind) const
    {
        (void)kind;
        return true;
    }
    // A creature of the kind at the world position; null when the kind cannot be made.
    GameObject* CreateCreature(const String& kind, const vec2f& position);
    void Update(float dt);
    // Drops every registered creature that carries the registry flag (the start menu drops those
    // with 0x8000). Stand-in: the registry of living creatures comes with the creature framework;
    // the flag of the last call and the calls are kept.
    void DropFlaggedCreatures(uint32_t flag)
    {
        m_droppedFlag = flag;
        ++m_flagDrops;
    }
    uint32_t GetDroppedFlag() const { return m_droppedFlag; }
    int GetFlagDropCount() const { return m_flagDrops; }
    // The creature block of the job list's record: the number of creature records, the records,
    // the species' spawn states, the waves, then the end marker 0x7FFFFFFF. Creatures have no
    // saved state of their own yet and the species and waves come with the creature framework, so the block holds
    // the count 0 and the marker. False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Reads the block back: a count other than 0 is refused (creatures have no record to read yet),
    // and the end marker must follow. False when a read failed or the block is not this form.
    bool LoadState(IByteStream& stream);

private:
    uint32_t m_droppedFlag = 0;
    int m_flagDrops = 0;
};

// The timed night creatures are made by the registry. Stand-in: the registry flag and the
// appearing tweens come with the creature framework.
inline const bool g_timedCreaturesHooked =
    (TimedTaskServices::SetCreateCreature([](const String& kind, const vec2i&, const vec2f& centre) {
         return MonstersManager::Instance()->CreateCreature(kind, centre) != nullptr;
     }),
     true);
