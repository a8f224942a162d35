// The announcements of creatures and dwarves that a machine sends to make them on another: a
// creature made (43) with its packed state (50), an object's state (29), a dwarf with its
// appearance record (31) and an object's position record (28). Both network layers' world
// transfers build them here, so that every receiver reads the same bytes.
#pragma once

#include "Source/Game/net/NetMessages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace NetAnnouncements
{
constexpr uint8_t kCreatureMade = 43;
constexpr uint32_t kCreatureMadeSize = 54;
// The kind's name field holds at most this many characters and its end.
constexpr size_t kCreatureNameLength = 29;
constexpr uint8_t kCreatureState = 50;
constexpr uint32_t kCreatureStateSize = 59;
constexpr size_t kCreatureStateBytes = 50;
constexpr uint8_t kObjectState = 29;
constexpr uint32_t kObjectStateSize = 21;
constexpr uint8_t kDwarfAppearance = 31;
constexpr uint32_t kDwarfAppearanceSize = 129;
constexpr size_t kDwarfRecordBytes = 120;
constexpr uint8_t kPositionRecord = 28;
constexpr uint32_t kPositionRecordSize = 21;

// 43: the creature of the id and kind (a longer name is cut to its first 29 characters) made by
// the player of the index at the point; the "made" byte set, the "gone" byte clear.
NetMessages::Buffer CreatureMade(uint64_t id, std::string_view kind, int32_t owner, float x, float y);
// 50: the creature's packed state, at most 50 bytes (the rest is cut); no message (an empty
// buffer) for none.
NetMessages::Buffer CreatureState(uint64_t id, const uint8_t* packed, size_t size);
// 29: the object's state index, and whether that state runs.
NetMessages::Buffer ObjectState(uint64_t id, uint8_t stateIndex, bool active);
// 31: the dwarf of the id with its 120-byte appearance record.
NetMessages::Buffer DwarfAppearance(uint64_t id, const uint8_t* record);
// 28: the object's position at the game clock.
NetMessages::Buffer PositionRecord(float clock, uint64_t id, float x, float y);
} // namespace NetAnnouncements
