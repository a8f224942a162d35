// The creature and dwarf announcements, byte by byte.
#include "Source/Game/net/NetAnnouncements.h"

#include <algorithm>
#include <cstring>

namespace NetAnnouncements
{
using NetMessages::MakeMessage;
using NetMessages::PutF32;
using NetMessages::PutU32;
using NetMessages::PutU64;

// Builds fixed-length messages that describe creatures, dwarves and objects to another machine.
// Every builder starts from a zeroed buffer with the id in byte 0 and then writes fields at fixed
// offsets, so whatever it leaves out is sent as zero. Names and packed states are cut to their
// fields, which keeps each copy inside its message.
NetMessages::Buffer CreatureMade(uint64_t id, std::string_view kind, int32_t owner, float x, float y)
{
    NetMessages::Buffer message = MakeMessage(kCreatureMade, kCreatureMadeSize);
    uint8_t* bytes = message.bytes.get();
    PutU64(bytes + 1, id);
    // Bytes 9-38: the name and its end (the message is zeroed).
    const size_t length = std::min(kind.size(), kCreatureNameLength);
    std::memcpy(bytes + 9, kind.data(), length);
    bytes[39] = 1;
    bytes[40] = 0;
    PutU32(bytes + 41, static_cast<uint32_t>(owner));
    PutF32(bytes + 45, x);
    PutF32(bytes + 49, y);
    bytes[53] = 0;
    return message;
}

NetMessages::Buffer CreatureState(uint64_t id, const uint8_t* packed, size_t size)
{
    // The empty buffer returned here is ignored by the message queue's Push, so a caller may queue
    // it unchecked.
    if (!packed || size == 0)
        return {};
    NetMessages::Buffer message = MakeMessage(kCreatureState, kCreatureStateSize);
    PutU64(message.bytes.get() + 1, id);
    // The field runs from byte 9 to the end at 59; a state of 20 bytes leaves the other 30 at
    // zero.
    std::memcpy(message.bytes.get() + 9, packed, std::min(size, kCreatureStateBytes));
    return message;
}

NetMessages::Buffer ObjectState(uint64_t id, uint8_t stateIndex, bool active)
{
    NetMessages::Buffer message = MakeMessage(kObjectState, kObjectStateSize);
    uint8_t* bytes = message.bytes.get();
    PutU64(bytes + 1, id);
    bytes[9] = stateIndex;
    // Bytes 13-16 hold 0.
    bytes[17] = active ? 1 : 0;
    return message;
}

NetMessages::Buffer DwarfAppearance(uint64_t id, const uint8_t* record)
{
    NetMessages::Buffer message = MakeMessage(kDwarfAppearance, kDwarfAppearanceSize);
    PutU64(message.bytes.get() + 1, id);
    // Exactly 120 bytes are read, so the record must be at least that long; without one the
    // appearance is sent as zeros.
    if (record)
        std::memcpy(message.bytes.get() + 9, record, kDwarfRecordBytes);
    return message;
}

NetMessages::Buffer PositionRecord(float clock, uint64_t id, float x, float y)
{
    NetMessages::Buffer message = MakeMessage(kPositionRecord, kPositionRecordSize);
    uint8_t* bytes = message.bytes.get();
    // The clock takes bytes 1 to 4, so the id starts at byte 5 here and not at byte 1 as in the
    // other messages.
    PutF32(bytes + 1, clock);
    PutU64(bytes + 5, id);
    PutF32(bytes + 13, x);
    PutF32(bytes + 17, y);
    return message;
}
} // namespace NetAnnouncements
